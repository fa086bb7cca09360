// The software renderer on targets and scenes that push at its edges: targets
// smaller than the scene or empty, primitives outside the target or far away,
// masks partly outside, paths far larger than the window, shadows spread to a
// negative size. Nothing may be written outside the target's pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "support/log_capture.h"
#include "ui/base/log.h"
#include "ui/gpu/render_fixture.h"
#include "ui/gpu/software_raster.h"
#include "ui/gpu/sprite_caches.h"
#include "ui/gpu/svg_rasterizer.h"

namespace ui {
namespace {

constexpr uint32_t kCanary = 0xdeadbeef;

class SoftwareRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        text = test::make_test_text_system();
        assets = std::make_shared<test::MapAssets>();
        assets->files["icons/dot.svg"] = test::kDotSvg;
        renderer = std::make_unique<gpu::SoftwareRenderer>(text, assets);
    }

    void paint_everything(Scene& s) { test::paint_everything(s, *text); }

    // Draws into a w × h target inside a larger canary-filled buffer; true when
    // nothing outside the target changed.
    bool draw_guarded(Scene& scene, uint32_t w, uint32_t h) {
        uint32_t stride_words = w + 7;
        std::vector<uint32_t> buf(size_t(stride_words) * (h + 2), kCanary);
        uint32_t* first = buf.data() + stride_words;  // a row of canaries above
        gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(first), w, h, size_t(stride_words) * 4};
        auto r = renderer->draw(scene, target);
        EXPECT_TRUE(r);
        for (size_t i = 0; i < buf.size(); ++i) {
            size_t row = i / stride_words, col = i % stride_words;
            bool inside = row >= 1 && row <= h && col < w;
            if (!inside && buf[i] != kCanary) return false;
        }
        return true;
    }

    std::shared_ptr<TextSystem> text;
    std::shared_ptr<test::MapAssets> assets;
    std::unique_ptr<gpu::SoftwareRenderer> renderer;
};

TEST_F(SoftwareRendererTest, NeverWritesOutsideTheTarget) {
    struct Case {
        const char* name;
        float scale;
        uint32_t w, h;
    };
    const Case cases[] = {
        {"target as large as the scene", 1, 100, 80},
        {"target smaller than the scene", 1, 37, 23},
        {"one pixel", 1, 1, 1},
        {"scaled, target smaller", 1.5f, 90, 100},
        {"target larger than the scene", 2, 260, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene({100, 80}, c.scale);
        paint_everything(scene);
        EXPECT_TRUE(draw_guarded(scene, c.w, c.h));
        // Twice: the second frame draws from the caches.
        EXPECT_TRUE(draw_guarded(scene, c.w, c.h));
    }
}

TEST_F(SoftwareRendererTest, MasksPartlyOutsideTheTargetClipToBoth) {
    Scene scene({100, 80}, 1);
    scene.push_content_mask({{60, -20}, {80, 50}});  // past the right and top edges
    scene.fill({{0, 0}, {100, 80}}, Rgba::hex(0xff0000ff), Corners::all(4));
    scene.pop_content_mask();
    std::vector<uint32_t> px(100 * 80);
    gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(px.data()), 100, 80, 400};
    ASSERT_TRUE(renderer->draw(scene, target));
    EXPECT_EQ(px[10 * 100 + 59], 0u);
    EXPECT_EQ(px[10 * 100 + 60], 0xffff0000u);
    EXPECT_EQ(px[29 * 100 + 99], 0xffff0000u);
    EXPECT_EQ(px[30 * 100 + 80], 0u);
}

TEST_F(SoftwareRendererTest, EmptyAndMalformedTargets) {
    Scene scene({100, 80}, 1);
    paint_everything(scene);
    EXPECT_TRUE(renderer->draw(scene, gpu::PixelBuffer{}));  // nothing to draw into
    std::vector<uint32_t> px(16);
    EXPECT_TRUE(renderer->draw(scene, gpu::PixelBuffer{reinterpret_cast<uint8_t*>(px.data()), 0, 4, 0}));
    // Rows shorter than the width, or not whole pixels, are refused.
    EXPECT_FALSE(renderer->draw(scene, gpu::PixelBuffer{reinterpret_cast<uint8_t*>(px.data()), 4, 4, 8}));
    EXPECT_FALSE(renderer->draw(scene, gpu::PixelBuffer{reinterpret_cast<uint8_t*>(px.data()), 2, 2, 9}));
}

