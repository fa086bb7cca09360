// The software renderer against the OpenGL one: the same scenes, every kind of
// primitive, compared pixel by pixel. Both snap alike and share their coverage
// formulas, so pictures may differ by rounding only.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ui/gpu/picture_scene.h"
#include "ui/gpu/render_fixture.h"
#include "ui/gpu/text_paint.h"

namespace ui {
namespace {

using test::MapAssets;

// Largest difference of any channel allowed between the two pictures.
constexpr int kTolerance = 3;

// What compare() finds. max_diff covers every pixel, even those within tolerance; over alone
// decides the test; first describes at most five offending pixels.
struct Comparison {
    int max_diff = 0;
    size_t over = 0;  // pixels with a channel differing by more than kTolerance
    std::string first;
};

// Loops over a's size and reads b at the same coordinates, so the caller must check beforehand
// that the sizes match. The measure is the worst single channel, not a sum: a pixel off by 3 in
// all four channels counts as 3 and passes.
Comparison compare(const headless::RgbaImage& a, const headless::RgbaImage& b) {
    Comparison c;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            test::Px p = a.at(x, y), q = b.at(x, y);
            int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            c.max_diff = std::max(c.max_diff, d);
            // Comes after max_diff is updated, so small differences within tolerance are still
            // reported.
            if (d <= kTolerance) continue;
            // The count goes up for each offending pixel, but only the first five are described,
            // which keeps the message short when a whole picture is wrong.
            if (++c.over <= 5) {
                char buf[160];
                std::snprintf(buf, sizeof buf, " (%u,%u) gl %d %d %d %d sw %d %d %d %d;", x, y, p.r, p.g, p.b, p.a, q.r,
                              q.g, q.b, q.a);
                c.first += buf;
            }
        }
    return c;
}

// A path that could not be built becomes a null pointer and its error is dropped.
std::shared_ptr<Path> path_of(Result<Path> p) { return p ? std::make_shared<Path>(*p) : nullptr; }

// Red rises to the right and green downwards, so a flipped or shifted image shows up. The bytes
// are straight, not premultiplied: the bottom left texel has green 255 at alpha 128. The std::max
// calls keep an image one texel wide or high from dividing by zero.
std::shared_ptr<Image> gradient_image(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / std::max(1u, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1u, h - 1));
            // Neighbouring texels alternate between 40 and 200, so sampling even slightly off the
            // right spot gives a clearly different blue.
            p[2] = uint8_t((x + y) % 2 ? 200 : 40);
            // Runs from 128 at the left to 255 at the right; 16 texels wide, column 1 gets 128 +
            // 127 / 15 = 136.
            p[3] = uint8_t(128 + (x * 127) / std::max(1u, w - 1));
        }
    return std::make_shared<Image>(w, h, px);
}

// One scene, given in unscaled units; the test runs it at several scales.
struct ParityCase {
    const char* name;
    Size size;
    // Paints the scene; returns false to skip the case (a font missing here).
    std::function<bool(Scene&, TextSystem&, MapAssets&)> paint;
};

