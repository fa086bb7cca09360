/*
 * Translates SDL's key codes, modifier bits and scancodes by stateless lookups. Key names come
 * from a table of special keys first, then from the keypad and function key ranges, and last from
 * the character itself as UTF-8, a step that key_name() and unshifted_char() share through
 * printable().
 */
#include "ui/backend/sdl/sdl_keys.h"

#include "common/utf8.h"

namespace ui::sdl {

namespace {
// SDL's codes for printable keys are the characters themselves; others carry
// the scancode mask.
bool printable(SDL_Keycode key) {
    // Starting at 0x21 leaves out control codes and space, so callers handle space themselves.
    // Delete is a plain code without the mask and needs its own test.
    return key >= 0x21 && (key & SDLK_SCANCODE_MASK) == 0 && key != SDLK_DELETE && key <= 0x10ffff;
}
}  // namespace

std::optional<std::string> key_name(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return "enter";
        case SDLK_ESCAPE: return "escape";
        case SDLK_BACKSPACE: return "backspace";
        case SDLK_TAB: return "tab";
        case SDLK_SPACE: return "space";
        case SDLK_DELETE: return "delete";
        case SDLK_INSERT: return "insert";
        case SDLK_HOME: return "home";
        case SDLK_END: return "end";
        case SDLK_PAGEUP: return "pageup";
        case SDLK_PAGEDOWN: return "pagedown";
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_KP_0: return "0";
        case SDLK_KP_PERIOD: return ".";
        case SDLK_KP_DIVIDE: return "/";
        case SDLK_KP_MULTIPLY: return "*";
        case SDLK_KP_MINUS: return "-";
        case SDLK_KP_PLUS: return "+";
        case SDLK_KP_EQUALS: return "=";
        default: break;
    }
    // SDL numbers the keypad 1 to 9 and then 0, so 0 has its own case above. Keypad 3 gives '1' +
    // 2, "3".
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return std::string(1, char('1' + (key - SDLK_KP_1)));
    if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(1 + key - SDLK_F1);
    // F13 doesn't follow F12 in SDL's codes, hence two ranges; F15 gives 13 + 2, "f15".
    if (key >= SDLK_F13 && key <= SDLK_F24) return "f" + std::to_string(13 + key - SDLK_F13);
    if (printable(key)) {
        std::string out;
        common::utf8::append(out, char32_t(key));
        return out;
    }
    return std::nullopt;
}

// Unlike key_name(), gives space as " " and has nothing for enter, tab or the keypad, whose codes
// printable() turns down.
std::optional<std::string> unshifted_char(SDL_Keycode key) {
    if (key == SDLK_SPACE) return " ";
    if (!printable(key)) return std::nullopt;
    std::string out;
    common::utf8::append(out, char32_t(key));
    return out;
}

// Each SDL mask covers the left and right key, so either sets the flag. Lock bits and KMOD_MODE
// are dropped, so AltGr marked that way doesn't count as Alt.
Modifiers modifiers_from(uint16_t mod) {
    return Modifiers{.control = (mod & KMOD_CTRL) != 0,
                     .alt = (mod & KMOD_ALT) != 0,
                     .shift = (mod & KMOD_SHIFT) != 0,
                     .platform = (mod & KMOD_GUI) != 0,
                     .function = false};
}

AltKeys alt_keys_from(uint16_t mod) { return {(mod & KMOD_LALT) != 0, (mod & KMOD_RALT) != 0}; }

bool is_modifier_key(SDL_Keycode key) {
    switch (key) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK: return true;
        default: return false;
    }
}

// Goes by scancode, the key's physical place, and relies on SDL's numbering: the first range holds
// the operators, enter, digits and period, while the keys tested singly lie outside both ranges.
bool is_keypad_key(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD) ||
           scancode == SDL_SCANCODE_KP_EQUALS || scancode == SDL_SCANCODE_KP_COMMA ||
           scancode == SDL_SCANCODE_KP_EQUALSAS400 ||
           (scancode >= SDL_SCANCODE_KP_00 && scancode <= SDL_SCANCODE_KP_HEXADECIMAL);
}

}  // namespace ui::sdl
