#pragma once
// Paints shaped text into a scene: glyphs in the colours of their decoration
// runs, with underlines and strikethroughs, or the runs' backgrounds alone
// (painted first, under everything else of the line's row).

#include "ui/base/error.h"
#include "ui/base/geometry.h"
#include "ui/text/line_layout.h"

namespace ui {

class Scene;

// The line's top-left at `origin`, vertically centred in `line_height`. Fails
// when a glyph's font is unknown; the glyphs before it stay painted.
Result<void> paint_text(Scene& scene, const ShapedLine& line, Point origin, float line_height);
void paint_text_background(Scene& scene, const ShapedLine& line, Point origin, float line_height);

// Each row is laid out from `origin.x`, the first row's top at `origin.y`, the
// next rows `line_height` apart.
Result<void> paint_text(Scene& scene, const WrappedLine& line, Point origin, float line_height);
void paint_text_background(Scene& scene, const WrappedLine& line, Point origin, float line_height);

}  // namespace ui
