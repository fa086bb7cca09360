#pragma once
// Where a shaped line breaks to fit a width: after white space when a row has
// any, else before the glyph that overflows (a word longer than the row is cut).

#include <string_view>
#include <vector>

#include "ui/text/line_layout.h"

namespace ui {

std::vector<WrapBoundary> wrap_boundaries(std::string_view text, const LineLayout& layout, float width);

}  // namespace ui
