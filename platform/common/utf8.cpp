/*
 * Walks UTF-8 text by byte position. One helper feeds a Decoder from a given position and reports
 * either a character's length and value or how many bytes of a broken sequence to skip. decode and
 * lossy skip such a part and put U+FFFD in its place, while next and valid stop at it; counting,
 * trimming and the control check are loops over these.
 */
#include "common/utf8.h"

namespace common::utf8 {
namespace {

// The well-formed sequence at `pos`: its length and value, or length 0 and in
// `bad` the length of its maximal ill-formed subpart.
struct Sequence {
    std::size_t length = 0;
    std::size_t bad = 1;
    char32_t value = 0;
};

Sequence sequence(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<uint8_t>(s[pos]);
    if (b0 < 0x80) return Sequence{1, 0, b0};
    const unsigned more = continuation_count(b0);
    // The defaults say one bad byte, which suits a stray continuation byte or a lead such as C0.
    if (more == 0) return Sequence{};
    Decoder d;
    char32_t c = 0;
    // The result can be ignored: with `more` above zero, the lead byte just opens a sequence.
    d.feed(b0, c);
    for (std::size_t k = 1; k <= more; ++k) {
        // The text ends mid-character, and the `k` bytes seen so far form one broken part: E2 82
        // at the end gives a single U+FFFD.
        if (pos + k >= s.size()) return Sequence{0, k, 0};
        switch (d.feed(static_cast<uint8_t>(s[pos + k]), c)) {
            case Decoder::Step::More: break;
            case Decoder::Step::Char: return Sequence{k + 1, 0, c};
            case Decoder::Step::Invalid:
            // The refused byte is not counted in `k`, so the caller decodes it afresh. ED A0 80
            // fails at A0 with `k` 1, and the two bytes left are then bad one by one.
            case Decoder::Step::Reread: return Sequence{0, k, 0};
        }
    }
    return Sequence{};
}

}  // namespace

char32_t decode(std::string_view bytes, std::size_t& pos) {
    const Sequence q = sequence(bytes, pos);
    if (q.length == 0) {
        pos += q.bad;
        return kReplacement;
    }
    pos += q.length;
    return q.value;
}

std::optional<char32_t> next(std::string_view bytes, std::size_t& pos) {
    if (pos >= bytes.size()) return std::nullopt;
    const Sequence q = sequence(bytes, pos);
    if (q.length == 0) return std::nullopt;
    pos += q.length;
    return q.value;
}

std::size_t characters(std::string_view bytes) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < bytes.size(); ++n) decode(bytes, pos);
    return n;
}

bool valid(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (static_cast<uint8_t>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Sequence q = sequence(bytes, pos);
        if (q.length == 0) return false;
        pos += q.length;
    }
    return true;
}

std::string lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const Sequence q = sequence(bytes, pos);
        if (q.length == 0) {
            // Three bytes may replace a single one, so the result can outgrow the space reserved.
            out += "\xEF\xBF\xBD";
            pos += q.bad;
        } else {
            out.append(bytes.substr(pos, q.length));
            pos += q.length;
        }
    }
    return out;
}

std::string encode(char32_t c) {
    std::string out;
    append(out, c);
    return out;
}

bool has_control(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A lone byte 85 decodes to U+FFFD and does not count; the control character U+0085 is the
        // pair C2 85.
        if (is_control(decode(text, pos))) return true;
    }
    return false;
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t at = begin;
        const auto c = next(text, at);
        if (!c || !is_space(*c)) break;
        begin = at;
    }
    // `end` moves up only after text, so inner spaces are kept and trailing ones stay beyond it: "
    // a b " gives begin 1 and end 4. When all is space, both sit at the text's end and the result
    // is empty.
    std::size_t end = begin;
    std::size_t pos = begin;
    while (pos < text.size()) {
        const auto c = next(text, pos);
        if (!c) {
            // An ill-formed byte is text, not space.
            ++pos;
            end = pos;
            continue;
        }
        if (!is_space(*c)) end = pos;
    }
    // The result points into the caller's bytes and is valid only as long as they are.
    return text.substr(begin, end - begin);
}

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    // Folding ASCII case never changes a length, so different sizes settle it; bytes from 0x80 up
    // must match exactly.
    if (a.size() != b.size()) return false;
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace common::utf8
