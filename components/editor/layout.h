#pragma once
// Flattens overlapping highlight spans into sorted runs that do not overlap, as
// styled text needs them.

#include <vector>

#include "ui/text/highlight_style.h"

namespace nuvo_component::editor::layout {

// Spans in any order, possibly overlapping → ascending, disjoint runs. A run's
// style is the covering spans' styles merged in input order; stretches no span
// covers are left out, and empty spans only add a boundary. Quadratic in the
// number of spans: it is meant for the spans of one line.
std::vector<ui::HighlightRange> stack(std::vector<ui::HighlightRange> spans);

}  // namespace nuvo_component::editor::layout
