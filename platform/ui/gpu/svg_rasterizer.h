#pragma once
// SVG documents drawn into alpha masks with librsvg and cairo: the picture's
// coverage, its colours dropped, so a sprite can tint it.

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

// Opens the SVG library on a thread of its own, so the first icon does not
// wait for it.
void load_svg_support_ahead();

// Renders `svg` scaled to fit width × height device pixels, centred.
Result<AlphaMask> rasterize_svg(std::span<const std::byte> svg, uint32_t width, uint32_t height);

}  // namespace ui
