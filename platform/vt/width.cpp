#include "vt/width.h"

#include <unicode/uchar.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace vt {
namespace {

// Two-stage table: the high bits pick a block of 256 widths, identical blocks
// are shared. Four bits per entry: width (2 bits), emoji (1 bit).
struct WidthTable {
    std::vector<uint16_t> stage1;  // 0x1100 entries
    std::vector<std::array<uint8_t, 256>> blocks;

    WidthTable() {
        stage1.resize(0x1100);
        std::map<std::array<uint8_t, 256>, uint16_t> seen;
        for (uint32_t hi = 0; hi < 0x1100; ++hi) {
            std::array<uint8_t, 256> block{};
            for (uint32_t lo = 0; lo < 256; ++lo) block[lo] = compute(static_cast<UChar32>(hi << 8 | lo));
            auto [it, inserted] = seen.emplace(block, static_cast<uint16_t>(blocks.size()));
            if (inserted) blocks.push_back(block);
            stage1[hi] = it->second;
        }
    }

    static uint8_t compute(UChar32 c) {
        uint8_t emoji = u_hasBinaryProperty(c, UCHAR_EMOJI) && c > 0xFF ? 4 : 0;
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

    uint8_t lookup(char32_t c) const {
        if (c > 0x10FFFF) return 1;
        return blocks[stage1[c >> 8]][c & 0xFF];
    }
};

const WidthTable& table() {
    static const WidthTable t;
    return t;
}

}  // namespace

int char_width_from_table(char32_t c) { return table().lookup(c) & 3; }

namespace unicode {
bool is_emoji(char32_t c) { return (table().lookup(c) & 4) != 0; }
}  // namespace unicode

}  // namespace vt
