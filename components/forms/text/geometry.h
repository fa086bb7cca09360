#pragma once
// Where things are in a laid-out field: the caret rectangle for a text offset,
// the text offset under a point, the rows a selection covers, and the shown
// offsets of a masked field (one bullet, three bytes, per grapheme).

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "components/forms/text/layout.h"
#include "ui/base/geometry.h"

namespace nuvo_component::forms::text {
class TextInput;
}

namespace nuvo_component::forms::text::geometry {

// "•" is three bytes in UTF-8.
inline constexpr size_t kBulletBytes = 3;

// A text offset as an offset in the shown text (the same unless masked).
size_t to_shown(std::string_view text, bool masked, size_t offset);
// A shown offset back to a text offset.
size_t from_shown(std::string_view text, bool masked, size_t shown);

// Where a shown offset is in text coordinates (x, and the top of its row measured
// from the top of the first line); none when no line reaches it.
std::optional<ui::Point> caret_position(const Layout& layout, size_t shown);

// The caret rectangle for a text offset, in window coordinates: zero wide, one
// line tall. None before the first layout or when the position is unknown.
std::optional<ui::Bounds> bounds_for(const TextInput& field, size_t offset);
// The text offset under a point in window coordinates.
size_t offset_for_point(const TextInput& field, ui::Point point);

}  // namespace nuvo_component::forms::text::geometry

namespace nuvo_component::forms::text::element {

// The rectangles a selection from `start` to `end` (shown offsets) covers,
// relative to the text's origin. A selection that leaves a line paints to
// `width` on it.
std::vector<ui::Bounds> selection_rects(const std::vector<LaidLine>& lines, size_t start, size_t end, float line_height,
                                        float width);

}  // namespace nuvo_component::forms::text::element
