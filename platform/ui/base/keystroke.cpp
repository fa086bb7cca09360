/*
 * Turns keystroke text into modifiers plus a key name, and back. Parsing peels modifier words off
 * the front one dash at a time, then checks what is left against the accepted key names; a
 * sequence is split at white space and each piece goes through the same parser. Failures come back
 * as errors, except for built-in text, where they stop the program. Writing uses one fixed
 * modifier order, so "shift-secondary-a" comes back as "ctrl-shift-a".
 */
#include "ui/base/keystroke.h"

#include <array>
#include <cstdint>

#include "common/utf8.h"
#include "ui/base/fatal.h"

namespace ui {

namespace {

constexpr std::array<std::string_view, 15> kNamedKeys = {
    "up",     "down",     "left",   "right", "home", "end",       "insert", "delete",
    "pageup", "pagedown", "escape", "enter", "tab",  "backspace", "begin",
};

// The number of code points in a UTF-8 text, or -1 when it is not valid UTF-8.
int code_points(std::string_view s) {
    if (!common::utf8::valid(s)) return -1;
    int count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) count += common::utf8::is_boundary(s, i) ? 1 : 0;
    return count;
}

// Accepts f1 to f35 without a leading zero: "f05" fails on its first digit, "f36" on the range.
// The size check keeps n at 99 or less.
bool is_function_key(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return false;
    int n = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return name[1] != '0' && n >= 1 && n <= 35;
}

bool set_modifier(std::string_view word, Modifiers& m) {
    if (word == "ctrl")
        m.control = true;
    else if (word == "alt")
        m.alt = true;
    else if (word == "shift")
        m.shift = true;
    else if (word == "cmd")
        m.platform = true;
    else if (word == "fn")
        m.function = true;
    else if (word == "secondary") {
        const Modifiers s = Modifiers::secondary();
        // Or-ed in, so a "cmd" read earlier survives a following "secondary".
        m.control |= s.control;
        m.platform |= s.platform;
    } else
        return false;
    return true;
}

}  // namespace

bool is_key_name(std::string_view name) {
    if (name == "space" || is_function_key(name)) return true;
    for (auto k : kNamedKeys) {
        if (k == name) return true;
    }
    if (code_points(name) != 1) return false;
    // With one code point left, a first byte of 0x80 or more begins a multi-byte character and is
    // accepted. In ASCII, control characters, DEL and the blank are refused; the blank is spelled
    // "space".
    const auto c = static_cast<uint8_t>(name[0]);
    return c >= 0x80 || (c > 0x20 && c != 0x7F);
}

Result<Keystroke> Keystroke::parse(std::string_view text) {
    if (text.empty()) return fail("empty keystroke");
    Keystroke out;
    std::string_view rest = text;
    // "-" both joins and can be the key ("cmd--"), so a dash at the start of
    // what is left always begins the key.
    while (true) {
        // For "cmd--" the first dash is at 4, so "cmd" is taken and "-" remains; its dash at 0
        // ends the loop and becomes the key.
        const auto dash = rest.find('-');
        if (dash == std::string_view::npos || dash == 0) break;
        const std::string_view word = rest.substr(0, dash);
        if (!set_modifier(word, out.modifiers)) {
            if (is_key_name(word)) return fail("\"{}\" is not a modifier", word);
            return fail("unknown modifier \"{}\"", word);
        }
        rest.remove_prefix(dash + 1);
    }
    // "ctrl-" ends here: its only dash was used up as a joiner.
    if (rest.empty()) return fail("no key after the modifiers");
    if (!is_key_name(rest)) {
        for (char c : rest) {
            if (common::utf8::is_ascii_space(c)) return fail("white space inside a keystroke");
        }
        return fail("unknown key \"{}\"", rest);
    }
    out.key = std::string(rest);
    return out;
}

Keystroke Keystroke::parse_builtin(std::string_view text) {
    auto parsed = parse(text);
    if (!parsed) fatal(fmt::format("bad keystroke \"{}\": {}", text, parsed.error().message()));
    return std::move(*parsed);
}

std::string Keystroke::to_string() const {
    std::string out;
    if (modifiers.control) out += "ctrl-";
    if (modifiers.alt) out += "alt-";
    if (modifiers.shift) out += "shift-";
    if (modifiers.platform) out += "cmd-";
    if (modifiers.function) out += "fn-";
    out += key;
    return out;
}

Result<std::vector<Keystroke>> parse_keystrokes(std::string_view text) {
    std::vector<Keystroke> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && common::utf8::is_ascii_space(text[i])) ++i;
        std::size_t j = i;
        while (j < text.size() && !common::utf8::is_ascii_space(text[j])) ++j;
        // Nothing lies between i and j when only trailing white space was left.
        if (j > i) {
            auto ks = Keystroke::parse(text.substr(i, j - i));
            // One bad piece fails the whole sequence; keystrokes already parsed are dropped.
            if (!ks) return fail(std::move(ks.error()));
            out.push_back(std::move(*ks));
        }
        i = j;
    }
    // Text of white space alone also lands here.
    if (out.empty()) return fail("empty keystroke");
    return out;
}

std::string keystrokes_to_string(std::span<const Keystroke> keystrokes) {
    std::string out;
    for (const auto& k : keystrokes) {
        if (!out.empty()) out += ' ';
        out += k.to_string();
    }
    return out;
}

}  // namespace ui
