#pragma once
// Paths drawn into alpha masks with cairo (non-zero fill, or a stroke with
// round joins and caps), anti-aliased, in device pixels.

#include "ui/gpu/path.h"
#include "ui/gpu/svg_rasterizer.h"

namespace ui {

// Draws `path` scaled by `scale` and shifted by -`origin` (device pixels), into
// a mask of width × height.
AlphaMask rasterize_path(const Path& path, float scale, Point origin, uint32_t width, uint32_t height);

}  // namespace ui
