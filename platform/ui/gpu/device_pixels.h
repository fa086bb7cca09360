#pragma once
// Where logical bounds land in device pixels, shared by the renderers so they
// snap alike: each edge rounds to the nearest pixel on its own (neighbouring
// boxes keep sharing their edge), and a border with any width is at least one
// pixel wide.

#include <algorithm>
#include <cmath>

#include "ui/base/geometry.h"

namespace ui::gpu {

struct DeviceRect {
    float x, y, w, h;
};

inline DeviceRect snap_to_device(const Bounds& b, float scale) {
    float x0 = std::round(b.left() * scale), y0 = std::round(b.top() * scale);
    float x1 = std::round(b.right() * scale), y1 = std::round(b.bottom() * scale);
    return {x0, y0, x1 - x0, y1 - y0};
}

inline float border_pixels(float width, float scale) {
    return width > 0 ? std::max(1.0f, std::round(width * scale)) : 0.0f;
}

}  // namespace ui::gpu
