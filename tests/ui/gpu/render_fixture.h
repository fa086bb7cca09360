/*
 * Fills a headless::RgbaImage from a Scene in the same byte order for both renderers, so a test
 * compares pixels without caring which one ran. SetUp sets either context and renderer or software
 * alone, and render and render_changes choose by whether renderer is set. render draws a whole
 * frame, while render_changes builds on the pixels already in its target, so the FrameMemory
 * passed in has to stay in step with that target. MapAssets and the helpers that build a text
 * system and scenes supply what both renderers draw.
 */
#pragma once
// Renders scenes into memory and reads the pixels back, through either
// renderer: OpenGL offscreen (EGL surfaceless) or the software renderer. Tests
// written against RenderTest run once per renderer; the OpenGL run skips with a
// message where the machine has no surfaceless EGL.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ui/backend/headless/egl_context.h"
#include "ui/base/asset_source.h"
#include "ui/gpu/path.h"
#include "ui/gpu/renderer.h"
#include "ui/gpu/scene.h"
#include "ui/gpu/software_renderer.h"
#include "ui/text/font_files.h"
#include "ui/text/text_system.h"

namespace ui::test {

class MapAssets : public AssetSource {
public:
    std::map<std::string, std::string> files;
    Result<std::optional<AssetBytes>> load(std::string_view path) const override {
        auto it = files.find(std::string(path));
        // A path that isn't in the map is a success holding an empty optional, not an error.
        if (it == files.end()) return std::optional<AssetBytes>();
        return std::optional<AssetBytes>(AssetBytes::owned(std::string_view(it->second)));
    }
    Result<std::vector<std::string>> list(std::string_view prefix) const override {
        std::vector<std::string> out;
        // The prefix is matched as plain text, not by folder: "icons/do" finds "icons/dot.svg". An
        // empty prefix lists every path, in the map's sorted order.
        for (const auto& [k, v] : files)
            if (k.starts_with(prefix)) out.push_back(k);
        return out;
    }
};

enum class Backend { OpenGl, Software };

// GoogleTest puts this in the test's name, so the values must be unique and made of letters,
// digits or underscores.
inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::OpenGl ? "OpenGl" : "Software";
}

// The frame size a scene asks for, in device pixels.
inline uint32_t device_width(const Scene& scene) {
    // Adding 0.5 before the cut rounds to the nearest pixel: a width of 33 at scale 1.5 is 49.5
    // and gives 50, not 49.
    return uint32_t(scene.viewport().width * scene.scale_factor() + 0.5f);
}
inline uint32_t device_height(const Scene& scene) {
    return uint32_t(scene.viewport().height * scene.scale_factor() + 0.5f);
}

// The software renderer's BGRA words as RGBA bytes, the order read_pixels gives.
inline headless::RgbaImage to_rgba(const std::vector<uint32_t>& bgra, uint32_t w, uint32_t h) {
    headless::RgbaImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        // Shifting the word's value gives red, green, blue, then alpha: 0xff336699 becomes the
        // bytes 33 66 99 ff.
        uint32_t p = bgra[i];
        img.pixels[i * 4 + 0] = uint8_t(p >> 16);
        img.pixels[i * 4 + 1] = uint8_t(p >> 8);
        img.pixels[i * 4 + 2] = uint8_t(p);
        img.pixels[i * 4 + 3] = uint8_t(p >> 24);
    }
    return img;
}

inline headless::RgbaImage render_software(gpu::SoftwareRenderer& renderer, Scene& scene) {
    uint32_t w = device_width(scene), h = device_height(scene);
    std::vector<uint32_t> pixels(size_t(w) * h);
    gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(pixels.data()), w, h, size_t(w) * 4};
    auto r = renderer.draw(scene, target);
    // ASSERT macros return without a value and can't be used here, so a failed draw is recorded
    // and the buffer is returned as it stands.
    EXPECT_TRUE(r) << r.error().alternate();
    return to_rgba(pixels, w, h);
}

inline headless::RgbaImage render_gl(headless::EglContext& context, gpu::Renderer& renderer, Scene& scene) {
    uint32_t w = device_width(scene), h = device_height(scene);
    context.make_current();
    context.bind_target(w, h);
    auto r = renderer.draw(scene, w, h);
    EXPECT_TRUE(r) << r.error().alternate();
    return context.read_pixels();
}

inline std::shared_ptr<TextSystem> make_test_text_system() {
    auto text = std::make_shared<TextSystem>();
    // A font file that can't be read is passed over without a failure, and the text system comes
    // back without it.
    if (auto mono = read_font(kDejaVuMono)) {
        std::vector<AssetBytes> blobs{*mono};
        EXPECT_TRUE(text->add_fonts(blobs));
    }
    return text;
}

// An icon for scenes that paint "icons/dot.svg".
inline constexpr const char* kDotSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><circle cx="4" cy="4" r="4"/></svg>)";

