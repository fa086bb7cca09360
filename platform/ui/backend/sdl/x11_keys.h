#pragma once
// What SDL2's key events leave out on X11, read from the X key event SDL
// queues just before the key event it makes of it. SDL2 takes AltGr
// (ISO_Level3_Shift) for the right Alt key and reports both as KMOD_RALT,
// though AltGr types characters and Alt does not; the modifier state the X
// server gave the key event tells them apart. And SDL gives a key's character
// without modifiers only, while the keyboard map also holds what Shift makes
// of the key, which no text tells when Control or Alt is held. SDL names a
// keypad key by what it types with Num Lock on, whatever the lock says, while
// the keysym the server gave the key tells whether it was Home or 7. The locks
// are the server's too, as they were when it made the key event.

#include <SDL2/SDL_events.h>

#include <optional>
#include <string>

namespace ui::sdl {

struct X11Key {
    // Its modifiers hold AltGr (ISO_Level3_Shift or Mode_switch) and no Alt.
    bool altgr_only = false;
    // The key's second-level character in the layout the event is typed in,
    // when it has a printable one.
    std::optional<std::string> shifted;
    // For a keypad key that is one of the keypad's cursor or editing keys
    // (KP_Home, KP_Up, KP_Delete...) under the event's Num Lock, or under its
    // Shift: the name of the main block's key it stands for ("home", "up",
    // "delete"), or "begin" for the 5's KP_Begin, which the main block lacks.
    // Shift is then that key's modifier.
    std::optional<std::string> keypad_name;
    // The event's modifiers hold the ones the keyboard map binds Num Lock and Caps Lock to.
    bool num_lock = false;
    bool caps_lock = false;
};

// For a window-system event (SDL_SYSWMEVENT) carrying an X key press or
// release: what it tells of the key. None for every other event.
std::optional<X11Key> x11_key(const SDL_Event& event);

}  // namespace ui::sdl