// Built on the first call and kept, so references to it stay valid. A case's position is its test
// parameter and goes into the names of its PNG files; inserting one in the middle renumbers the
// pictures after it.
const std::vector<ParityCase>& cases() {
    static const std::vector<ParityCase> all = {
        {"quads",
         {120, 90},
         [](Scene& s, TextSystem&, MapAssets&) {
             s.fill({{0, 0}, {120, 90}}, Rgba::hex(0x202030ff));
             s.fill({{4.3f, 4.6f}, {30.2f, 20.1f}}, Rgba::hex(0xff000080));
             // Each corner has its own radius, one of them zero, so corners taken in the wrong
             // order show.
             s.fill({{40, 4}, {36, 30}}, Rgba::hex(0x30c060ff),
                    Corners{.top_left = 3, .top_right = 9.5f, .bottom_right = 15, .bottom_left = 0});
             s.paint_quad(Quad{.bounds = {{80, 4}, {36, 30}},
                               .background = Rgba::hex(0x3050d0c0),
                               .border_color = Rgba::hex(0xffd000ff),
                               .border_widths = {1, 2, 5, 3},
                               .corner_radii = Corners::all(8)});
             // A radius of 20 on a 40 × 40 quad makes a circle, and the transparent background
             // leaves only its thin ring.
             s.paint_quad(Quad{.bounds = {{4, 40}, {40, 40}},
                               .background = Rgba::transparent(),
                               .border_color = Rgba::hex(0xe0e0e0a0),
                               .border_widths = Edges::all(1.4f),
                               .corner_radii = Corners::all(20)});
             s.paint_quad(Quad{.bounds = {{50, 40}, {30, 40}},
                               .background = Rgba::hex(0x804020ff),
                               .border_color = Rgba::hex(0x20ffffff),
                               .border_widths = {4, 0, 0, 6}});
             s.push_content_mask({{86.5f, 45}, {20, 22}});  // cuts through the rounded corner
             // The top left curve lies within x 84 to 96 and y 40 to 52, while the mask starts at
             // 86.5, 45: straight clip edges and the curve meet in the same few pixels.
             s.fill({{84, 40}, {34, 40}}, Rgba::hex(0xc0c0ffff), Corners::all(12));
             s.pop_content_mask();
             return true;
         }},
        {"shadows",
         {140, 100},
         [](Scene& s, TextSystem&, MapAssets&) {
             s.fill({{0, 0}, {140, 100}}, Rgba::hex(0xf0f0f0ff));
             BoxShadow sharp{.color = Rgba::hex(0x00000080), .offset = {2, 2}};
             s.paint_shadows({{10, 10}, {30, 20}}, Corners::all(5), std::span(&sharp, 1));
             BoxShadow soft[] = {
                 {.color = Rgba::hex(0x000000a0), .offset = {0, 4}, .blur_radius = 8},
                 {.color = Rgba::hex(0x2040ff60), .offset = {3, -2}, .blur_radius = 3, .spread_radius = 2}};
             s.paint_shadows({{60, 20}, {50, 40}},
                             Corners{.top_left = 12, .top_right = 0, .bottom_right = 6, .bottom_left = 20}, soft);
             BoxShadow wide{.color = Rgba::hex(0x000000ff), .offset = {0, 0}, .blur_radius = 20};
             s.paint_shadows({{15, 60}, {30, 25}}, {}, std::span(&wide, 1));
             return true;
         }},
        {"underlines",
         {120, 40},
         [](Scene& s, TextSystem&, MapAssets&) {
             // Both values of the last argument are drawn at two thicknesses, some with fractional
             // positions: 1 and 2.4 with false, 1 and 2 with true.
             s.paint_underline({3.3f, 4}, 100, 1, Rgba::hex(0xff0000ff), false);
             s.paint_underline({3, 9.6f}, 90.4f, 2.4f, Rgba::hex(0x00ff0080), false);
             s.paint_underline({5, 20}, 110, 1, Rgba::hex(0x4080ffff), true);
             s.paint_underline({5.5f, 31}, 100, 2, Rgba::hex(0xffa000c0), true);
             return true;
         }},
        {"glyphs at quarter-pixel pens",
         {160, 60},
         [](Scene& s, TextSystem& text, MapAssets&) {
             s.fill({{0, 0}, {160, 60}}, Rgba::hex(0x101018ff));
             FontId id = text.resolve_font(Font{.family = "DejaVu Sans Mono"});
             const char32_t chars[] = U"Hamburgefonts@{}";
             // The step of 9.27 moves the pen through the quarter-pixel positions: at scale 1 it
             // stands at 2, 11.27, 20.54, 29.81 and 39.08, close to 0, ¼, ½, ¾ and 0 again.
             float x = 2;
             for (int i = 0; chars[i]; ++i) {
                 auto g = text.glyph_for_char(id, chars[i]);
                 // Some glyphs may already be in the scene here; that does no harm, as the test
                 // skips before rendering it.
                 if (!g) return false;
                 s.paint_glyph({x, 20}, id, *g, 13, Rgba::hex(0xd8dae6ff), false);
                 s.paint_glyph({x, 45.3f}, id, *g, 17, Rgba::hex(0xf7768e90), false);
                 x += 9.27f;
             }
             return true;
         }},
        {"colour emoji",
         {60, 40},
         [](Scene& s, TextSystem& text, MapAssets&) {
             std::string e = "😀😎";
             TextRun r{.len = e.size(), .font = Font{.family = "DejaVu Sans Mono"}, .color = Rgba::white()};
             ShapedLine line = text.shape_line(e, 16, std::span(&r, 1));
             // Looks at the font that shaping really chose, which need not be the one asked for.
             // Testing for empty runs first keeps runs[0] valid.
             if (line.layout().runs.empty() || !text.is_emoji(line.layout().runs[0].font_id)) return false;
             s.fill({{0, 0}, {60, 40}}, Rgba::hex(0x334455ff));
             (void)ui::paint_text(s, line, {2.4f, 4}, 20);
             s.push_opacity(0.5f);
             (void)ui::paint_text(s, line, {20, 20}, 20);
             s.pop_opacity();
             return true;
         }},
        {"icons turned and scaled",
         {140, 50},
         [](Scene& s, TextSystem&, MapAssets& assets) {
             assets.files["icons/check.svg"] = test::kCheckSvg;
             // The circle sits off the centre, so a turn the wrong way gives a different picture,
             // which the bar alone would not always show.
             assets.files["icons/bar.svg"] =
                 R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
                 R"(<rect x="1" y="5" width="14" height="6" fill="#000"/><circle cx="8" cy="3" r="2"/></svg>)";
             s.fill({{0, 0}, {140, 50}}, Rgba::hex(0x1e1f29ff));
             s.paint_svg({{4.3f, 4.2f}, {20, 20}}, "icons/check.svg", Rgba::hex(0x9ece6aff));
             // The fifth argument turns the icon, in radians; the sixth scales it.
             s.paint_svg({{30, 4}, {24, 24}}, "icons/bar.svg", Rgba::hex(0xff8080ff), 0.5f);
             s.paint_svg({{60, 4}, {24, 24}}, "icons/check.svg", Rgba::hex(0x80c0ffc0), 0, 1.5f);
             s.paint_svg({{92, 4}, {24, 24}}, "icons/bar.svg", Rgba::white(), float(M_PI / 2), 0.5f);
             s.paint_svg({{4, 28}, {16, 16}}, "icons/bar.svg", Rgba::white(), -1.2f, 1.25f);
             return true;
         }},
        {"images",
         {140, 60},
         [](Scene& s, TextSystem&, MapAssets&) {
             auto img = gradient_image(16, 12);
             s.fill({{0, 0}, {140, 60}}, Rgba::hex(0x404040ff));
             // Drawn at its own size, one texel to a pixel at scale 1; the calls below stretch or
             // shrink it.
             s.paint_image({{2, 2}, {16, 12}}, img);
             s.paint_image({{22, 2}, {40, 30}}, img, Corners::all(8), 0.8f);
             s.paint_image({{66, 2}, {9, 7}}, img, {}, 1, true);
             s.paint_image({{80, 2}, {50, 50}}, img, Corners{.top_left = 25, .bottom_right = 10}, 0.6f, true);
             s.paint_image({{2, 36}, {33.5f, 21.3f}}, img, {}, 0.35f);
             return true;
         }},
        {"paths",
         {120, 80},
         [](Scene& s, TextSystem&, MapAssets&) {
             s.fill({{0, 0}, {120, 80}}, Rgba::hex(0xffffffff));
             s.paint_path(path_of(PathBuilder().polygon({{3.3f, 3}, {50, 10.5f}, {20, 40}}).fill()),
                          Rgba::hex(0x2050e0c0));
             // The control point lies above the picture, but the curve itself stays inside: its
             // top, a third of the way along, is at y = 3.3.
             s.paint_path(path_of(PathBuilder().move_to({60, 10}).quad_to({90, -10}, {110, 30}).stroke(2.5f)),
                          Rgba::hex(0xe02050ff));
             // Nearly level where it crosses the picture: y falls from 68 at x = 0 to about 67.5
             // at x = 120, so edge coverage changes very slowly along it.
             s.paint_path(path_of(PathBuilder().move_to({-500, 70}).line_to({2000, 60}).stroke(3)),
                          Rgba::hex(0x10a010ff));  // larger than a cached mask: drawn clipped
             return true;
         }},
        {"layers and opacity groups",
         {100, 60},
         [](Scene& s, TextSystem& text, MapAssets&) {
             s.fill({{0, 0}, {100, 60}}, Rgba::hex(0x000000ff));
             s.push_layer();
             s.fill({{10, 10}, {40, 40}}, Rgba::hex(0x00ff00ff), Corners::all(6));
             s.pop_layer();
             s.fill({{30, 20}, {60, 30}}, Rgba::hex(0xff0000ff));  // below the layer despite painting later
             s.push_opacity(0.5f);
             s.fill({{60, 5}, {35, 20}}, Rgba::hex(0x2080ffff));
             s.push_opacity(0.5f);
             s.paint_underline({60, 30}, 35, 2, Rgba::white(), false);
             FontId id = text.resolve_font(Font{.family = "DejaVu Sans Mono"});
             // A missing glyph is left out without skipping the case, since the layers and groups
             // can be compared without it.
             if (auto g = text.glyph_for_char(id, U'W')) s.paint_glyph({62, 50}, id, *g, 14, Rgba::white(), false);
             s.pop_opacity();
             s.pop_opacity();
             return true;
         }},
        {"terminal and card",
         {420, 220},
         [](Scene& s, TextSystem& text, MapAssets& assets) {
             test::paint_terminal_and_card(s, text, assets);
             return true;
         }},
    };
    return all;
}

