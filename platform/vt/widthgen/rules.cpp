#include "vt/widthgen/rules.h"

#include <unicode/uchar.h>

#include "vt/width_table.h"

namespace vt::width_rules {

uint8_t entry(char32_t code_point) {
    const auto c = static_cast<UChar32>(code_point);
    uint8_t emoji = u_hasBinaryProperty(c, UCHAR_EMOJI) && c > 0xFF ? width_table::kEmoji : 0;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    if (c == 0x00AD) return 1;                     // soft hyphen shows as a hyphen in terminals
    if (c >= 0x1160 && c <= 0x11FF) return emoji;  // Hangul medial vowels and finals join the syllable
    if (c >= 0xD7B0 && c <= 0xD7FF) return emoji;  // so do the later jamo of Hangul Jamo Extended-B
    if (c == 0x200B) return emoji;                 // zero width space
    const int gc = u_charType(c);
    // Prepended concatenation marks (Arabic number signs and the like) are
    // format characters that still take a column.
    if (gc == U_FORMAT_CHAR && u_hasBinaryProperty(c, UCHAR_PREPENDED_CONCATENATION_MARK))
        return static_cast<uint8_t>(1 | emoji);
    if (gc == U_NON_SPACING_MARK || gc == U_ENCLOSING_MARK || gc == U_FORMAT_CHAR) return emoji;
    // A regional indicator is one column (East Asian width neutral); a flag,
    // two of them, takes two.
    if (u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) && !(c >= 0x1F1E6 && c <= 0x1F1FF))
        return static_cast<uint8_t>(2 | emoji);
    // Two blocks the C library's tables count wide although their East
    // Asian width is not: circled numbers on black squares and the Yijing
    // hexagrams.
    if ((c >= 0x3248 && c <= 0x324F) || (c >= 0x4DC0 && c <= 0x4DFF)) return static_cast<uint8_t>(2 | emoji);
    const int ea = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    if (ea == U_EA_WIDE || ea == U_EA_FULLWIDTH) return static_cast<uint8_t>(2 | emoji);
    return static_cast<uint8_t>(1 | emoji);
}

}  // namespace vt::width_rules
