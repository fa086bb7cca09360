#pragma once
// A frame with every kind of primitive: a few terminal rows (a colour emoji
// among them), a block cursor, a wavy underline, and a card with a shadow, a
// border, round corners, an icon, a label and two paths. Shared by the picture
// test and the comparison of the two renderers.

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/gpu/render_fixture.h"
#include "ui/gpu/text_paint.h"

namespace ui::test {

inline constexpr const char* kCheckSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" )"
    R"(stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<path d="M20 6 9 17l-5-5"/></svg>)";

// Paints the frame into a 420 × 220 scene; returns the terminal's cell width.
inline float paint_terminal_and_card(Scene& scene, TextSystem& text, MapAssets& assets) {
    assets.files["icons/check.svg"] = kCheckSvg;
    Rgba bg = Rgba::hex(0x1e1f29ff), fg = Rgba::hex(0xd8dae6ff);
    scene.fill({{0, 0}, {420, 220}}, bg);

    // A terminal: each row shaped with cells forced to the font's advance.
    Font mono{.family = "DejaVu Sans Mono"};
    FontId id = text.resolve_font(mono);
    float cell = round_to_device(text.advance(id, 13, U'M').value().width, scene.scale_factor());
    const char* rows[] = {"$ ls -la ~/projects", "drwxr-xr-x  nuvo  src/", "-rw-r--r--  nuvo  README.md 😀",
                          "$ echo \"fi -> ≠ ü\""};
    for (int r = 0; r < 4; ++r) {
        std::string s = rows[r];
        std::vector<TextRun> runs{{.len = s.size(), .font = mono, .color = r == 1 ? Rgba::hex(0x7aa2f7ff) : fg}};
        ShapedLine line = text.shape_line(s, 13, runs, cell);
        EXPECT_TRUE(ui::paint_text(scene, line, {10, 10 + 18.0f * float(r)}, 18));
    }
    scene.fill({{10 + cell * 19, 64}, {cell, 18}}, Rgba::hex(0xe0af68ff));  // block cursor
    scene.paint_underline({10, 27}, cell * 2, 1, Rgba::hex(0xf7768eff), true);

    // A card with a shadow, a border, round corners, an icon and a path.
    BoxShadow shadow{.color = Rgba::hex(0x00000099), .offset = {0, 6}, .blur_radius = 16};
    Bounds card{{220, 100}, {180, 100}};
    scene.paint_shadows(card, Corners::all(10), std::span(&shadow, 1));
    scene.paint_quad(Quad{.bounds = card,
                          .background = Rgba::hex(0x2a2c3bff),
                          .border_color = Rgba::hex(0x444a66ff),
                          .border_widths = Edges::all(1),
                          .corner_radii = Corners::all(10)});
    scene.paint_svg({{232, 112}, {20, 20}}, "icons/check.svg", Rgba::hex(0x9ece6aff));
    std::vector<TextRun> label{
        {.len = 5, .font = Font{.family = "DejaVu Sans Mono", .weight = FontWeight::bold()}, .color = fg}};
    EXPECT_TRUE(ui::paint_text(scene, text.shape_line("Saved", 14, label), {258, 112}, 20));
    auto wave = PathBuilder().move_to({232, 180}).cubic_to({262, 140}, {292, 210}, {388, 150}).stroke(3);
    EXPECT_TRUE(wave);
    if (wave) scene.paint_path(std::make_shared<Path>(*wave), Rgba::hex(0xbb9af7ff));
    auto tri = PathBuilder().polygon({{360, 112}, {388, 126}, {360, 140}}).fill();
    if (tri) scene.paint_path(std::make_shared<Path>(*tri), Rgba::hex(0x7dcfffff));
    return cell;
}

}  // namespace ui::test