TEST_F(SoftwareRendererTest, FarAwayAndDegenerateGeometryDrawsNothing) {
    Scene scene({100, 80}, 1);
    // Shadows spread inwards past their size reach the renderer with negative sizes.
    BoxShadow inward{.color = Rgba::black(), .offset = {0, 0}, .blur_radius = 10, .spread_radius = -30};
    scene.paint_shadows({{40, 30}, {20, 20}}, Corners::all(4), std::span(&inward, 1));
    BoxShadow sharp{.color = Rgba::black(), .offset = {0, 0}, .blur_radius = 0, .spread_radius = -30};
    scene.paint_shadows({{40, 30}, {20, 20}}, {}, std::span(&sharp, 1));
    scene.push_content_mask({{-1e9f, -1e9f}, {2e9f, 2e9f}});
    scene.fill({{-1e8f, 10}, {1e8f - 10, 10}}, Rgba::white());  // ends left of the target
    scene.pop_content_mask();
    auto tiny = PathBuilder().move_to({50, 50}).line_to({50.001f, 50}).stroke(0.001f);
    if (tiny) scene.paint_path(std::make_shared<Path>(*tiny), Rgba::white());
    std::vector<uint32_t> px(100 * 80, 0);
    gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(px.data()), 100, 80, 400};
    ASSERT_TRUE(renderer->draw(scene, target));
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 100; ++x) EXPECT_LT(px[y * 100 + x] >> 24, 64u) << x << "," << y;
}

TEST_F(SoftwareRendererTest, PathsOutgrowingTheirCacheStillDraw) {
    // Each square is rasterised on its own (a different sub-pixel offset); together
    // they pass the cache's budget several times within one frame.
    Scene scene({500, 500}, 1);
    for (int i = 0; i < 40; ++i) {
        float o = float(i) / 256;
        auto square = PathBuilder().polygon({{o, o}, {o + 490, o}, {o + 490, o + 490}, {o, o + 490}}).fill();
        ASSERT_TRUE(square);
        scene.paint_path(std::make_shared<Path>(*square), i == 39 ? Rgba::hex(0x00ff00ff) : Rgba::hex(0xff000010));
    }
    std::vector<uint32_t> px(500 * 500);
    gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(px.data()), 500, 500, 2000};
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(renderer->draw(scene, target));
        EXPECT_EQ(px[250 * 500 + 250], 0xff00ff00u);
        EXPECT_EQ(px[495 * 500 + 495], 0u);
    }
}

TEST_F(SoftwareRendererTest, FailuresAreLoggedOnceEach) {
    test_support::LogCapture log;
    assets->files["icons/broken.svg"] = "<svg";
    FontId id = text->resolve_font(Font{.family = "DejaVu Sans Mono"});
    Scene scene({40, 40}, 1);
    scene.paint_svg({{0, 0}, {8, 8}}, "icons/missing.svg", Rgba::white());
    scene.paint_svg({{10, 0}, {8, 8}}, "icons/missing.svg", Rgba::white(), 0.5f);
    scene.paint_svg({{20, 0}, {8, 8}}, "icons/broken.svg", Rgba::white());
    scene.paint_glyph({5, 30}, id, GlyphId{0xfffff}, 12, Rgba::white(), false);
    scene.paint_glyph({15, 30}, id, GlyphId{0xfffff}, 12, Rgba::white(), false);
    std::vector<uint32_t> px(40 * 40);
    gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(px.data()), 40, 40, 160};
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(renderer->draw(scene, target));
    int missing = 0, broken = 0, glyph = 0;
    const auto errors = log.messages(log::Level::Error);
    for (const auto& e : errors) {
        missing += e.starts_with("gpu: icon icons/missing.svg failed to draw: ");
        broken += e.starts_with("gpu: icon icons/broken.svg failed to draw: ");
        glyph += e.starts_with("gpu: a glyph failed to draw: ");
    }
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(broken, 1);
    EXPECT_LE(glyph, 1);  // a glyph id past the font's may also draw as nothing, without a failure
    EXPECT_EQ(errors.size(), size_t(missing + broken + glyph));
    EXPECT_EQ(px[20 * 40 + 20], 0u);
}

