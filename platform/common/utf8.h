#pragma once
// Strict UTF-8: the one decoder every part of the program uses. Well-formed
// means the Unicode definition: no overlong forms, no surrogates, nothing past
// U+10FFFF. An ill-formed sequence becomes one U+FFFD per maximal subpart (the
// longest prefix that could still have begun a well-formed sequence, or a
// single byte), the practice the Unicode standard recommends, so "a E1 80 z"
// reads as a, U+FFFD, z wherever it is decoded: on screen, in a title, in a file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The bytes a sequence takes after its lead byte (1 to 3), or 0 when the byte
// cannot begin a sequence of more than one byte (ASCII, continuation bytes,
// C0, C1, F5..FF).
constexpr unsigned continuation_count(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

// The range the byte after `lead` must lie in. The narrower ranges after E0,
// ED, F0 and F4 exclude overlong forms, surrogates and values past U+10FFFF;
// every later continuation byte lies in 80..BF.
struct ByteRange {
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    constexpr bool contains(uint8_t b) const { return b >= lo && b <= hi; }
};
constexpr ByteRange second_byte_range(uint8_t lead) {
    switch (lead) {
        case 0xE0: return {0xA0, 0xBF};
        case 0xED: return {0x80, 0x9F};
        case 0xF0: return {0x90, 0xBF};
        case 0xF4: return {0x80, 0x8F};
        default: return {};
    }
}

// Decodes the well-formed sequence of two to four bytes at `p` (p < end, *p >= 0x80)
// into `c` and returns the byte after it; null when the sequence is ill-formed
// or runs past `end`. The hot path of the terminal's parser.
inline const uint8_t* decode_whole(const uint8_t* p, const uint8_t* end, char32_t& c) {
    const uint8_t b0 = p[0];
    const unsigned more = continuation_count(b0);
    if (more == 0 || end - p <= static_cast<std::ptrdiff_t>(more)) return nullptr;
    if (!second_byte_range(b0).contains(p[1])) return nullptr;
    const auto cont = [](uint8_t b) { return static_cast<uint8_t>(b - 0x80) < 0x40; };
    switch (more) {
        case 1: c = static_cast<char32_t>(b0 & 0x1F) << 6 | (p[1] & 0x3F); return p + 2;
        case 2:
            if (!cont(p[2])) return nullptr;
            c = static_cast<char32_t>(b0 & 0x0F) << 12 | static_cast<char32_t>(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            return p + 3;
        default:
            if (!cont(p[2]) || !cont(p[3])) return nullptr;
            c = static_cast<char32_t>(b0 & 0x07) << 18 | static_cast<char32_t>(p[1] & 0x3F) << 12 |
                static_cast<char32_t>(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            return p + 4;
    }
}

// A decoder fed one byte at a time, for streams that arrive in pieces.
class Decoder {
public:
    enum class Step : uint8_t {
        More,     // the byte continues a sequence
        Char,     // a character is complete
        Invalid,  // a maximal subpart ended: one U+FFFD; the byte was consumed
        Reread,   // a maximal subpart ended before this byte: one U+FFFD, and the byte begins anew
    };

    // Bytes below 0x80 are the caller's to handle while no sequence is open.
    Step feed(uint8_t b, char32_t& out) {
        if (need_ == 0) {
            need_ = static_cast<uint8_t>(continuation_count(b));
            if (need_ == 0) {
                out = kReplacement;
                return Step::Invalid;
            }
            cp_ = b & (0x3Fu >> need_);
            range_ = second_byte_range(b);
            return Step::More;
        }
        if (!range_.contains(b)) {
            reset();
            out = kReplacement;
            return Step::Reread;
        }
        cp_ = cp_ << 6 | (b & 0x3Fu);
        range_ = ByteRange{};
        if (--need_ != 0) return Step::More;
        out = cp_;
        return Step::Char;
    }
    // A sequence is open.
    bool pending() const { return need_ != 0; }
    // Forgets an open sequence (the caller reports it as U+FFFD if it wants).
    void reset() {
        need_ = 0;
        range_ = ByteRange{};
    }

private:
    char32_t cp_ = 0;
    uint8_t need_ = 0;
    ByteRange range_{};
};

// Decodes the character at `pos` and advances `pos` past it; an ill-formed
// sequence gives U+FFFD and advances past its maximal subpart. `pos` must be
// inside `bytes`.
char32_t decode(std::string_view bytes, std::size_t& pos);

// Decodes the well-formed character at `pos` and advances past it; none at the
// end or on an ill-formed sequence (leaving `pos` unchanged).
std::optional<char32_t> next(std::string_view bytes, std::size_t& pos);

// How many characters the bytes decode to: each well-formed character, and
// each maximal ill-formed subpart (one U+FFFD), counts one.
std::size_t characters(std::string_view bytes);

// Whether the bytes are well-formed UTF-8.
bool valid(std::string_view bytes);

// The bytes with every maximal ill-formed subpart replaced by U+FFFD.
std::string lossy(std::string_view bytes);

// Appends the encoding of `c` (a scalar value; anything else appends U+FFFD).
inline void append(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}
// The encoded length of `c` (3 for anything append replaces).
constexpr std::size_t encoded_length(char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 3;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}
std::string encode(char32_t c);

// Byte positions in UTF-8 text: whether `pos` begins a character (or is the
// end), and the start of the character that holds `pos`.
inline bool is_boundary(std::string_view s, std::size_t pos) {
    return pos == 0 || pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}
inline std::size_t floor_boundary(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return s.size();
    while (pos > 0 && !is_boundary(s, pos)) --pos;
    return pos;
}
// The first boundary at or after `pos`: past the continuation bytes there. A
// position at or past the end is a boundary already and stays as it is.
inline std::size_t ceil_boundary(std::string_view s, std::size_t pos) {
    while (!is_boundary(s, pos)) ++pos;
    return pos;
}

// A character a program may not slip into shown text: C0, DEL and C1.
constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A character that reorders the text around it without showing itself: the
// bidirectional marks, embeddings, overrides and isolates. Text from outside
// holding one can read as something else than it is (a name ending "fdp.exe"
// shown as "exe.pdf").
constexpr bool is_bidi_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether valid UTF-8 text holds a control character (is_control).
bool has_control(std::string_view text);

// Space, tab, line feed, vertical tab, form feed or carriage return: isspace in the C locale.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Unicode White_Space.
bool is_space(char32_t c);

// The text without leading and trailing white space (ill-formed bytes count as text).
std::string_view trim(std::string_view text);

// ASCII-only case-insensitive equality.
bool equal_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace common::utf8
