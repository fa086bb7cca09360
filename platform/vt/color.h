#pragma once
// Colour specifications as cells store them, and the program-set colour table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vt {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// Named colours: 0..15 are the terminal colours, the rest have fixed numbers
// that double as indices into the colour table.
enum class NamedColor : uint16_t {
    Black = 0,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    White,
    BrightBlack,
    BrightRed,
    BrightGreen,
    BrightYellow,
    BrightBlue,
    BrightMagenta,
    BrightCyan,
    BrightWhite,
    Foreground = 256,
    Background = 257,
    Cursor = 258,
    DimBlack = 259,
    DimRed,
    DimGreen,
    DimYellow,
    DimBlue,
    DimMagenta,
    DimCyan,
    DimWhite,
    BrightForeground = 267,
    DimForeground = 268,
};

// One colour specification packed in 32 bits: a kind tag in the top byte and
// the named number, the index or the RGB triple below it. Cells stay small.
class Color {
public:
    enum class Kind : uint8_t { Named = 0, Indexed = 1, Rgb = 2 };

    constexpr Color() : Color(NamedColor::Foreground) {}
    constexpr Color(NamedColor n) : bits_(static_cast<uint32_t>(n)) {}  // NOLINT: implicit by design
    static constexpr Color indexed(uint8_t i) { return Color(uint32_t{1} << 24 | i); }
    static constexpr Color rgb(Rgb c) {
        return Color(uint32_t{2} << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
    }

    constexpr Kind kind() const { return static_cast<Kind>(bits_ >> 24); }
    constexpr NamedColor named() const { return static_cast<NamedColor>(bits_ & 0xffff); }
    constexpr uint8_t index() const { return static_cast<uint8_t>(bits_ & 0xff); }
    constexpr Rgb as_rgb() const {
        return Rgb{static_cast<uint8_t>(bits_ >> 16), static_cast<uint8_t>(bits_ >> 8), static_cast<uint8_t>(bits_)};
    }
    constexpr uint32_t bits() const { return bits_; }
    friend constexpr bool operator==(Color, Color) = default;

private:
    constexpr explicit Color(uint32_t bits) : bits_(bits) {}
    uint32_t bits_;
};

// 256 indexed colours, then foreground, background, cursor, the eight dim
// colours, the bright and the dim foreground.
inline constexpr std::size_t kColorTableSize = 269;

// The colours programs set with OSC 4, 10, 11 and 12; an entry is present only
// when a program set it.
class ColorTable {
public:
    std::optional<Rgb> operator[](std::size_t i) const { return i < kColorTableSize ? entries_[i] : std::nullopt; }
    void set(std::size_t i, Rgb c) {
        if (i < kColorTableSize) entries_[i] = c;
    }
    void reset(std::size_t i) {
        if (i < kColorTableSize) entries_[i].reset();
    }
    void reset_all() { entries_.fill(std::nullopt); }

private:
    std::array<std::optional<Rgb>, kColorTableSize> entries_{};
};

}  // namespace vt
