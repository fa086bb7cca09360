#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ui/gpu/render_fixture.h"
#include "ui/gpu/text_paint.h"

namespace ui {
namespace {

using test::Px;
using QuadTest = test::RenderTest;
NUVO_RENDER_TEST_SUITE(QuadTest);

constexpr Rgba kRed = Rgba::hex(0xff0000ff);
constexpr Rgba kBlue = Rgba::hex(0x0000ffff);
constexpr Px kClear{0, 0, 0, 0};
constexpr Px kRedPx{255, 0, 0, 255};
constexpr Px kBluePx{0, 0, 255, 255};

TEST_P(QuadTest, FillsExactlyItsDevicePixels) {
    struct Case {
        const char* name;
        float scale;
        Bounds bounds;
        uint32_t x0, x1;  // covered device columns [x0, x1) on row y
        uint32_t y;
    };
    const Case cases[] = {
        {"scale 1", 1, {{10, 10}, {20, 20}}, 10, 30, 15},
        {"scale 2", 2, {{10, 10}, {5, 5}}, 20, 30, 25},
        {"scale 1.5 rounds edges", 1.5f, {{10.2f, 10}, {10, 10}}, 15, 30, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene({40, 40}, c.scale);
        scene.fill(c.bounds, kRed);
        auto img = render(scene);
        EXPECT_EQ(img.at(c.x0 - 1, c.y), kClear);
        EXPECT_EQ(img.at(c.x0, c.y), kRedPx);
        EXPECT_EQ(img.at(c.x1 - 1, c.y), kRedPx);
        EXPECT_EQ(img.at(c.x1, c.y), kClear);
    }
}

TEST_P(QuadTest, BordersPerSideOverTheBackground) {
    Scene scene({50, 50}, 1);
    scene.paint_quad(Quad{.bounds = {{5, 5}, {40, 40}},
                          .background = kBlue,
                          .border_color = kRed,
                          .border_widths = {.top = 0, .right = 2, .bottom = 6, .left = 4}});
    auto img = render(scene);
    EXPECT_EQ(img.at(5, 20), kRedPx);  // left border, 4 wide
    EXPECT_EQ(img.at(8, 20), kRedPx);
    EXPECT_EQ(img.at(9, 20), kBluePx);
    EXPECT_EQ(img.at(25, 5), kBluePx);  // no top border
    EXPECT_EQ(img.at(43, 20), kRedPx);  // right border, 2 wide
    EXPECT_EQ(img.at(42, 20), kBluePx);
    EXPECT_EQ(img.at(25, 39), kRedPx);  // bottom border, 6 wide
    EXPECT_EQ(img.at(25, 38), kBluePx);

    Scene outline({50, 50}, 1);
    outline.outline({{5, 5}, {40, 40}}, kRed, 1);
    auto o = render(outline);
    EXPECT_EQ(o.at(5, 25), kRedPx);
    EXPECT_EQ(o.at(6, 25), kClear);  // a transparent fill shows through
}

TEST_P(QuadTest, CornerRadiiRoundEachCornerOnItsOwn) {
    Scene scene({40, 40}, 1);
    scene.fill({{0, 0}, {40, 40}}, kRed, Corners{.top_left = 12, .top_right = 0, .bottom_right = 20, .bottom_left = 0});
    auto img = render(scene);
    EXPECT_EQ(img.at(0, 0).a, 0);      // cut corner
    EXPECT_EQ(img.at(39, 0), kRedPx);  // square corner
    EXPECT_EQ(img.at(0, 39), kRedPx);
    EXPECT_EQ(img.at(38, 38).a, 0);
    EXPECT_EQ(img.at(20, 20), kRedPx);
    EXPECT_EQ(img.at(4, 12), kRedPx);  // past the curve
    // The curve is anti-aliased: some pixel on the arc is partly covered.
    bool partial = false;
    for (uint32_t i = 0; i < 8; ++i) {
        uint8_t a = img.at(i, i).a;
        partial |= a > 0 && a < 255;
    }
    EXPECT_TRUE(partial);
}

TEST_P(QuadTest, ContentMasksClipAndLayersDrawAbove) {
    Scene scene({40, 40}, 1);
    scene.push_content_mask({{0, 0}, {20, 40}});
    scene.fill({{10, 0}, {20, 10}}, kRed);
    scene.pop_content_mask();
    EXPECT_EQ(scene.content_mask().bounds, (Bounds{{0, 0}, {40, 40}}));
    scene.push_content_mask({{100, 100}, {10, 10}});
    scene.fill({{0, 0}, {40, 40}}, kRed);  // entirely clipped: dropped at once
    scene.pop_content_mask();
    EXPECT_EQ(scene.size(), 1u);

    scene.push_layer();
    scene.fill({{0, 20}, {20, 20}}, kBlue);
    scene.pop_layer();
    scene.fill({{0, 20}, {40, 20}}, kRed);  // painted later, but in the lower layer
    auto img = render(scene);
    EXPECT_EQ(img.at(15, 5), kRedPx);
    EXPECT_EQ(img.at(25, 5), kClear);
    EXPECT_EQ(img.at(10, 30), kBluePx);
    EXPECT_EQ(img.at(30, 30), kRedPx);
}

TEST_P(QuadTest, BatchesKeepPaintingOrderWhereThingsOverlap) {
    Scene scene({60, 20}, 1);
    scene.fill({{0, 0}, {20, 20}}, kRed);
    scene.paint_underline({0, 5}, 60, 2, kBlue, false);
    scene.fill({{5, 0}, {10, 20}}, Rgba::hex(0x00ff00ff));  // over the line: must stay above it
    scene.fill({{40, 10}, {10, 10}}, kRed);                 // clear of the line: may join the first quads
    auto img = render(scene);
    EXPECT_EQ(img.at(10, 5), (Px{0, 255, 0, 255}));
    EXPECT_EQ(img.at(2, 5), kBluePx);
    EXPECT_EQ(img.at(45, 15), kRedPx);
    // Batching is the OpenGL renderer's; the software renderer draws each primitive as it comes.
    if (GetParam() == test::Backend::OpenGl) {
        EXPECT_EQ(last_frame().draw_calls, 3u);
    }
}

TEST_P(QuadTest, ShadowsFadeOutwards) {
    Scene scene({80, 80}, 1);
    BoxShadow s{.color = Rgba::black(), .offset = {0, 4}, .blur_radius = 8, .spread_radius = 0};
    scene.paint_shadows({{20, 20}, {40, 40}}, Corners::all(4), std::span(&s, 1));
    auto img = render(scene);
    EXPECT_GT(img.at(40, 44).a, 240);                         // under the box
    uint8_t near = img.at(40, 64).a, far = img.at(40, 70).a;  // below the box's shadow edge
    EXPECT_GT(near, 0);
    EXPECT_LT(near, 200);
    EXPECT_LT(far, near);
    EXPECT_EQ(img.at(2, 2).a, 0);
}

TEST_P(QuadTest, StraightAndWavyUnderlines) {
    Scene scene({60, 30}, 1);
    scene.paint_underline({5, 5}, 50, 2, kRed, false);
    scene.paint_underline({5, 20}, 50, 1, kBlue, true);
    auto img = render(scene);
    EXPECT_EQ(img.at(10, 5), kRedPx);
    EXPECT_EQ(img.at(10, 6), kRedPx);
    EXPECT_EQ(img.at(10, 7), kClear);
    // The wave leaves its centre line: some columns are covered off the line's row.
    int rows_hit = 0;
    for (uint32_t y = 16; y < 26; ++y) {
        bool hit = false;
        for (uint32_t x = 5; x < 55; ++x) hit |= img.at(x, y).a > 128;
        rows_hit += hit;
    }
    EXPECT_GE(rows_hit, 3);
}

TEST_P(QuadTest, GlyphsAreDrawnAtTheirBaselineInTheirColour) {
    Scene scene({40, 40}, 1);
    FontId id = text->resolve_font(Font{.family = "DejaVu Sans Mono"});
    GlyphId g = *text->glyph_for_char(id, U'I');
    scene.paint_glyph({10, 30}, id, g, 20, kRed, false);
    auto img = render(scene);
    int ink = 0, above = 0, below = 0;
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            Px p = img.at(x, y);
            if (p.a == 0) continue;
            EXPECT_EQ(p.g, 0);
            EXPECT_EQ(p.b, 0);
            ++ink;
            if (y < 14) ++above;
            if (y >= 30) ++below;
        }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(above, 0);  // a 20 px "I" rises about 15 px
    EXPECT_EQ(below, 0);  // and stands on the baseline
}

// A family registered in its regular weight alone, asked for semibold: its
// outlines are drawn heavier, and the advances grow by as much, so the text
// measures as wide as it draws. At scale 1 and 2.
TEST_P(QuadTest, AWeightTheFamilyLacksIsDrawnHeavierAndMeasuresAsItDraws) {
    auto sans = test::read_font(test::kDejaVuSans);
    if (!sans) GTEST_SKIP() << "DejaVu Sans is not installed";
    std::vector<AssetBytes> blobs{*sans};
    ASSERT_TRUE(text->add_fonts(blobs));
    struct Drawn {
        float width = 0;     // measured, logical pixels
        long ink = 0;        // summed coverage
        int64_t right = -1;  // the last device column with ink
    };
    const std::string words = "Sessions";
    auto draw = [&](FontWeight weight, float scale) {
        Font font{.family = "DejaVu Sans", .weight = weight};
        TextRun run{.len = words.size(), .font = font, .color = Rgba::white()};
        ShapedLine line = text->shape_line(words, 14, std::span(&run, 1));
        Scene scene({120, 24}, scale);
        EXPECT_TRUE(paint_text(scene, line, {4, 2}, 20));
        auto img = render(scene);
        Drawn d{line.width(), 0, -1};
        for (uint32_t y = 0; y < img.height; ++y)
            for (uint32_t x = 0; x < img.width; ++x) {
                d.ink += img.at(x, y).a;
                if (img.at(x, y).a > 0) d.right = std::max<int64_t>(d.right, x);
            }
        return d;
    };
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const Drawn regular = draw(FontWeight::normal(), scale);
        const Drawn semibold = draw(FontWeight::semibold(), scale);
        const Drawn bold = draw(FontWeight::bold(), scale);
        const Drawn medium = draw(FontWeight::medium(), scale);
        ASSERT_GT(regular.ink, 0);
        // One step above regular is close enough: drawn as it is.
        EXPECT_EQ(medium.ink, regular.ink);
        EXPECT_EQ(medium.width, regular.width);
        // Heavier asks draw more ink, the more the heavier.
        EXPECT_GT(semibold.ink, regular.ink * 11 / 10);
        EXPECT_GT(bold.ink, semibold.ink);
        // What the advances added is where the ink ends: the measured width
        // grows as far as the drawing does (within a pixel of rounding).
        for (const Drawn* heavy : {&semibold, &bold}) {
            const float grown = (heavy->width - regular.width) * scale;
            EXPECT_GT(grown, 0.5f * scale);
            EXPECT_NEAR(float(heavy->right - regular.right), grown, 1.5f);
            EXPECT_LE(float(heavy->right), (4 + heavy->width) * scale + 1);
        }
    }
}

TEST_P(QuadTest, ColourEmojiKeepTheirColours) {
    ShapedLine line;
    {
        std::string s = "😀";
        TextRun r{.len = s.size(), .font = Font{.family = "DejaVu Sans Mono"}, .color = kBlue};
        line = text->shape_line(s, 32, std::span(&r, 1));
    }
    ASSERT_FALSE(line.layout().runs.empty());
    if (!text->is_emoji(line.layout().runs[0].font_id)) GTEST_SKIP() << "no colour emoji font";
    Scene scene({48, 48}, 1);
    ASSERT_TRUE(ui::paint_text(scene, line, {4, 4}, 40));
    auto img = render(scene);
    bool yellowish = false;
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
            Px p = img.at(x, y);
            yellowish |= p.a > 200 && p.r > 180 && p.g > 120 && p.b < 100;
        }
    EXPECT_TRUE(yellowish);
}

