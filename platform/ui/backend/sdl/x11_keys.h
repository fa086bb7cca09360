#pragma once
// What SDL2's key events leave out on X11: SDL2 takes AltGr
// (ISO_Level3_Shift) for the right Alt key and reports both as KMOD_RALT,
// though AltGr types characters and Alt does not. The modifier state the X
// server gave the key event tells them apart.

#include <SDL2/SDL_events.h>

#include <optional>

namespace ui::sdl {

// For a window-system event (SDL_SYSWMEVENT) carrying an X key press or
// release: whether its modifiers hold AltGr (ISO_Level3_Shift or Mode_switch)
// and no Alt. None for every other event. SDL queues it just before the key
// event it makes of the same X event.
std::optional<bool> x11_key_altgr_only(const SDL_Event& event);

}  // namespace ui::sdl
