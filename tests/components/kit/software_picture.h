/*
 * Lets tests check drawn pixels: the scene is rendered off screen, the result is repacked into
 * plain RGBA bytes, and a theme colour brought to the same 8-bit form is compared with a pixel
 * under a small tolerance.
 */
#pragma once
// Drawing a window's scene with the CPU into an RGBA picture, and comparing
// its pixels with palette colours, for the kit's gallery pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/backend/headless/egl_context.h"
#include "ui/element/window.h"
#include "ui/gpu/software_renderer.h"

namespace nuvo_component::testing {

inline ui::headless::RgbaImage draw_software(ui::Window& window, const std::shared_ptr<ui::TextSystem>& text,
                                             const std::shared_ptr<const ui::AssetSource>& assets) {
    ui::Scene& scene = window.scene();
    const uint32_t w = uint32_t(std::lround(scene.viewport().width * scene.scale_factor()));
    const uint32_t h = uint32_t(std::lround(scene.viewport().height * scene.scale_factor()));
    std::vector<uint32_t> bgra(size_t(w) * h);
    ui::gpu::SoftwareRenderer renderer(text, assets);
    auto drawn = renderer.draw(scene, {reinterpret_cast<uint8_t*>(bgra.data()), w, h, size_t(w) * 4});
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a
    // result; after a failed draw the picture is still converted and returned.
    EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().alternate());
    ui::headless::RgbaImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    // Each word holds 0xAARRGGBB, so 0xFF102030 becomes the bytes 10, 20, 30, FF.
    for (size_t i = 0; i < bgra.size(); ++i) {
        img.pixels[i * 4 + 0] = uint8_t(bgra[i] >> 16);
        img.pixels[i * 4 + 1] = uint8_t(bgra[i] >> 8);
        img.pixels[i * 4 + 2] = uint8_t(bgra[i]);
        img.pixels[i * 4 + 3] = uint8_t(bgra[i] >> 24);
    }
    return img;
}

inline ui::headless::RgbaImage::Pixel pixel(ui::Hsla c) {
    ui::Rgba r = c.to_rgba();
    // Clamped before scaling so that an out-of-range channel cannot wrap in the cast; 0.5 gives
    // 128.
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {b(r.r), b(r.g), b(r.b), b(r.a)};
}

// Alpha is left out of the comparison.
inline bool near(ui::headless::RgbaImage::Pixel a, ui::headless::RgbaImage::Pixel b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace nuvo_component::testing
