// A three-column shell with icon buttons, drawn as a person would see it. Set
// NUVO_PNG_DIR to keep the picture (column_shell.png) for looking at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "components/buttons/button.h"
#include "components/buttons/icon_button.h"
#include "components/kit/kit_fixture.h"
#include "components/shell/columns.h"
#include "components/shell/frame.h"

namespace nuvo_component::shell {
namespace {

using buttons::icon_button::IconButton;
using primitives::icon::IconName;

// Converts a palette colour to the 8-bit pixel form of the frame image, so that expected and drawn
// colours can be compared. Each channel is clamped to 0..1 before scaling, which keeps the cast to
// uint8_t in range, and rounded to the nearest step: 0.5 becomes 127.5 and then 128.
ui::headless::RgbaImage::Pixel px(ui::Hsla c) {
    ui::Rgba r = c.to_rgba();
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {b(r.r), b(r.g), b(r.b), b(r.a)};
}

// Allows a difference of up to 3 per channel, so small rounding in blending or drawing doesn't
// fail a check. Alpha is not compared: a see-through pixel with the same red, green and blue also
// counts as near.
bool near(ui::headless::RgbaImage::Pixel a, ui::headless::RgbaImage::Pixel b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

TEST(ColumnShellPicture, ThreeColumnsWithIconButtons) {
    testing::KitFixture f({900, 360}, true, true);
    // The titles and row labels need a text system; without one the test is skipped, not failed.
    if (!f.window_platform().text_system()) GTEST_SKIP();
    // Set before the first frame and without a fade, so the frame is drawn in the final dark
    // colours and not in a blend.
    theme::Theme::set_mode_now(f.app(), theme::Mode::Dark);
    // The palette is read inside the callback, from the app it is handed, so a rebuild of the tree
    // takes the colours current at that time.
    f.window().set_root([](ui::Window&, ui::App& app) -> ui::AnyElement {
        const auto& p = theme::ActiveTheme::theme(app).palette;
        auto row = [&](const char* name, bool selected) {
            ui::Div d;
            d.flex_row().items_center().gap(ui::px(8)).h(ui::px(30)).padding_x(ui::px(12));
            // Only the selected row gets a fill of its own; the pixel check at (150, 45) depends
            // on it.
            if (selected) d.bg(p.active);
            d.child(primitives::icon::Icon(IconName::Terminal).color(p.text_muted)).child(name);
            return d;
        };
        // The pixel checks below rest on these widths. In a window 900 wide the first column takes
        // 220 and the last 240, and the middle one, which sets no width, fills the 440 between x =
        // 220 and x = 660. Changing a width means moving the sample points. The resize callbacks
        // do nothing, so the widths stay as given.
        return columns::ColumnShell("workspace")
            .column(columns::ShellColumn("sessions")
                        .title("Sessions")
                        .resizable(220, 160, 960, [](float, ui::Window&, ui::App&) {})
                        .action(IconButton("new", IconName::Plus).tooltip("New session"))
                        .child(row("zsh", true))
                        .child(row("build", false))
                        .child(row("logs", false)))
            .column(columns::ShellColumn("terminal")
                        .title("zsh — ~/projects/nuvo")
                        .action(IconButton("find", IconName::Search))
                        .action(IconButton("split", IconName::Columns2))
                        .child(ui::div()
                                   .p(ui::px(12))
                                   .font_family("JetBrains Mono")
                                   .text_size(ui::px(13))
                                   .child("$ git status")
                                   .child("On branch main")
                                   .child(ui::div()
                                              .pt(ui::px(12))
                                              .flex_row()
                                              .gap(ui::px(8))
                                              .child(buttons::button::Button("commit", "Commit")
                                                         .tone(buttons::button::Tone::Primary))
                                              .child(buttons::button::Button("stash", "Stash")
                                                         .tone(buttons::button::Tone::Secondary)))))
            .column(columns::ShellColumn("panel")
                        .title("Git")
                        .resizable(240, 160, 960, [](float, ui::Window&, ui::App&) {})
                        .leading(IconButton("branch", IconName::GitBranch))
                        .action(IconButton("refresh", IconName::RefreshCw))
                        .action(IconButton("close", IconName::X)));
    });
    f.window().refresh();
    ASSERT_TRUE(f.platform_window().simulate_frame());
    const auto& img = f.platform_window().last_frame();
    // Without a rendered image there is nothing to sample, so the test ends as skipped.
    if (!img) GTEST_SKIP() << "no offscreen rendering here";
    if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
        ASSERT_TRUE(img->write_png(std::string(dir) + "/column_shell.png"));
    }
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    // The body of the filling column shows the window background.
    EXPECT_TRUE(near(img->at(500, 300), px(p.background)));
    // The resizable columns' 1 px lines lie on their edges toward the filler.
    EXPECT_TRUE(near(img->at(219, 300), px(p.border)));
    // The last column starts at 900 - 240 = 660, so its line is its first pixel, while the first
    // column covers 0 to 219 and has its line on its last pixel.
    EXPECT_TRUE(near(img->at(660, 300), px(p.border)));
    // The sessions column's selected row.
    EXPECT_TRUE(near(img->at(150, 45), px(p.active)));
    // The close icon of the panel's header is drawn in the text colour.
    int inked = 0;
    // Counts the pixels in a box of 24 by 22 that are not near the background, whatever their
    // colour. An empty box gives 0 of 528.
    for (uint32_t y = 8; y < 30; ++y)
        for (uint32_t x = 862; x < 886; ++x) inked += near(img->at(x, y), px(p.background)) ? 0 : 1;
    EXPECT_GT(inked, 10);
}

TEST(ColumnShellPicture, AnUndecoratedWindowDrawsItsOwnFrameAndButtons) {
    // Here the window has no decorations from the platform, so the frame and the window buttons
    // have to come from the component tree.
    testing::KitFixture f({640, 300}, /*decorations=*/false, true);
    theme::Theme::set_mode_now(f.app(), theme::Mode::Light);
    f.window().set_root([](ui::Window&, ui::App&) -> ui::AnyElement {
        return frame::ResizeBorder().child(
            columns::ColumnShell("settings")
                .controls(chrome::ControlsLook::Round)
                .column(columns::ShellColumn("sections").title("Settings").width(ui::rems(12.5f)))
                .column(columns::ShellColumn("page").title("Appearance")));
    });
    f.window().refresh();
    ASSERT_TRUE(f.platform_window().simulate_frame());
    const auto& img = f.platform_window().last_frame();
    if (!img) GTEST_SKIP() << "no offscreen rendering here";
    if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
        ASSERT_TRUE(img->write_png(std::string(dir) + "/column_shell_undecorated.png"));
    }
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    // The card's 1 px border lies 10 px in from the window's edge; the band
    // outside it is left clear, the content inside it is the background.
    EXPECT_TRUE(near(img->at(10, 150), px(p.border_strong)));
    // A point well inside the card, away from its border and headers.
    EXPECT_TRUE(near(img->at(300, 200), px(p.background)));
    // Alpha is tested directly because near() ignores it. At x = 3 the point is within the 10 px
    // band, where an opaque pixel would mean that the band was painted over.
    EXPECT_LT(img->at(3, 150).a, 255);
    // The round close button sits at the end of the last header.
    int inked = 0;
    // The box covers x 590 to 619, just inside the card's right edge at 630. No column here adds
    // an action, so the ink found at this end of the header comes from the window controls.
    for (uint32_t y = 12; y < 46; ++y)
        for (uint32_t x = 590; x < 620; ++x) inked += near(img->at(x, y), px(p.background)) ? 0 : 1;
    EXPECT_GT(inked, 20);
}

}  // namespace
}  // namespace nuvo_component::shell
