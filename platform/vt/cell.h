#pragma once
// One grid cell. The common case (character, two colours, flags) is inline and
// trivially copyable; rare data (zero-width characters, underline colour,
// hyperlink) sits in the row's side table behind `extra`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "vt/color.h"

namespace vt {

namespace flags {
inline constexpr uint16_t Inverse = 1 << 0;
inline constexpr uint16_t Bold = 1 << 1;
inline constexpr uint16_t Italic = 1 << 2;
inline constexpr uint16_t Dim = 1 << 3;
inline constexpr uint16_t Hidden = 1 << 4;
inline constexpr uint16_t Strikeout = 1 << 5;
inline constexpr uint16_t Underline = 1 << 6;         // SGR 4, 4:1
inline constexpr uint16_t DoubleUnderline = 1 << 7;   // SGR 21, 4:2
inline constexpr uint16_t Undercurl = 1 << 8;         // SGR 4:3
inline constexpr uint16_t DottedUnderline = 1 << 9;   // SGR 4:4
inline constexpr uint16_t DashedUnderline = 1 << 10;  // SGR 4:5
// The line goes on in the next row; set on the last cell of a row.
inline constexpr uint16_t WrapLine = 1 << 11;
// The first cell of a two-cell character.
inline constexpr uint16_t WideChar = 1 << 12;
// The second cell of a two-cell character.
inline constexpr uint16_t WideCharSpacer = 1 << 13;
// Placeholder in the last column when a wide character moved to the next row.
inline constexpr uint16_t LeadingWideCharSpacer = 1 << 14;
// Written under DECSCA 1 or between SPA and EPA: erasures that honour
// protection leave the character.
inline constexpr uint16_t Protected = 1 << 15;

inline constexpr uint16_t AllUnderlines = Underline | DoubleUnderline | Undercurl | DottedUnderline | DashedUnderline;
inline constexpr uint16_t AnyWide = WideChar | WideCharSpacer | LeadingWideCharSpacer;
}  // namespace flags

// An OSC 8 hyperlink. Both strings are kept as the program sent them (bytes
// 0x7F and above included).
struct Hyperlink {
    std::string id;
    std::string uri;
    friend bool operator==(const Hyperlink&, const Hyperlink&) = default;
};

// Rare per-cell data, held in the row's side table.
struct CellExtra {
    std::u32string zerowidth;
    std::optional<Color> underline_color;
    std::shared_ptr<const Hyperlink> hyperlink;
};

struct Cell {
    char32_t ch = U' ';
    Color fg = NamedColor::Foreground;
    Color bg = NamedColor::Background;
    uint16_t flags = 0;
    // 0: no extra data; otherwise 1 + index into the row's side table.
    uint16_t extra = 0;

    constexpr bool has(uint16_t f) const { return (flags & f) != 0; }
    // A blank in default colours with no attributes: what an untouched cell holds.
    constexpr bool is_default() const {
        return ch == U' ' && flags == 0 && extra == 0 && fg == Color(NamedColor::Foreground) &&
               bg == Color(NamedColor::Background);
    }
};

static_assert(sizeof(Cell) == 16);
static_assert(std::is_trivially_copyable_v<Cell>);

}  // namespace vt
