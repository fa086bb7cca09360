/*
 * Decodes and checks UTF-8 through one helper, sequence, which valid, lossy and next call;
 * has_control and trim build on next. A length of 0 from sequence means ill-formed: valid then
 * fails, lossy writes a replacement and skips the bad bytes, and next returns none without moving
 * its position. No state is kept between calls.
 */
#include "src/term/utf8.h"

namespace nuvoterminal::term::utf8 {
namespace {

// Length of the well-formed sequence starting at `pos`, or 0 when it is
// ill-formed; `bad` then receives the length of its maximal ill-formed subpart.
std::size_t sequence(std::string_view s, std::size_t pos, char32_t& out, std::size_t& bad) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = at(pos);
    bad = 1;
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t c = 0;
    // C0 and C1 could begin only overlong forms of ASCII, so two-byte leads start at C2. Those
    // two, stray continuation bytes and F5 to FF fall to the final else.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        // Four leads narrow the second byte: E0 and F0 to shut out overlongs, ED to shut out
        // surrogates (ED A0 80 would be U+D800), F4 to stay within U+10FFFF.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < len; ++i) {
        if (pos + i >= s.size()) return 0;
        const unsigned char b = at(pos + i);
        if (b < lo || b > hi) return 0;
        // The narrowed range holds for the second byte alone; later ones take the full 80 to BF.
        lo = 0x80;
        hi = 0xBF;
        c = (c << 6) | (b & 0x3F);
        // Counts the bytes accepted so far: E2 82 41 fails at 41 with bad at 2, so lossy writes
        // one replacement and still keeps the A.
        bad = i + 1;
    }
    out = c;
    return len;
}

}  // namespace

bool valid(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t c;
        std::size_t bad;
        const std::size_t n = sequence(bytes, pos, c, bad);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

std::string lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t c;
        std::size_t bad;
        const std::size_t n = sequence(bytes, pos, c, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            pos += bad;
        } else {
            out.append(bytes.substr(pos, n));
            pos += n;
        }
    }
    return out;
}

std::optional<char32_t> next(std::string_view bytes, std::size_t& pos) {
    if (pos >= bytes.size()) return std::nullopt;
    char32_t c;
    std::size_t bad;
    const std::size_t n = sequence(bytes, pos, c, bad);
    if (n == 0) return std::nullopt;
    pos += n;
    return c;
}

bool has_control(std::string_view text) {
    std::size_t pos = 0;
    // next gives none at an ill-formed byte as well as at the end, so the text must be valid for
    // all of it to be scanned.
    while (auto c = next(text, pos)) {
        if (is_control(*c)) return true;
    }
    return false;
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decodes on a copy, so that pos stays in front of the first character that is not white
        // space.
        std::size_t at = pos;
        auto c = next(text, at);
        if (!c || !is_space(*c)) break;
        pos = at;
    }
    begin = pos;
    std::size_t end = begin;
    pos = begin;
    while (pos < text.size()) {
        auto c = next(text, pos);
        // An ill-formed tail cannot be judged character by character, so it is kept whole.
        if (!c) {
            end = text.size();
            break;
        }
        if (!is_space(*c)) end = pos;
    }
    return text.substr(begin, end - begin);
}

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace nuvoterminal::term::utf8