// Drawing the changes into pixels other than those drawn last draws everything.
TEST_F(SoftwareRendererTest, ChangesIntoAnotherTargetDrawEverything) {
    Scene scene({100, 80}, 1);
    scene.fill({{10, 10}, {8, 8}}, Rgba::white());
    std::vector<uint32_t> a(100 * 80), b(100 * 80);
    gpu::FrameMemory memory;
    ASSERT_TRUE(
        renderer->draw_changes(scene, {reinterpret_cast<uint8_t*>(a.data()), 100, 80, 400}, Rgba::black(), memory));
    auto other =
        renderer->draw_changes(scene, {reinterpret_cast<uint8_t*>(b.data()), 100, 80, 400}, Rgba::black(), memory);
    ASSERT_TRUE(other);
    EXPECT_EQ(*other, std::vector<gpu::PixelRect>{(gpu::PixelRect{0, 0, 100, 80})});
}

// A document moved by a quarter pixel each way: its first row and column take
// three quarters of their texels, its corner three quarters of that, its
// inside all; a translucent one over a fill blends as its colour does.
TEST_F(SoftwareRendererTest, DocumentsMovedByPartOfAPixelSampleBetweenTexels) {
    auto square = std::make_shared<const std::string>(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8" width="8" height="8">)"
        R"(<rect width="8" height="8"/></svg>)");
    Scene scene({40, 20}, 1);
    scene.fill({{20, 0}, {20, 20}}, Rgba::hex(0xff0000ff));
    const Transform quarter = Transform{}.translate({0.25f, 0.25f});
    scene.paint_svg_document({{4, 4}, {8, 8}}, "doc/square", square, Rgba::white(), quarter);
    scene.paint_svg_document({{24, 4}, {8, 8}}, "doc/square", square, Rgba{1, 1, 1, 0.5f}, quarter);
    std::vector<uint32_t> px(40 * 20);
    gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(px.data()), 40, 20, 160};
    ASSERT_TRUE(renderer->draw(scene, target));
    struct Case {
        uint32_t x, y, expected;
    };
    const Case cases[] = {
        {3, 4, 0},
        {4, 3, 0},
        {4, 4, 0x8f8f8f8fu},  // 255 × 0.75 × 0.75
        {8, 4, 0xbfbfbfbfu},
        {4, 8, 0xbfbfbfbfu},  // 255 × 0.75
        {8, 8, 0xffffffffu},
        {11, 11, 0xffffffffu},
        {8, 13, 0},
        {20, 8, 0xffff0000u},
        {28, 8, gpu::raster::over(0x80808080u, 0xffff0000u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pixel " << c.x << ", " << c.y);
        EXPECT_EQ(px[c.y * 40 + c.x], c.expected);
    }
}

// Two bars with a gap between them, moved by a quarter pixel over red: the
// gap keeps the red, each bar's inside is whole, the edges on either side of
// the gap take the part of a texel their samples reach.
TEST_F(SoftwareRendererTest, AMovedDocumentKeepsTheGapsBetweenItsShapes) {
    auto bars = std::make_shared<const std::string>(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8" width="8" height="8">)"
        R"(<rect width="3" height="8"/><rect x="5" width="2" height="8"/></svg>)");
    Scene scene({20, 16}, 1);
    scene.fill({{0, 0}, {20, 16}}, Rgba::hex(0xff0000ff));
    const Transform quarter = Transform{}.translate({0.25f, 0.25f});
    scene.paint_svg_document({{4, 4}, {8, 8}}, "doc/bars", bars, Rgba::white(), quarter);
    std::vector<uint32_t> px(20 * 16);
    gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(px.data()), 20, 16, 80};
    ASSERT_TRUE(renderer->draw(scene, target));
    const uint32_t red = 0xffff0000u;
    auto white = [&](uint32_t alpha) { return gpu::raster::over(alpha * 0x01010101u, red); };
    struct Case {
        uint32_t x, expected;
    };
    const Case cases[] = {
        {3, red},        {4, white(191)},  {5, white(255)}, {7, white(64)},  // the left bar
        {8, red},                                                            // the gap
        {9, white(191)}, {10, white(255)}, {11, white(64)}, {12, red},       // the right bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pixel " << c.x << ", 8");
        EXPECT_EQ(px[8 * 20 + c.x], c.expected);
    }
}