// Parameters are an index into cases() and a scale. Both renderers share one text system and one
// set of assets, and all of it is made anew for each test.
class SoftwareParity : public ::testing::TestWithParam<std::tuple<size_t, float>> {
protected:
    void SetUp() override {
        auto ctx = headless::EglContext::create();
        // Skipping here, or failing the assertion below, keeps the test body from running, so it
        // never meets a null renderer.
        if (!ctx) GTEST_SKIP() << "no surfaceless EGL here: " << ctx.error().alternate();
        context = std::move(*ctx);
        text = test::make_test_text_system();
        assets = std::make_shared<MapAssets>();
        auto r = gpu::Renderer::create(text, assets, &headless::EglContext::proc_address);
        ASSERT_TRUE(r) << r.error().alternate();
        gl = std::move(*r);
        software = std::make_unique<gpu::SoftwareRenderer>(text, assets);
    }

    // Declared before gl, so it is destroyed after it: the renderer goes while its context still
    // exists.
    std::unique_ptr<headless::EglContext> context;
    std::shared_ptr<TextSystem> text;
    std::shared_ptr<MapAssets> assets;
    std::unique_ptr<gpu::Renderer> gl;
    std::unique_ptr<gpu::SoftwareRenderer> software;
};

// Both renderers draw the same Scene object, so a difference comes from the drawing and not from
// how the scene was built.
TEST_P(SoftwareParity, MatchesOpenGl) {
    const ParityCase& c = cases()[std::get<0>(GetParam())];
    float scale = std::get<1>(GetParam());
    Scene scene(c.size, scale);
    if (!c.paint(scene, *text, *assets)) GTEST_SKIP() << "needs a font this machine lacks";
    auto expected = test::render_gl(*context, *gl, scene);
    auto actual = test::render_software(*software, scene);
    // Must hold before compare(), which trusts the first picture's size for both.
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    // Written before the check, so a failing run leaves its pictures too. Write errors are
    // ignored; case 0 at 1.5x gives parity_0_15_gl.png and parity_0_15_sw.png.
    if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
        std::string base = std::string(dir) + "/parity_" + std::to_string(std::get<0>(GetParam())) + "_" +
                           std::to_string(int(scale * 10));
        (void)expected.write_png(base + "_gl.png");
        (void)actual.write_png(base + "_sw.png");
    }
    Comparison cmp = compare(expected, actual);
    RecordProperty("max_diff", cmp.max_diff);
    std::printf("parity %s at %.1fx: max difference %d, %zu pixels over %d\n", c.name, double(scale), cmp.max_diff,
                cmp.over, kTolerance);
    EXPECT_EQ(cmp.over, 0u) << c.name << ": " << cmp.over << " pixels differ by more than " << kTolerance
                            << "; first:" << cmp.first;
}

// Runs each case at each of the three scales.
INSTANTIATE_TEST_SUITE_P(Scenes, SoftwareParity,
                         ::testing::Combine(::testing::Range(size_t(0), cases().size()),
                                            ::testing::Values(1.0f, 1.5f, 2.0f)),
                         [](const auto& info) {
                             std::string n = cases()[std::get<0>(info.param)].name;
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique: two cases whose names differ only in punctuation would
                             // clash.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             // Ten times the scale avoids a decimal point: "colour emoji" at 1.5
                             // becomes colour_emoji_x15.
                             return n + "_x" + std::to_string(int(std::get<1>(info.param) * 10));
                         });

}  // namespace
}  // namespace ui