TEST_P(QuadTest, SvgMasksAreTintedRotatedAndScaled) {
    assets->files["icons/bar.svg"] =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
        R"(<rect x="0" y="6" width="16" height="4" fill="#123456"/></svg>)";
    Scene scene({64, 32}, 1);
    scene.paint_svg({{0, 0}, {32, 32}}, "icons/bar.svg", kRed);
    scene.paint_svg({{32, 0}, {32, 32}}, "icons/bar.svg", kBlue, float(M_PI / 2), 0.5f);
    scene.paint_svg({{0, 0}, {8, 8}}, "icons/missing.svg", kBlue);  // logged and skipped
    auto img = render(scene);
    EXPECT_EQ(img.at(16, 16), kRedPx);  // the bar across the middle, tinted
    EXPECT_EQ(img.at(16, 4), kClear);
    EXPECT_EQ(img.at(48, 12), kBluePx);  // turned upright and halved: x 44..52, y 8..24
    EXPECT_EQ(img.at(40, 16), kClear);
    EXPECT_EQ(img.at(48, 4), kClear);
}

TEST_P(QuadTest, SvgDocumentsGoThroughAnAffineTransform) {
    // A square in the left half of its 16 by 8 view box.
    auto doc = std::make_shared<const std::string>(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 8" width="16" height="8">)"
        R"(<rect x="0" y="0" width="8" height="8"/></svg>)");
    Scene scene({64, 32}, 2);
    // Placed at (4, 4) as 16 by 8, squeezed to half its height about (4, 4),
    // then moved 10 right: the square covers x 14..22, y 4..8.
    Transform t = Transform{}.translate({10, 0}).scale(1, 0.5f, {4, 4});
    scene.paint_svg_document({{4, 4}, {16, 8}}, "doc/square", doc, kRed, t);
    // Turned a quarter clockwise about the origin, then moved (40, 20): x 32..40, y 20..28,
    // with the view box's empty half turned below it.
    Transform turned = Transform{}.translate({40, 20}).rotate(float(M_PI / 2));
    scene.paint_svg_document({{0, 0}, {16, 8}}, "doc/square", doc, kBlue, turned);
    auto img = render(scene);  // at scale 2: device pixel = 2 × logical
    EXPECT_EQ(img.at(36, 12), kRedPx);
    EXPECT_EQ(img.at(26, 12), kClear);
    EXPECT_EQ(img.at(46, 12), kClear);
    EXPECT_EQ(img.at(36, 18), kClear);  // squeezed: nothing below y 8
    EXPECT_EQ(img.at(72, 48), kBluePx);
    EXPECT_EQ(img.at(72, 60), kClear);
    EXPECT_EQ(img.at(60, 48), kClear);
}

