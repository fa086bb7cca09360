#pragma once
// The OpenGL 3.3 core renderer: draws a Scene into the bound framebuffer in
// batches of instanced quads, one program per primitive kind. Glyphs and SVG
// masks live in an alpha atlas, colour glyphs in an RGBA atlas, paths in an
// alpha atlas that is emptied when full; images get a texture each while used.
//
// Positions are snapped to device pixels: quad and underline edges round to
// the nearest pixel (a border or line at least one pixel), glyph baselines to
// whole pixels, glyph pens to a quarter pixel.
//
// Needs a current OpenGL context, whose entry points it looks up through the
// context's own lookup (see gl_api.h); used on the thread that owns that context.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/base/asset_source.h"
#include "ui/base/color.h"
#include "ui/base/error.h"
#include "ui/gpu/frame_damage.h"

namespace ui {
class Scene;
class TextSystem;
}  // namespace ui

namespace ui::gpu {

struct FrameStats {
    uint32_t draw_calls = 0;
    uint32_t instances = 0;
};

class Renderer {
public:
    // Fails when the context lacks OpenGL 3.3 or a program does not compile.
    // `lookup` finds the current context's functions by name.
    static Result<std::unique_ptr<Renderer>> create(std::shared_ptr<TextSystem> text_system,
                                                    std::shared_ptr<const AssetSource> assets,
                                                    void* (*lookup)(const char* name));
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void set_asset_source(std::shared_ptr<const AssetSource> assets);

    // Clears the framebuffer to `clear` and draws the scene at its scale factor
    // into a viewport of width × height device pixels.
    Result<void> draw(Scene& scene, uint32_t width, uint32_t height, Rgba clear = Rgba::transparent());

    // As `draw`, into a framebuffer that still holds the frame last drawn
    // with `memory`: only where the two scenes differ is drawn again, and
    // those regions (device pixels, top-left origin, a few bands of rows) are
    // returned; none when nothing changed. The pixels come out as `draw`
    // would leave them. Another size, scale or clear colour, or a memory that
    // holds nothing, draws everything and returns the whole viewport.
    Result<std::vector<PixelRect>> draw_changes(Scene& scene, uint32_t width, uint32_t height, Rgba clear,
                                                FrameMemory& memory);

    const FrameStats& last_frame() const { return stats_; }

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    FrameStats stats_;
};

}  // namespace ui::gpu
