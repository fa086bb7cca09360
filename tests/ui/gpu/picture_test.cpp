// A frame with every kind of primitive, as a person would see it. Set
// NUVO_PNG_DIR to keep the picture (ui_picture.png) for looking at.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/gpu/render_fixture.h"

namespace ui {
namespace {

using PictureTest = test::RenderTest;
NUVO_RENDER_TEST_SUITE(PictureTest);

TEST_P(PictureTest, TerminalAndCard) {
    assets->files["icons/check.svg"] =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" )"
        R"(stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)"
        R"(<path d="M20 6 9 17l-5-5"/></svg>)";
    Scene scene({420, 220}, 1.5f);
    Rgba bg = Rgba::hex(0x1e1f29ff), fg = Rgba::hex(0xd8dae6ff);
    scene.fill({{0, 0}, {420, 220}}, bg);

    // A terminal: each row shaped with cells forced to the font's advance.
    Font mono{.family = "DejaVu Sans Mono"};
    FontId id = text->resolve_font(mono);
    float cell = round_to_device(text->advance(id, 13, U'M').value().width, 1.5f);
    const char* rows[] = {"$ ls -la ~/projects", "drwxr-xr-x  nuvo  src/", "-rw-r--r--  nuvo  README.md 😀",
                          "$ echo \"fi -> ≠ ü\""};
    for (int r = 0; r < 4; ++r) {
        std::string s = rows[r];
        std::vector<TextRun> runs{{.len = s.size(), .font = mono, .color = r == 1 ? Rgba::hex(0x7aa2f7ff) : fg}};
        ShapedLine line = text->shape_line(s, 13, runs, cell);
        ASSERT_TRUE(line.paint({10, 10 + 18.0f * float(r)}, 18, scene));
    }
    scene.fill({{10 + cell * 19, 64}, {cell, 18}}, Rgba::hex(0xe0af68ff));  // block cursor
    scene.paint_underline({10, 27}, cell * 2, 1, Rgba::hex(0xf7768eff), true);

    // A card with a shadow, a border, round corners, an icon and a path.
    BoxShadow shadow{.color = Rgba::hex(0x00000099), .offset = {0, 6}, .blur_radius = 16};
    Bounds card{{220, 100}, {180, 100}};
    scene.paint_shadows(card, Corners::all(10), std::span(&shadow, 1));
    scene.paint_quad(Quad{.bounds = card, .background = Rgba::hex(0x2a2c3bff),
                          .border_color = Rgba::hex(0x444a66ff), .border_widths = Edges::all(1),
                          .corner_radii = Corners::all(10)});
    scene.paint_svg({{232, 112}, {20, 20}}, "icons/check.svg", Rgba::hex(0x9ece6aff));
    std::vector<TextRun> label{{.len = 5, .font = Font{.family = "DejaVu Sans Mono", .weight = FontWeight::bold()}, .color = fg}};
    ASSERT_TRUE(text->shape_line("Saved", 14, label).paint({258, 112}, 20, scene));
    auto wave = PathBuilder().move_to({232, 180}).cubic_to({262, 140}, {292, 210}, {388, 150}).stroke(3);
    ASSERT_TRUE(wave);
    scene.paint_path(std::make_shared<Path>(*wave), Rgba::hex(0xbb9af7ff));
    auto tri = PathBuilder().polygon({{360, 112}, {388, 126}, {360, 140}}).fill();
    scene.paint_path(std::make_shared<Path>(*tri), Rgba::hex(0x7dcfffff));

    auto img = render(scene);
    if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
        ASSERT_TRUE(img.write_png(std::string(dir) + "/ui_picture_" + test::backend_name({GetParam(), 0}) + ".png"));
    }
    EXPECT_EQ(img.at(uint32_t((10 + cell * 19.5f) * 1.5f), uint32_t(70 * 1.5f)), (test::Px{0xe0, 0xaf, 0x68, 255}));
    EXPECT_EQ(img.at(uint32_t(300 * 1.5f), uint32_t(105 * 1.5f)), (test::Px{0x2a, 0x2c, 0x3b, 255}));
}

}  // namespace
}  // namespace ui