TEST_P(QuadTest, PathsFillAndStroke) {
    auto triangle = PathBuilder().polygon({{0, 0}, {40, 0}, {0, 40}}).fill();
    ASSERT_TRUE(triangle);
    auto line = PathBuilder().move_to({50, 5}).line_to({50, 35}).stroke(4);
    ASSERT_TRUE(line);
    Scene scene({60, 40}, 1);
    scene.paint_path(std::make_shared<Path>(*triangle), kRed);
    scene.paint_path(std::make_shared<Path>(*line), kBlue);
    auto img = render(scene);
    EXPECT_EQ(img.at(5, 5), kRedPx);
    EXPECT_EQ(img.at(35, 35), kClear);
    EXPECT_EQ(img.at(50, 20), kBluePx);
    EXPECT_EQ(img.at(54, 20), kClear);

    EXPECT_FALSE(PathBuilder().fill());
    EXPECT_FALSE(PathBuilder().move_to({0, 0}).line_to({NAN, 1}).fill());
    EXPECT_FALSE(PathBuilder().line_to({1, 1}).fill());
}

TEST_P(QuadTest, PathsLargerThanAnAtlasPage) {
    auto line = PathBuilder().move_to({0, 20}).line_to({1400, 20}).line_to({1400, 30}).stroke(4);
    ASSERT_TRUE(line);
    Scene scene({1300, 40}, 1);
    scene.paint_path(std::make_shared<Path>(*line), kRed);
    auto img = render(scene);
    EXPECT_EQ(img.at(10, 20), kRedPx);
    EXPECT_EQ(img.at(1250, 20), kRedPx);
    EXPECT_EQ(img.at(1250, 30), kClear);
}

TEST_P(QuadTest, ImagesWithOpacityAndRoundCorners) {
    std::vector<uint8_t> px(16 * 16 * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i + 1] = 255, px[i + 3] = 255;  // green
    auto image = std::make_shared<Image>(16, 16, px);
    Scene scene({40, 40}, 1);
    scene.paint_image({{0, 0}, {32, 32}}, image, Corners::all(16), 1.0f);
    scene.paint_image({{32, 32}, {8, 8}}, image, {}, 0.5f);
    auto img = render(scene);
    EXPECT_EQ(img.at(16, 16), (Px{0, 255, 0, 255}));
    EXPECT_EQ(img.at(1, 1).a, 0);  // clipped to the circle
    Px half = img.at(36, 36);
    EXPECT_NEAR(half.g, 128, 2);
    EXPECT_NEAR(half.a, 128, 2);
}

}  // namespace
}  // namespace ui
