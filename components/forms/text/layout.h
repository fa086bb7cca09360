#pragma once
// What the field's element laid out in the last frame: the shaped lines of the
// shown text (or of the window of it around the caret) with their start
// offsets, the element's bounds, the row height and whether the placeholder
// was shown. Geometry and vertical motion read it.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "components/forms/text/edit.h"
#include "ui/base/geometry.h"
#include "ui/text/line_layout.h"

namespace nuvo_component::forms::text {

struct LaidLine {
    size_t start = 0;  // byte offset in the shown text where this "\n"-separated line starts
    ui::WrappedLine line;
};

struct Layout {
    // Shared with the frame's prepaint, so geometry never shapes again.
    std::shared_ptr<const std::vector<LaidLine>> lines = std::make_shared<const std::vector<LaidLine>>();
    ui::Bounds bounds;  // window coordinates
    float line_height = 0;
    bool placeholder = false;
    // The stretch of the shown text laid out (window.h): all of it, or in a long
    // text the part around the caret. Positions are measured from its start.
    edit::ByteRange window;
    // Where the caret stood in the field (its offset from `bounds`' origin), so
    // that when the window moves the caret stays where it was on screen.
    std::optional<ui::Point> caret_seen;
};

}  // namespace nuvo_component::forms::text