// Turned documents (two bars and a ring: rows with gaps, full runs and
// empty ones), opaque and translucent, at slight and steep angles: every
// pixel is what sampling its own spot in the mask linearly gives, to a step
// of rounding. A pixel filled whole or left out where its texels are partly
// covered would be off by a quarter or more.
TEST_F(SoftwareRendererTest, TurnedDocumentsDrawEachPixelAsItsSampleSays) {
    auto shapes = std::make_shared<const std::string>(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">)"
        R"(<rect x="1" y="2" width="6" height="20"/><rect x="10" y="2" width="3" height="20"/>)"
        R"(<circle cx="19" cy="12" r="4" fill="none" stroke="#000" stroke-width="2"/></svg>)");
    const Bounds at{{12, 10}, {24, 24}};
    auto mask = rasterize_svg(std::as_bytes(std::span(*shapes)), 24, 24);
    ASSERT_TRUE(mask) << mask.error().alternate();
    struct Case {
        float degrees;
        Rgba colour;
    };
    for (const Case& c : {Case{2, Rgba::white()}, Case{-3.5f, Rgba{1, 1, 1, 0.6f}}, Case{31, Rgba::white()},
                          Case{-80, Rgba{1, 1, 1, 0.6f}}}) {
        SCOPED_TRACE(::testing::Message() << c.degrees << " degrees, alpha " << c.colour.a);
        const Transform turn = Transform{}
                                   .translate({0.3f, 0.2f})
                                   .rotate(c.degrees * 3.14159265f / 180, {24, 22})
                                   .scale(1.3f, 1.3f, {24, 22});
        Scene scene({48, 44}, 1);
        scene.fill({{0, 0}, {48, 44}}, Rgba::hex(0xff0000ff));
        scene.paint_svg_document(at, "doc/turned", shapes, c.colour, turn);
        std::vector<uint32_t> px(48 * 44);
        gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(px.data()), 48, 44, 48 * 4};
        ASSERT_TRUE(renderer->draw(scene, target));
        // Each pixel's centre taken back through the transform, in doubles.
        const double det = double(turn.a) * turn.d - double(turn.b) * turn.c;
        auto texel = [&](int64_t x, int64_t y) -> double {
            if (x < 0 || y < 0 || x >= 24 || y >= 24) return 0;
            return mask->pixels[size_t(y) * 24 + size_t(x)];
        };
        int worst = 0, partial = 0;  // the largest difference in a channel; pixels at an edge
        for (int y = 0; y < 44; ++y) {
            for (int x = 0; x < 48; ++x) {
                const double dx = x + 0.5 - turn.tx, dy = y + 0.5 - turn.ty;
                const double lx = (turn.d * dx - turn.c * dy) / det - at.origin.x;
                const double ly = (-turn.b * dx + turn.a * dy) / det - at.origin.y;
                double cov = 0;
                if (lx >= 0 && lx < 24 && ly >= 0 && ly < 24) {
                    const double sx = lx - 0.5, sy = ly - 0.5, x0 = std::floor(sx), y0 = std::floor(sy);
                    const double fx = sx - x0, fy = sy - y0;
                    const auto tx = int64_t(x0), ty = int64_t(y0);
                    cov = (texel(tx, ty) * (1 - fx) + texel(tx + 1, ty) * fx) * (1 - fy) +
                          (texel(tx, ty + 1) * (1 - fx) + texel(tx + 1, ty + 1) * fx) * fy;
                }
                partial += cov > 8 && cov < 247;
                // White at coverage a over red: red stays whole, green and blue are a.
                const double a = cov / 255 * c.colour.a;
                const uint32_t got = px[size_t(y) * 48 + size_t(x)];
                const double expected[3] = {255, 255 * a, 255 * a};
                const int channels[3] = {int((got >> 16) & 0xff), int((got >> 8) & 0xff), int(got & 0xff)};
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, int(std::lround(std::fabs(channels[k] - expected[k]))));
                if (worst > 3) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << got << std::dec << ", coverage "
                                  << cov;
                    return;
                }
            }
        }
        EXPECT_GT(partial, 20) << "the shapes' edges were drawn";
    }
}

