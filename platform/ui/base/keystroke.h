#pragma once
// Keystrokes and their text form: modifier names joined to the key name by "-",
// modifiers first ("ctrl-shift-tab", "cmd-,", "cmd--" for Command and minus).
//
// Modifiers: "ctrl", "alt", "shift", "cmd" (the platform key: Super on Linux,
// SDL's GUI modifier), "fn", and "secondary", the platform's main command
// modifier, which is Ctrl on Linux. Key names are a single character ("a", "!",
// "é", "-") or one of: up down left right home end insert delete pageup pagedown
// escape enter tab backspace space f1 ... f35, and begin (the keypad's 5 with
// Num Lock off). A sequence is keystrokes separated by white space ("cmd-k
// cmd-s").

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/error.h"

namespace ui {

struct Modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;  // "cmd": Super on Linux
    bool function = false;

    bool any() const { return control || alt || shift || platform || function; }
    // The modifiers "secondary" stands for on this platform.
    static Modifiers secondary() { return Modifiers{.control = true}; }

    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct Keystroke {
    Modifiers modifiers;
    std::string key;
    // What the key types, when the platform reports it (a key event); bindings
    // have none, and matching ignores it.
    std::optional<std::string> key_char;

    // Parses one keystroke; the error names what is wrong ("unknown modifier
    // \"foo\"", "unknown key \"bar\"", "no key").
    static Result<Keystroke> parse(std::string_view text);
    // Parses a keystroke of built-in data; a malformed one stops the program with
    // "bad keystroke \"text\": error".
    static Keystroke parse_builtin(std::string_view text);

    // The text form: "ctrl-alt-shift-cmd-fn-key", only the modifiers that are set.
    std::string to_string() const;

    // Same modifiers and key (key_char is not compared).
    bool matches(const Keystroke& other) const { return modifiers == other.modifiers && key == other.key; }
    friend bool operator==(const Keystroke& a, const Keystroke& b) { return a.matches(b); }
};

// A sequence of keystrokes separated by white space; an empty text is an error.
Result<std::vector<Keystroke>> parse_keystrokes(std::string_view text);
// The text form of a sequence, keystrokes joined by one space.
std::string keystrokes_to_string(std::span<const Keystroke> keystrokes);
// Whether `name` is a key name the parser accepts.
bool is_key_name(std::string_view name);

}  // namespace ui
