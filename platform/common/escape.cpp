/*
 * Renders text for display under a limit on input bytes; the escaped result can be several times
 * longer than that limit. Both public forms choose a cut, escape the part before it, and add an
 * ellipsis with the full byte count when something was left out. They differ only in the
 * surrounding quotes and in escaping the quotes inside.
 */
#include "common/escape.h"

#include <cstdint>

#include "common/utf8.h"

namespace common {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_hex(std::string& out, uint32_t value) {
    char digits[8];
    int n = 0;
    // Digits come out lowest first and are reversed below; testing at the end makes zero print as
    // "0".
    do {
        digits[n++] = kHex[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n > 0) out += digits[--n];
}

// Where a text longer than `limit` is cut: at `limit`, or up to three bytes
// earlier when that is inside a character.
std::size_t cut_at(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    for (int back = 0; back < 3 && cut > 0 && !utf8::is_boundary(text, cut); ++back) --cut;
    // No boundary within three steps back means more continuation bytes than one character can
    // have, so there is no character to keep whole.
    return utf8::is_boundary(text, cut) ? cut : limit;
}

void append_escaped(std::string& out, std::string_view text, bool in_quotes) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = i;
        const auto decoded = utf8::next(text, i);
        // A failed next leaves `i` where it was, so the step of one byte here is what moves the
        // loop on. Each byte of a broken sequence gets its own escape: E1 80 becomes \x{e1}\x{80}.
        if (!decoded) {
            out += "\\x{";
            append_hex(out, static_cast<unsigned char>(text[at]));
            out += '}';
            i = at + 1;
            continue;
        }
        const char32_t c = *decoded;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"' && in_quotes) {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (utf8::is_control(c) || utf8::is_bidi_control(c)) {
            out += "\\u{";
            append_hex(out, static_cast<uint32_t>(c));
            out += '}';
        } else {
            // `i` is already past the character, so this copies its original bytes.
            out.append(text.substr(at, i - at));
        }
    }
}

std::string omitted(std::size_t whole) { return " (" + std::to_string(whole) + " bytes)"; }

}  // namespace

std::string escaped(std::string_view text, std::size_t limit) {
    const std::size_t cut = cut_at(text, limit);
    std::string out;
    out.reserve(cut + 8);
    append_escaped(out, text.substr(0, cut), false);
    if (cut < text.size()) out += "\u2026" + omitted(text.size());
    return out;
}

std::string quoted(std::string_view text, std::size_t limit) {
    const std::size_t cut = cut_at(text, limit);
    std::string out = "\"";
    out.reserve(cut + 10);
    append_escaped(out, text.substr(0, cut), true);
    out += '"';
    if (cut < text.size()) out += "\u2026" + omitted(text.size());
    return out;
}

}  // namespace common
