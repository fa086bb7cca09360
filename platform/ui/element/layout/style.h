#pragma once
// The layout half of an element's style: what the flex, grid and block modes read.
// Sizes are border-box sizes (padding and border are inside `width`), the way every
// component here is written; margins are outside and may be negative.

#include <cstdint>
#include <limits>
#include <optional>

#include "ui/base/geometry.h"

namespace ui {

// A length as written in a style: automatic, logical pixels, rems (× the window's
// rem size) or a fraction of the containing box (1.0 = 100 %).
struct Length {
    enum class Kind : uint8_t { Auto, Px, Rem, Fraction };
    Kind kind = Kind::Auto;
    float value = 0;

    static constexpr Length automatic() { return {}; }
    bool is_auto() const { return kind == Kind::Auto; }
    friend bool operator==(const Length&, const Length&) = default;
};

constexpr Length px(float v) { return {Length::Kind::Px, v}; }
constexpr Length rems(float v) { return {Length::Kind::Rem, v}; }
constexpr Length relative(float fraction) { return {Length::Kind::Fraction, fraction}; }
constexpr Length percent(float p) { return {Length::Kind::Fraction, p / 100}; }
constexpr Length full() { return relative(1); }

// Lengths per side, clockwise from the top.
struct EdgeLengths {
    Length top, right, bottom, left;
    static constexpr EdgeLengths all(Length l) { return {l, l, l, l}; }
    friend bool operator==(const EdgeLengths&, const EdgeLengths&) = default;
};

// Lengths per corner, clockwise from the top left.
struct CornerLengths {
    Length top_left, top_right, bottom_right, bottom_left;
    static constexpr CornerLengths all(Length l) { return {l, l, l, l}; }
    friend bool operator==(const CornerLengths&, const CornerLengths&) = default;
};

enum class Axis : uint8_t { Horizontal, Vertical };

enum class DisplayMode : uint8_t { Block, Flex, Grid, None };
enum class Position : uint8_t { Relative, Absolute };
enum class FlexDirection : uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap, WrapReverse };
// Placement of items on the cross axis (align-items / align-self). Baseline is
// taken as Start: nothing here aligns text baselines across items.
enum class AlignItems : uint8_t { Start, End, Center, Stretch, Baseline };
// Distribution along an axis (justify-content, align-content).
enum class Distribute : uint8_t { Start, End, Center, Stretch, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Overflow : uint8_t { Visible, Hidden, Scroll };

struct LayoutStyle {
    DisplayMode display = DisplayMode::Block;
    Position position = Position::Relative;
    EdgeLengths inset;  // absolute children only; automatic means "not set"

    Length width, height;
    Length min_width, min_height;  // automatic: content-based minimum for flex items
    Length max_width, max_height;  // automatic: none

    EdgeLengths margin;   // automatic counts as 0
    EdgeLengths padding;  // automatic counts as 0
    Edges border;         // widths in px

    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    float flex_grow = 0;
    float flex_shrink = 1;
    Length flex_basis;
    AlignItems align_items = AlignItems::Stretch;
    std::optional<AlignItems> align_self;
    Distribute justify_content = Distribute::Start;
    Distribute align_content = Distribute::Stretch;
    Length column_gap = px(0);
    Length row_gap = px(0);

    uint16_t grid_columns = 0;  // > 0 with DisplayMode::Grid: that many equal columns
    uint16_t grid_rows = 0;     // > 0: that many equal rows when the height is known

    Overflow overflow_x = Overflow::Visible;
    Overflow overflow_y = Overflow::Visible;
};

// The space a parent offers a child along one axis.
struct AvailableSpace {
    enum class Kind : uint8_t { Definite, MinContent, MaxContent };
    Kind kind = Kind::MaxContent;
    float value = 0;

    static constexpr AvailableSpace definite(float v) { return {Kind::Definite, v}; }
    static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0}; }
    static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
    bool is_definite() const { return kind == Kind::Definite; }
    friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

struct AvailableSize {
    AvailableSpace width;
    AvailableSpace height;
    friend bool operator==(const AvailableSize&, const AvailableSize&) = default;
};

// Sizes already decided by the caller (the parent, or the measure's own node).
struct KnownSize {
    std::optional<float> width;
    std::optional<float> height;
    friend bool operator==(const KnownSize&, const KnownSize&) = default;
};

}  // namespace ui
