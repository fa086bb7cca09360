#pragma once
// SVG documents drawn into alpha masks with cairo: the picture's coverage,
// its colours dropped, so a sprite can tint it.

#include <cstdint>
#include <span>
#include <vector>

#include "ui/base/error.h"

namespace ui {

struct AlphaMask {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // one byte per pixel, rows top first
};

// Renders `svg` scaled to fit width × height device pixels, centred. The
// icons' and drawings' part of SVG is read here (ui/gpu/svg_reader.h); a
// document outside it goes to librsvg.
Result<AlphaMask> rasterize_svg(std::span<const std::byte> svg, uint32_t width, uint32_t height);

// The same with librsvg alone, whatever the document holds.
Result<AlphaMask> rasterize_svg_with_librsvg(std::span<const std::byte> svg, uint32_t width, uint32_t height);

}  // namespace ui
