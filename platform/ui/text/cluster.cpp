#include "ui/text/cluster.h"

#include "common/utf8.h"
#include "ui/text/unicode.h"

namespace ui {

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;

bool regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool skin_tone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool variation_selector(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }
bool emoji_tag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }

// The first code point of each property asked below, so that text below them
// (all of ASCII and Latin-1) never reaches ICU: the first property looked up
// opens the library and pages its tables in, which the process then keeps.
constexpr char32_t kFirstMark = 0x0300;               // combining grave accent
constexpr char32_t kFirstEmojiPresentation = 0x231A;  // watch
constexpr char32_t kFirstDefaultIgnorable = 0x00AD;   // soft hyphen

bool mark(char32_t c) {
    if (c < kFirstMark) return false;
    const int8_t category = unicode::category(c);
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
}

// Whether `c` attaches to the cluster so far (`chars`, not empty).
bool attaches(const std::u32string& chars, char32_t c) {
    // A tab is a move to a tab stop, shaped apart from its neighbours.
    if (c == U'\t') return false;
    const char32_t last = chars.back();
    if (last == kZeroWidthJoiner) return true;
    if (c == kZeroWidthJoiner || variation_selector(c) || emoji_tag(c) || mark(c)) return true;
    if (skin_tone(c)) return unicode::has(last, UCHAR_EMOJI_MODIFIER_BASE);
    if (regional_indicator(c)) return chars.size() == 1 && regional_indicator(last);
    return false;
}

}  // namespace

size_t next_cluster(std::string_view text, size_t start, size_t end, std::u32string& chars) {
    chars.clear();
    size_t i = start;
    if (i >= end) return end;
    chars.push_back(common::utf8::decode(text, i));
    while (i < end) {
        size_t next = i;
        const char32_t c = common::utf8::decode(text, next);
        if (next > end || !attaches(chars, c)) break;
        chars.push_back(c);
        i = next;
    }
    return i;
}

bool wants_emoji(std::u32string_view cluster) {
    if (cluster.empty()) return false;
    bool emoji = cluster.front() >= kFirstEmojiPresentation && unicode::has(cluster.front(), UCHAR_EMOJI_PRESENTATION);
    for (char32_t c : cluster.substr(1)) {
        if (c == kTextPresentation) return false;
        if (c == kEmojiPresentation || skin_tone(c)) emoji = true;
    }
    return emoji;
}

bool needs_glyph(char32_t ch) {
    return ch < kFirstDefaultIgnorable || !unicode::has(ch, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

}  // namespace ui
