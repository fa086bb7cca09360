#pragma once
// Shaped text. A `LineLayout` is the shaper's output for one line: glyphs with
// their positions and the byte index (UTF-8, into the line's text) of the
// character each came from. A tab is a blank glyph as wide as the way to the
// next tab stop (every 8 widths of a space of its font, from the line's start).
// A `WrappedLineLayout` adds the places where the line wraps at a width. Both
// are immutable and shared: the text system caches them.
//
// `ShapedLine` and `WrappedLine` pair a layout with the text and the colours and
// decorations of its runs; gpu/text_paint.h paints them into a scene.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/base/color.h"
#include "ui/base/error.h"
#include "ui/base/geometry.h"
#include "ui/text/font.h"

namespace ui {

struct UnderlineStyle {
    float thickness = 1;
    std::optional<Rgba> color;  // none: the text's colour
    bool wavy = false;
    friend bool operator==(const UnderlineStyle&, const UnderlineStyle&) = default;
};

struct StrikethroughStyle {
    float thickness = 1;
    std::optional<Rgba> color;  // none: the text's colour
    friend bool operator==(const StrikethroughStyle&, const StrikethroughStyle&) = default;
};

// A stretch of `len` bytes of text in one style.
struct TextRun {
    size_t len = 0;
    Font font;
    Rgba color;
    std::optional<Rgba> background;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;
};

struct ShapedGlyph {
    GlyphId id;
    Point position;    // pen position relative to the line's origin on the baseline
    size_t index = 0;  // byte index of the glyph's first character in the line's text
    bool is_emoji = false;
    // Holds the place of white space that draws nothing (a tab): it gives the
    // character its x and width for carets, clicks and wrapping.
    bool blank = false;
};

// Glyphs of one face, in visual order.
struct ShapedRun {
    FontId font_id;
    std::vector<ShapedGlyph> glyphs;
};

struct LineLayout {
    float font_size = 0;
    float width = 0;
    float ascent = 0;   // largest ascent among the faces used, positive
    float descent = 0;  // largest descent among the faces used, positive
    std::vector<ShapedRun> runs;
    size_t len = 0;  // bytes of text

    // The index of the character under x (the last one when x is past the end).
    size_t index_for_x(float x) const;
    // The character boundary nearest to x.
    size_t closest_index_for_x(float x) const;
    // The x where the character at `index` starts (the width at the end).
    float x_for_index(size_t index) const;
    std::optional<FontId> font_id_for_index(size_t index) const;
};

struct WrapBoundary {
    size_t run_ix = 0;
    size_t glyph_ix = 0;  // the first glyph of the new row
    friend bool operator==(const WrapBoundary&, const WrapBoundary&) = default;
};

// One row of a wrapped line: its bytes [start, end) and where it starts and ends
// on the unwrapped line.
struct WrappedRow {
    size_t start = 0;
    size_t end = 0;
    float x0 = 0;
    float x1 = 0;
};

struct WrappedLineLayout {
    std::shared_ptr<const LineLayout> unwrapped;
    std::vector<WrapBoundary> wrap_boundaries;
    std::optional<float> wrap_width;

    size_t len() const { return unwrapped->len; }
    float width() const;  // the widest row, or the wrap width when it wraps
    Size size(float line_height) const;
    // Where the character at `index` starts: x within its row and the row's top.
    std::optional<Point> position_for_index(size_t index, float line_height) const;
    // The character boundary closest to a point; the error carries the nearest
    // index when the point lies outside the text (beyond the last row or edge).
    std::expected<size_t, size_t> closest_index_for_position(Point p, float line_height) const;
    // Byte index where each row after the first begins.
    std::vector<size_t> row_starts() const;
    std::vector<WrappedRow> rows() const;
};

// Colours and decorations of a span of the text, kept beside the layout.
struct DecorationRun {
    size_t len = 0;
    Rgba color;
    std::optional<Rgba> background;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;
};

// One shaped line with its text and styles.
class ShapedLine {
public:
    ShapedLine() : layout_(std::make_shared<LineLayout>()) {}
    ShapedLine(std::shared_ptr<const LineLayout> layout, std::string text, std::vector<DecorationRun> decorations)
        : layout_(std::move(layout)), text_(std::move(text)), decorations_(std::move(decorations)) {}

    const LineLayout& layout() const { return *layout_; }
    const std::shared_ptr<const LineLayout>& layout_ptr() const { return layout_; }
    const std::string& text() const { return text_; }
    const std::vector<DecorationRun>& decorations() const { return decorations_; }
    size_t len() const { return layout_->len; }
    float width() const { return layout_->width; }
    float x_for_index(size_t index) const { return layout_->x_for_index(index); }
    size_t index_for_x(float x) const { return layout_->index_for_x(x); }
    size_t closest_index_for_x(float x) const { return layout_->closest_index_for_x(x); }

private:
    std::shared_ptr<const LineLayout> layout_;
    std::string text_;
    std::vector<DecorationRun> decorations_;
};

// One "\n"-free line of text, shaped and wrapped at a width.
class WrappedLine {
public:
    WrappedLine(std::shared_ptr<const WrappedLineLayout> layout, std::string text,
                std::vector<DecorationRun> decorations)
        : layout_(std::move(layout)), text_(std::move(text)), decorations_(std::move(decorations)) {}

    const WrappedLineLayout& layout() const { return *layout_; }
    const std::string& text() const { return text_; }
    const std::vector<DecorationRun>& decorations() const { return decorations_; }
    size_t len() const { return layout_->len(); }
    float width() const { return layout_->width(); }
    Size size(float line_height) const { return layout_->size(line_height); }
    const std::vector<WrapBoundary>& wrap_boundaries() const { return layout_->wrap_boundaries; }
    std::optional<Point> position_for_index(size_t index, float line_height) const {
        return layout_->position_for_index(index, line_height);
    }
    std::expected<size_t, size_t> closest_index_for_position(Point p, float line_height) const {
        return layout_->closest_index_for_position(p, line_height);
    }

private:
    std::shared_ptr<const WrappedLineLayout> layout_;
    std::string text_;
    std::vector<DecorationRun> decorations_;
};

}  // namespace ui
