#pragma once
// Selection model: an anchor where the selection began and a moving end,
// each a point and a side, and a kind that decides how they expand.

#include <cstdint>
#include <optional>

#include "vt/point.h"

namespace vt {

enum class SelectionType : uint8_t { Simple, Semantic, Lines, Block };

struct Anchor {
    Point point;
    Side side = Side::Left;
    friend constexpr bool operator==(const Anchor&, const Anchor&) = default;
};

struct Selection {
    SelectionType type = SelectionType::Simple;
    Anchor start;
    Anchor end;
};

// The cells a selection covers: every point from `start` to `end` inclusive
// in reading order, or the rectangle between them when `is_block`.
struct SelectionRange {
    Point start;
    Point end;
    bool is_block = false;

    constexpr bool contains(Point p) const {
        return start.line <= p.line && p.line <= end.line &&
               (start.column <= p.column || (p.line != start.line && !is_block)) &&
               (p.column <= end.column || (p.line != end.line && !is_block));
    }
    friend constexpr bool operator==(const SelectionRange&, const SelectionRange&) = default;
};

}  // namespace vt
