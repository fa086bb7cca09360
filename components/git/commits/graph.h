#pragma once
// One row of a commit graph beside a commit list: the lanes that pass the
// row, the strokes that join the commit's dot to the rows above and below,
// and the dot. The rows are the owner's: the kit draws them and assigns no
// lanes itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/base/color.h"
#include "ui/element/canvas.h"

namespace nuvo_component::git::commits {

// Where a stroke runs in its row: from the top at `from` to the middle at `to`
// (a line arriving at the commit), from the middle to the bottom (a line
// leaving toward a parent), or from the top to the bottom (a line passing).
enum class EdgeKind : uint8_t { Enter = 0, Leave = 1, Pass = 2 };

struct GraphEdge {
    size_t from = 0;
    size_t to = 0;
    EdgeKind kind = EdgeKind::Pass;
    friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

struct GraphRow {
    std::vector<GraphEdge> edges;
    size_t lane = 0;   // the lane of the commit's dot
    size_t width = 0;  // lanes the row spans
    friend bool operator==(const GraphRow&, const GraphRow&) = default;
};

// The stroke width of graph lines, in px.
inline constexpr float kStrokeWidth = 1.5f;
// The dot's diameter as a part of the lane width.
inline constexpr float kDotShare = 0.45f;

// A cell `lane_width` × `graph_width` wide and `row_height` high that paints
// `row`: each edge as a straight stroke in the series colour of its larger
// lane, then the dot in the series colour of its lane. A stroke the path
// builder rejects is logged and skipped.
ui::Canvas lanes_cell(GraphRow row, size_t graph_width, const std::array<ui::Hsla, 8>& series, float lane_width,
                      float row_height, float stroke_width);

}  // namespace nuvo_component::git::commits
