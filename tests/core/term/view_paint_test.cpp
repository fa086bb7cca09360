// What a frame of the grid puts into the scene: one background rectangle per run
// of equal style, not one per cell.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app/desktop.h"
#include "src/settings/store.h"
#include "src/term/view.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"

namespace nuvoterminal::testing {
namespace {

// The tolerance of 1e-3 is under half of one 8-bit step (1/255 is about 0.0039), so float rounding
// passes while colours one step apart still differ.
bool same(ui::Rgba a, ui::Rgba b) {
    return std::abs(a.r - b.r) < 1e-3 && std::abs(a.g - b.g) < 1e-3 && std::abs(a.b - b.b) < 1e-3 &&
           std::abs(a.a - b.a) < 1e-3;
}

TEST(Paint, ARunOfCellsWithOneBackgroundIsOneRectangle) {
    Desktop d(std::string(R"({"shell": "/bin/sh"})"));
    ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
    auto window = d.main_window();
    ASSERT_NE(window, nullptr);
    // Five blanks on background 41, three on 42, then a reset. The closing `exec cat` waits for
    // input, which keeps the session open while the frame is drawn.
    auto view = d.add_session("/bin/sh", {"-c", "printf '\\033[41m     \\033[42m   \\033[0m done\\n'; exec cat"});
    d.workspace(*window).update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
        w.select(1, *window, cx);
    });
    // The word is printed after both coloured runs, so once it shows, their cells are in the grid
    // too.
    ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("done") != std::string::npos; }));
    window->refresh();
    window->draw();

    const auto& settings = settings::store::SettingsStore::get(d.app()).settings();
    auto scheme = themes::active(settings, themes::chrome::window_appearance(d.app()), d.app());
    std::vector<float> red, green;
    for (const auto& entry : window->scene().entries()) {
        const auto* quad = std::get_if<ui::Quad>(&entry.primitive);
        if (!quad) continue;
        if (same(quad->background, scheme.palette[1].to_rgba())) red.push_back(quad->bounds.size.width);
        if (same(quad->background, scheme.palette[2].to_rgba())) green.push_back(quad->bounds.size.width);
    }
    ASSERT_EQ(red.size(), 1u);
    ASSERT_EQ(green.size(), 1u);
    // The cell width is not known here but cancels out: 5w / 3w is 5/3. Painting cell by cell
    // would already fail above, with five and three rectangles.
    EXPECT_NEAR(red[0] / green[0], 5.0f / 3.0f, 1e-4);
}

}  // namespace
}  // namespace nuvoterminal::testing
