#pragma once
// What the field's element laid out in the last frame: the shaped lines of the
// shown text with their start offsets, the element's bounds, the row height and
// whether the placeholder was shown. Geometry and vertical motion read it.

#include <cstddef>
#include <memory>
#include <vector>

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
};

}  // namespace nuvo_component::forms::text
