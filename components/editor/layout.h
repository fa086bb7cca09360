#pragma once
// Flattens overlapping highlight spans into sorted runs that do not overlap, as
// styled text needs them.

#include <vector>

#include "ui/text/highlight_style.h"

namespace nuvo_component::editor::layout {

// Spans in any order, possibly overlapping → ascending, disjoint runs. A run's
// style is the covering spans' styles merged in input order; stretches no span
// covers are left out, and empty spans only add a boundary. O(n log n) plus
// the overlaps, so a long line of many tokens stays cheap.
std::vector<ui::HighlightRange> stack(std::vector<ui::HighlightRange> spans);

}  // namespace nuvo_component::editor::layout
