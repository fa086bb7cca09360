#pragma once
// Small UTF-8 helpers for byte-indexed text. Malformed bytes decode as U+FFFD
// one byte at a time, so every walk makes progress and stays inside the text.

#include <cstddef>
#include <string_view>

namespace ui::utf8 {

// Decodes the character at `i` and advances `i` past it.
inline char32_t next(std::string_view s, size_t& i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        i += 1;
        return c;
    }
    int len = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) {
        i += 1;
        return 0xfffd;
    }
    char32_t cp = c & (0xff >> (len + 1));
    for (int k = 1; k < len; ++k) {
        unsigned char cc = b(i + k);
        if ((cc & 0xc0) != 0x80) {
            i += 1;
            return 0xfffd;
        }
        cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff)) {
        i += 1;
        return 0xfffd;
    }
    i += len;
    return cp;
}

inline bool is_boundary(std::string_view s, size_t i) {
    return i == 0 || i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80;
}

// Moves `i` down to the start of the character it is in.
inline size_t floor_boundary(std::string_view s, size_t i) {
    if (i >= s.size()) return s.size();
    while (i > 0 && !is_boundary(s, i)) --i;
    return i;
}

inline void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

}  // namespace ui::utf8