// Every kind of primitive, most of them reaching past a 100 × 80 scene's
// edges; the assets hold kDotSvg as "icons/dot.svg".
inline void paint_everything(Scene& s, TextSystem& text) {
    s.fill({{-20, -20}, {200, 40}}, Rgba::hex(0x336699ff));
    s.paint_quad(Quad{.bounds = {{80, 60}, {60, 60}},
                      .background = Rgba::hex(0xff000080),
                      .border_color = Rgba::white(),
                      .border_widths = Edges::all(3),
                      .corner_radii = Corners::all(20)});
    BoxShadow sh{.color = Rgba::black(), .offset = {5, 5}, .blur_radius = 12};
    s.paint_shadows({{70, 50}, {50, 50}}, Corners::all(8), std::span(&sh, 1));
    s.paint_underline({-10, 75}, 300, 2, Rgba::white(), true);
    s.paint_underline({-10, 78}, 300, 2, Rgba::white(), false);
    FontId id = text.resolve_font(Font{.family = "DejaVu Sans Mono"});
    if (auto g = text.glyph_for_char(id, U'W')) {
        s.paint_glyph({95, 78}, id, *g, 20, Rgba::white(), false);
        s.paint_glyph({-5, 10}, id, *g, 20, Rgba::white(), false);
    }
    s.paint_svg({{90, 70}, {30, 30}}, "icons/dot.svg", Rgba::white(), 0.7f, 2);
    s.paint_svg({{-10, -10}, {30, 30}}, "icons/dot.svg", Rgba::white());
    std::vector<uint8_t> px(4 * 4 * 4, 200);
    // New Image and Path objects are made on each call, so two scenes painted here look alike but
    // needn't hold equal primitives.
    auto img = std::make_shared<Image>(4, 4, px);
    s.paint_image({{85, 65}, {40, 40}}, img, Corners::all(6), 0.7f, true);
    s.paint_image({{-30, -30}, {50, 50}}, img);
    // The long edge is the line y = x, so it crosses the scene though the corners lie a million
    // pixels out: (50, 20) is inside and (20, 50) isn't.
    auto big = PathBuilder().polygon({{-1e6f, -1e6f}, {1e6f, -1e6f}, {1e6f, 1e6f}}).fill();
    if (big) s.paint_path(std::make_shared<Path>(*big), Rgba::hex(0x00ff0040));
    auto edge = PathBuilder().move_to({90, 40}).line_to({300, 90}).stroke(4);
    if (edge) s.paint_path(std::make_shared<Path>(*edge), Rgba::white());
}

class RenderTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::OpenGl) {
            auto ctx = headless::EglContext::create();
            // The macro returns from here with the pointers still null, so a derived SetUp has to
            // check IsSkipped before it uses them.
            if (!ctx) GTEST_SKIP() << "no surfaceless EGL here: " << ctx.error().alternate();
            context = std::move(*ctx);
        }
        text = make_test_text_system();
        assets = std::make_shared<MapAssets>();
        if (GetParam() == Backend::OpenGl) {
            auto r = gpu::Renderer::create(text, assets, &headless::EglContext::proc_address);
            ASSERT_TRUE(r) << r.error().alternate();
            renderer = std::move(*r);
        } else {
            software = std::make_unique<gpu::SoftwareRenderer>(text, assets);
        }
    }

    headless::RgbaImage render(Scene& scene) {
        if (renderer) return render_gl(*context, *renderer, scene);
        return render_software(*software, scene);
    }

    // Draws only what changed since the last frame drawn with `memory` into
    // the one kept target (the software renderer's pixels, OpenGL's
    // framebuffer); the pixels after it, and the regions it drew.
    std::pair<headless::RgbaImage, std::vector<gpu::PixelRect>> render_changes(Scene& scene, Rgba clear,
                                                                               gpu::FrameMemory& memory) {
        const uint32_t w = device_width(scene), h = device_height(scene);
        Result<std::vector<gpu::PixelRect>> drawn;
        headless::RgbaImage image;
        if (renderer) {
            context->make_current();
            // Binding again at the same size has to keep the pixels of the last call, as
            // draw_changes may fill in just a part of them.
            context->bind_target(w, h);
            drawn = renderer->draw_changes(scene, w, h, clear, memory);
            image = context->read_pixels();
        } else {
            // At an unchanged size resize leaves the old pixels alone, which the partial draw
            // builds on. At another width the rows fall in other places, so the whole must be
            // drawn.
            kept.resize(size_t(w) * h);
            drawn = software->draw_changes(scene, {reinterpret_cast<uint8_t*>(kept.data()), w, h, size_t(w) * 4}, clear,
                                           memory);
            image = to_rgba(kept, w, h);
        }
        EXPECT_TRUE(drawn) << drawn.error().alternate();
        // After a failure the list is empty, as it is for an unchanged frame; the expectation
        // above is what tells them apart.
        return {std::move(image), drawn ? std::move(*drawn) : std::vector<gpu::PixelRect>{}};
    }

    const gpu::FrameStats& last_frame() const { return renderer ? renderer->last_frame() : software->last_frame(); }

    // Members are destroyed in reverse order, so renderer must stay declared after context to go
    // while its context still exists.
    std::unique_ptr<headless::EglContext> context;
    std::shared_ptr<TextSystem> text;
    std::shared_ptr<MapAssets> assets;
    std::unique_ptr<gpu::Renderer> renderer;
    std::unique_ptr<gpu::SoftwareRenderer> software;
    std::vector<uint32_t> kept;  // the software renderer's kept target
};

// Gives each test a run per renderer, such as
// Renderers/FrameChanges.LeaveWhatAWholeDrawLeaves/OpenGl. The names it uses start at test::, so
// it belongs inside namespace ui.
#define NUVO_RENDER_TEST_SUITE(suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Renderers, suite, ::testing::Values(test::Backend::OpenGl, test::Backend::Software), \
                             test::backend_name)

using Px = headless::RgbaImage::Pixel;

}  // namespace ui::test
