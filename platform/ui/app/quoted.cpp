/*
 * Escapes text one byte at a time, with both public functions sharing one helper for control
 * characters.
 */
#include "ui/app/quoted.h"

#include <fmt/format.h>

namespace ui {
namespace {

// Appends `c` as the control it is: \n, \r, \t, \0 or \u{hex}; false when it is none.
bool put_control(std::string& out, char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the `< 0x20` test;
    // unsigned, UTF-8 bytes go through unchanged.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
        case '\n': out += "\\n"; return true;
        case '\r': out += "\\r"; return true;
        case '\t': out += "\\t"; return true;
        case '\0': out += "\\0"; return true;
        default:
            if (u < 0x20 || u == 0x7f) {
                out += fmt::format("\\u{{{:x}}}", u);
                return true;
            }
            return false;
    }
}

}  // namespace

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            // Keeps a backslash followed by n distinct from an escaped newline.
            out += "\\\\";
        } else if (!put_control(out, c)) {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!put_control(out, c)) out += c;
    }
    return out;
}

}  // namespace ui
