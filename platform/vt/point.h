#pragma once
// Coordinates of the engine. Lines count from the top of the screen (line 0);
// scrollback lines are negative, the oldest is minus the history size.
// Columns count from 0 at the left edge.

#include <algorithm>
#include <compare>
#include <cstdint>

namespace vt {

struct Line {
    int32_t value = 0;
    friend constexpr auto operator<=>(Line, Line) = default;
    friend constexpr Line operator+(Line l, int32_t n) { return Line{l.value + n}; }
    friend constexpr Line operator-(Line l, int32_t n) { return Line{l.value - n}; }
};

struct Column {
    uint32_t value = 0;
    friend constexpr auto operator<=>(Column, Column) = default;
    friend constexpr Column operator+(Column c, uint32_t n) { return Column{c.value + n}; }
    friend constexpr Column operator-(Column c, uint32_t n) { return Column{c.value - n}; }
};

// A grid point; points order by line, then column (reading order).
struct Point {
    Line line;
    Column column;
    friend constexpr auto operator<=>(const Point&, const Point&) = default;
};

// Which half of a cell the pointer is over; selections use it to decide
// whether the cell itself is included.
enum class Side : uint8_t { Left, Right };

// Size of the screen in cells. Counts, not positions.
struct TermSize {
    uint32_t columns = 80;
    uint32_t lines = 24;
    friend constexpr bool operator==(const TermSize&, const TermSize&) = default;
};

// The most columns, and the most lines, a terminal takes.
inline constexpr uint32_t kMaxDimension = 32767;

// `size` with its columns and lines each within 1..kMaxDimension.
constexpr TermSize clamp_size(TermSize size) {
    return TermSize{std::clamp<uint32_t>(size.columns, 1, kMaxDimension),
                    std::clamp<uint32_t>(size.lines, 1, kMaxDimension)};
}

// Window size as the pseudo-terminal takes it: cells and the pixel size of a cell.
struct WindowSize {
    uint16_t lines = 0;
    uint16_t columns = 0;
    uint16_t cell_width = 0;
    uint16_t cell_height = 0;
    friend constexpr bool operator==(const WindowSize&, const WindowSize&) = default;
};

}  // namespace vt
