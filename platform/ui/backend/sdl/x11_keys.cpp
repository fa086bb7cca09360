#include "ui/backend/sdl/x11_keys.h"

#include <SDL2/SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <initializer_list>

namespace ui::sdl {

namespace {

// The modifier bits the keyboard map binds the keys of `keysyms` to.
unsigned x11_modifiers_of(::Display* d, std::initializer_list<KeySym> keysyms) {
    unsigned mask = 0;
    for (KeySym k : keysyms) mask |= XkbKeysymToModifiers(d, k);
    return mask;
}

}  // namespace

std::optional<bool> x11_key_altgr_only(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) return std::nullopt;
    // Alt and AltGr are among Mod1 to Mod5; a key typed with Shift, Lock or
    // Control alone needs no look at the map.
    const unsigned state = x.xkey.state;
    if ((state & (Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask)) == 0) return false;
    ::Display* d = x.xkey.display;
    const unsigned altgr = x11_modifiers_of(d, {XK_ISO_Level3_Shift, XK_Mode_switch});
    const unsigned alt = x11_modifiers_of(d, {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R});
    // A map that binds both to one modifier cannot tell them apart; SDL's word then stands.
    return (state & altgr) != 0 && (state & alt) == 0;
}

}  // namespace ui::sdl
