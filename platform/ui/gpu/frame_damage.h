#pragma once
// What a frame must draw again when its target still holds the frame before
// it. The primitives of the new frame are matched, in order, to equal ones of
// the last; a pixel that no unmatched primitive of either frame touches is
// covered by the same primitives in the same order, so it keeps its colour.
// Only the unmatched primitives' extents are drawn again, gathered into a few
// bands of rows. Both renderers use it, each with the extents its own drawing
// of a primitive may touch.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "ui/base/color.h"
#include "ui/gpu/scene.h"

namespace ui::gpu {

// A rectangle of device pixels.
struct PixelRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Device pixels, half-open, top row first. 64-bit so that far-off coordinates
// cannot overflow before they are clipped to the target.
struct PixelBox {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool overlaps(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    PixelRect rect() const { return {uint32_t(x0), uint32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)}; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

inline PixelBox intersect(const PixelBox& a, const PixelBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The pixels a box of device coordinates touches in part, its edges rounded
// outwards; empty when a coordinate is not a number.
inline PixelBox pixels_around(float x0, float y0, float x1, float y1) {
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return {};
    auto at = [](float v) { return int64_t(std::clamp(v, -1e12f, 1e12f)); };
    return {at(std::floor(x0)), at(std::floor(y0)), at(std::ceil(x1)), at(std::ceil(y1))};
}

// What decides whether a target's pixels carry over from one frame to the
// next: where they live (memory, or nothing for a framebuffer only its owner
// knows), its size and layout, the scale drawn at and the colour cleared to.
struct FrameTarget {
    const void* pixels = nullptr;
    uint32_t width = 0, height = 0;
    size_t stride = 0;
    float scale = 0;
    Rgba clear;
    friend bool operator==(const FrameTarget&, const FrameTarget&) = default;
};

// What one target holds after a frame drawn into it by changes: the frame's
// primitives and the pixels each touched. One per target (a window's surface
// or back buffer); a new one makes the next frame draw everything.
class FrameMemory {
public:
    FrameMemory();
    ~FrameMemory();
    FrameMemory(FrameMemory&&) noexcept;
    FrameMemory& operator=(FrameMemory&&) noexcept;

    // The next frame draws everything (the target's pixels were lost or changed).
    void forget();

    // The bands of `target` to draw again for a frame of `entries`: the whole
    // target when the memory holds no frame of this target or the changes
    // spread over most of it, none when nothing changed. `extents` receives,
    // for each entry, the pixels it may touch, clipped to the target. An
    // entry equal to one of the last frame touches what that one touched;
    // `extent` is asked only for the others (finding a glyph's raster for
    // each of thousands of primitives would cost more than the matching).
    // Remembers this frame for the next call; a frame that then fails to draw
    // must `forget`.
    using Extent = std::function<PixelBox(const Primitive&)>;
    std::vector<PixelBox> changes(std::span<const Scene::Entry> entries, const Extent& extent,
                                  std::vector<PixelBox>& extents, const FrameTarget& target);

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

}  // namespace ui::gpu
