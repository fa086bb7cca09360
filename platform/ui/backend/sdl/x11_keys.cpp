#include "ui/backend/sdl/x11_keys.h"

#include <SDL2/SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <initializer_list>

#include "common/utf8.h"

namespace ui::sdl {

namespace {

// The modifier bits the keyboard map binds the keys of `keysyms` to.
unsigned x11_modifiers_of(::Display* d, std::initializer_list<KeySym> keysyms) {
    unsigned mask = 0;
    for (KeySym k : keysyms) mask |= XkbKeysymToModifiers(d, k);
    return mask;
}

bool altgr_only(const XKeyEvent& key) {
    // Alt and AltGr are among Mod1 to Mod5; a key typed with Shift, Lock or
    // Control alone needs no look at the map.
    const unsigned state = key.state;
    if ((state & (Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask)) == 0) return false;
    const unsigned altgr = x11_modifiers_of(key.display, {XK_ISO_Level3_Shift, XK_Mode_switch});
    const unsigned alt = x11_modifiers_of(key.display, {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R});
    // A map that binds both to one modifier cannot tell them apart; SDL's word then stands.
    return (state & altgr) != 0 && (state & alt) == 0;
}

std::optional<std::string> shifted(const XKeyEvent& key) {
    // The group (layout) is in the state; a key with fewer groups than the
    // map has gets none of that group, and then its first group's stands.
    const int group = XkbGroupForCoreState(key.state);
    const auto code = static_cast<KeyCode>(key.keycode);
    KeySym sym = XkbKeycodeToKeysym(key.display, code, group, 1);
    if (sym == NoSymbol && group != 0) sym = XkbKeycodeToKeysym(key.display, code, 0, 1);
    if (sym == NoSymbol) return std::nullopt;
    const uint32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
    if (common::utf8::is_control(c)) return std::nullopt;  // none, or a control
    std::string out;
    common::utf8::append(out, c);
    return out;
}

// The main block's key that the keysym of a keypad key under `state` stands
// for, or Begin; the lookup honours the layout's keypad type.
std::optional<std::string> keypad_name(const XKeyEvent& key, unsigned state) {
    KeySym sym = NoSymbol;
    unsigned int consumed = 0;
    if (!XkbLookupKeySym(key.display, static_cast<KeyCode>(key.keycode), state, &consumed, &sym)) return std::nullopt;
    switch (sym) {
        case XK_KP_Home: return "home";
        case XK_KP_End: return "end";
        case XK_KP_Up: return "up";
        case XK_KP_Down: return "down";
        case XK_KP_Left: return "left";
        case XK_KP_Right: return "right";
        case XK_KP_Page_Up: return "pageup";
        case XK_KP_Page_Down: return "pagedown";
        case XK_KP_Insert: return "insert";
        case XK_KP_Delete: return "delete";
        case XK_KP_Begin: return "begin";
        default: return std::nullopt;
    }
}

// Num Lock chooses between the digit and the cursor or editing key. Shift,
// which the layout has turn one into the other, is the key's modifier
// instead, as in xterm: with Num Lock on or off, Shift with the keypad's 7
// is Shift+Home.
std::optional<std::string> keypad_name(const XKeyEvent& key) {
    if (auto name = keypad_name(key, key.state)) return name;
    if ((key.state & ShiftMask) != 0) return keypad_name(key, key.state & ~static_cast<unsigned>(ShiftMask));
    return std::nullopt;
}

}  // namespace

std::optional<X11Key> x11_key(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) return std::nullopt;
    const XKeyEvent& key = x.xkey;
    return X11Key{.altgr_only = altgr_only(key),
                  .shifted = shifted(key),
                  .keypad_name = keypad_name(key),
                  .num_lock = (key.state & x11_modifiers_of(key.display, {XK_Num_Lock})) != 0,
                  .caps_lock = (key.state & x11_modifiers_of(key.display, {XK_Caps_Lock})) != 0};
}

}  // namespace ui::sdl
