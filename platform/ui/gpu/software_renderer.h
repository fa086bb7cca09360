#pragma once
// Draws a Scene with the CPU into memory, for machines without a GPU. There,
// OpenGL means Mesa's software rasteriser, which costs a compiler's worth of
// start-up time and resident memory; drawing our handful of primitive kinds
// directly is faster to start, lighter, and quicker per frame.
//
// It draws what the OpenGL renderer draws, by the same rules: positions snapped
// to device pixels alike, the same coverage at rounded corners, borders,
// shadows, wavy lines and sprite edges, blending premultiplied colours with
// "one, one minus source alpha". Pictures differ from the OpenGL renderer's by
// rounding only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/base/asset_source.h"
#include "ui/base/color.h"
#include "ui/base/error.h"
#include "ui/gpu/frame_damage.h"
#include "ui/gpu/renderer.h"

namespace ui {
class Scene;
class TextSystem;
}  // namespace ui

namespace ui::gpu {

// Pixels to draw into: rows top first, four bytes per pixel holding
// premultiplied colour in memory order blue, green, red, alpha (the 32-bit
// word 0xAARRGGBB on a little-endian machine, as X11 and SDL lay out their
// 24- and 32-bit TrueColor images).
struct PixelBuffer {
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t stride = 0;  // bytes from one row to the next: at least width × 4, a multiple of 4
};

class SoftwareRenderer {
public:
    SoftwareRenderer(std::shared_ptr<TextSystem> text_system, std::shared_ptr<const AssetSource> assets);
    ~SoftwareRenderer();
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    void set_asset_source(std::shared_ptr<const AssetSource> assets);

    // Fills `target` with `clear` and draws the scene at its scale factor,
    // clipped to the target. An empty target draws nothing; rows shorter than
    // the width or pixels not aligned to 4 bytes fail.
    Result<void> draw(Scene& scene, const PixelBuffer& target, Rgba clear = Rgba::transparent());

    // As `draw`, into a target that still holds the frame last drawn with
    // `memory`: only where the two scenes differ is drawn again, and those
    // regions (device pixels, a few bands of rows) are returned; none when
    // nothing changed. The pixels come out as `draw` would leave them. A target
    // of another size, place or scale, another clear colour, or a memory that
    // holds nothing draws everything and returns the whole target.
    Result<std::vector<PixelRect>> draw_changes(Scene& scene, const PixelBuffer& target, Rgba clear,
                                                FrameMemory& memory);

    const FrameStats& last_frame() const { return stats_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    FrameStats stats_;
};

}  // namespace ui::gpu
