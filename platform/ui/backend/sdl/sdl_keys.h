#pragma once
// SDL key codes and modifier states in the framework's terms: key names as
// keystrokes spell them ("a", "enter", "f5"), modifiers with Super as "cmd".

#include <SDL2/SDL_keyboard.h>

#include <optional>
#include <string>

#include "ui/base/input.h"

namespace ui::sdl {

// The key's name, or none for keys the framework has no name for (lone
// modifiers, media keys).
std::optional<std::string> key_name(SDL_Keycode key);
// The character the key gives on the current layout without modifiers.
std::optional<std::string> unshifted_char(SDL_Keycode key);
Modifiers modifiers_from(uint16_t mod);
AltKeys alt_keys_from(uint16_t mod);
bool is_modifier_key(SDL_Keycode key);
// Whether the key is on the numeric keypad.
bool is_keypad_key(SDL_Scancode scancode);

}  // namespace ui::sdl
