/*
 * Exercises the window buttons that a column shell draws in its header: their looks, the actions
 * they run and the state they follow. Tests render a shell with a chosen look, then either read
 * the icon paths from the scene or click at computed positions and ask the fake platform window
 * what happened. Positions follow from the header's height and padding, so a change in those sizes
 * moves the click points too.
 */
#include <gtest/gtest.h>

#include "components/kit/kit_fixture.h"
#include "components/shell/chrome.h"
#include "components/shell/columns.h"

namespace nuvo_component::shell::chrome {
namespace {

using columns::ColumnShell;
using columns::ShellColumn;

// Paths come back in paint order, so the expected lists below read from the first button to the
// last.
std::vector<std::string> svg_paths(ui::Window& w) {
    std::vector<std::string> out;
    for (const auto& e : w.scene().entries()) {
        if (auto* s = std::get_if<ui::SvgSprite>(&e.primitive)) out.push_back(s->path);
    }
    return out;
}

TEST(WindowControls, ATrafficLightRunsItsControlWithoutMovingTheWindow) {
    test_support::LogCapture log{"nuvo_component=info"};
    testing::KitFixture f({600, 300});
    int closes = 0;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ColumnShell("w")
            .controls(chrome::ControlsLook::TrafficLights)
            .on_close([&](ui::Window&, ui::App&) { ++closes; })
            .column(ShellColumn("main"));
    });
    // Close is the first light: 12 px square after the header's 12 px padding, centred in 38.
    f.down({18, 19});
    // The pointer travels 12 px with the button held, which on bare header would drag the window;
    // the press belongs to the light, so no move may start.
    f.move({30, 19}, ui::MouseButton::Left);
    f.up({30, 19});  // released off the light: no click
    EXPECT_EQ(f.platform_window().window_moves(), 0);
    f.click({18, 19});
    EXPECT_EQ(closes, 1);
    // The abandoned press before must not log either, so one line stands for the one completed
    // click.
    EXPECT_EQ(log.count("window controls: Close"), 1u);
    // The second light's centre lies 20 px to the right of the first.
    f.click({18 + 20, 19});  // Minimize
    EXPECT_TRUE(f.platform_window().is_minimized());
}

TEST(WindowControls, TheCaptionLookFollowsTheMaximizedState) {
    testing::KitFixture f({600, 300});
    auto frame = [&] {
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ColumnShell("w").controls(chrome::ControlsLook::Caption).column(ShellColumn("main"));
        });
    };
    frame();
    EXPECT_EQ(svg_paths(f.window()), (std::vector<std::string>{"icons/minus.svg", "icons/square.svg", "icons/x.svg"}));
    // Zooming maximizes the platform window, and the middle button then has to change from the
    // square to the copy icon on the next frame.
    f.platform_window().zoom();
    f.window().refresh();
    frame();
    EXPECT_EQ(svg_paths(f.window()), (std::vector<std::string>{"icons/minus.svg", "icons/copy.svg", "icons/x.svg"}));
}

TEST(WindowControls, TheRoundLookShowsOnlyWhatThePlatformOffers) {
    testing::KitFixture f({600, 300});
    // With minimize and maximize withdrawn by the platform, only the close button may remain.
    f.platform_window().simulate_window_controls({.minimize = false, .maximize = false});
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ColumnShell("w").controls(chrome::ControlsLook::Round).column(ShellColumn("main"));
    });
    EXPECT_EQ(svg_paths(f.window()), std::vector<std::string>{"icons/x.svg"});
    // Close without an on_close closes the window: 28 px round button, 12 px from the right.
    f.click({600 - 12 - 14, 19});
    EXPECT_TRUE(f.platform_window().closed());
}

TEST(WindowControls, TheThemeLookFollowsTheThemesPlatform) {
    using theme::Platform;
    // Only the Theme look asks for the platform; a look chosen outright is kept, as Round on MacOs
    // shows.
    EXPECT_EQ(resolve(ControlsLook::Theme, Platform::MacOs), ControlsLook::TrafficLights);
    EXPECT_EQ(resolve(ControlsLook::Theme, Platform::Windows), ControlsLook::Caption);
    EXPECT_EQ(resolve(ControlsLook::Theme, Platform::Other), ControlsLook::Round);
    EXPECT_EQ(resolve(ControlsLook::Round, Platform::MacOs), ControlsLook::Round);

    // Under the Windows look the caption buttons end the last header, flush with the edge.
    testing::KitFixture f({600, 300});
    // The platform is taken from the global theme, so setting it there gives the same result on
    // whatever system the test runs.
    f.app().update_global<theme::Theme>([](theme::Theme& t, ui::App&) { t.platform = Platform::Windows; });
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ColumnShell("w").controls(ControlsLook::Theme).column(ShellColumn("main"));
    });
    EXPECT_EQ(svg_paths(f.window()), (std::vector<std::string>{"icons/minus.svg", "icons/square.svg", "icons/x.svg"}));
    f.click({600 - 23, 19});  // the middle of the last 46 px caption button
    EXPECT_TRUE(f.platform_window().closed());
}

}  // namespace
}  // namespace nuvo_component::shell::chrome