TEST_F(SoftwareRendererTest, ClearsToThePremultipliedColourInBgraOrder) {
    Scene scene({4, 4}, 1);
    std::vector<uint32_t> px(16);
    gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(px.data()), 4, 4, 16};
    ASSERT_TRUE(renderer->draw(scene, target, Rgba{1, 0.5f, 0, 0.5f}));
    const uint8_t* b = reinterpret_cast<const uint8_t*>(px.data());
    EXPECT_EQ(b[0], 0);    // blue
    EXPECT_EQ(b[1], 64);   // green: 0.5 × 0.5
    EXPECT_EQ(b[2], 128);  // red
    EXPECT_EQ(b[3], 128);  // alpha

    // An opaque window-filling first quad becomes the clear colour: the same picture.
    scene.fill({{-1, -1}, {6, 6}}, Rgba::hex(0x102030ff));
    scene.fill({{1, 1}, {2, 2}}, Rgba::hex(0xffffff80));
    ASSERT_TRUE(renderer->draw(scene, target, Rgba::white()));
    EXPECT_EQ(px[0], 0xff102030u);
    EXPECT_EQ(px[5], gpu::raster::over(0x80808080u, 0xff102030u));
}

TEST(SoftwareRaster, BlendingIsExactlyRoundedAndNeverOverflows) {
    using namespace gpu::raster;
    EXPECT_EQ(mul8(0xffffffffu, 128), 0x80808080u);
    EXPECT_EQ(mul8(0x80402010u, 255), 0x80402010u);
    EXPECT_EQ(mul8(0x80402010u, 0), 0u);
    // Over an opaque white, every premultiplied source keeps channels within a byte.
    for (uint32_t a = 0; a < 256; a += 5)
        for (uint32_t c = 0; c <= a; c += 7) {
            uint32_t src = (a << 24) | (c << 16) | (c << 8) | c;
            uint32_t out = over(src, 0xffffffffu);
            EXPECT_EQ(out >> 24, 255u);
            uint32_t expected = c + (255 * (255 - a) + 127) / 255;
            EXPECT_EQ((out >> 16) & 0xff, expected) << a << " " << c;
        }
    EXPECT_EQ(pack(2, -1, 0.5f, 0.25f) >> 24, 64u);  // clamped, colour at most alpha
    EXPECT_EQ((pack(2, -1, 0.5f, 0.25f) >> 16) & 0xff, 64u);
    // An image's straight bytes, premultiplied with rounding to nearest, then packed.
    const Image image(2, 1, {255, 128, 0, 128, 10, 20, 30, 0});
    const std::vector<uint8_t> premultiplied = gpu::premultiplied_rgba(image);
    EXPECT_EQ(premultiplied, (std::vector<uint8_t>{128, 64, 0, 128, 0, 0, 0, 0}));
    EXPECT_EQ(from_premultiplied_bytes(premultiplied.data()), 0x80804000u);
    EXPECT_TRUE(gpu::premultiplied_rgba(Image(0, 3, {})).empty());
    EXPECT_EQ(lerp(0x00000000u, 0xffffffffu, 256), 0xffffffffu);
    EXPECT_EQ(lerp(0x00000000u, 0xffffffffu, 0), 0u);
}

}  // namespace
}  // namespace ui
