// The terminals' font zoom: its steps and limits as the log tells them, the
// grid refitting to the zoomed cells with the program told its new size, and
// the terminals of every window following the one offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/desktop.h"
#include "core/term/view/view_fixture.h"
#include "src/app.h"
#include "src/menus/menus.h"
#include "src/term/paint/fonts.h"
#include "src/term/view/view.h"
#include "src/term/view/zoom.h"
#include "support/log_capture.h"
#include "ui/element/window_keys.h"

namespace nuvoterminal::testing {
namespace {

using ui::log::Level;

std::string said(int points, const char* offset) {
    return fmt::format("zoom: the terminal's font is {} points, {} on the setting", points, offset);
}

class Zooms : public ViewTest {
protected:
    Zooms() : ViewTest(R"({"shell": "/bin/sh", "font_size": 14})") {}

    // Dispatches `action` in the main window as its key would, and returns the zoom's log lines.
    std::vector<std::string> act(const ui::Action& action, int times = 1) {
        test_support::LogCapture log("nuvoterminal::term::zoom=info");
        for (int i = 0; i < times; ++i) EXPECT_TRUE(window->keys().dispatch_action(action));
        settle();
        return log.messages(Level::Info);
    }
    // The size the terminals' font is drawn at now.
    float drawn() {
        return term::fonts::size(settings::store::SettingsStore::get(d.app()).settings().font_size,
                                 term::zoom::enlarged(d.app()));
    }
    vt::WindowSize grid(const ui::Entity<term::TerminalView>& view) {
        auto term = d.term(view)->lock();
        return vt::WindowSize{.lines = uint16_t(term->screen_lines()), .columns = uint16_t(term->columns())};
    }
};

TEST_F(Zooms, EachStepLogsTheSizeAndTheOffset) {
    auto view = session("exec cat");
    auto lines = act(Bigger{}, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), said(17, "+3"));
    EXPECT_EQ(drawn(), 17.0f);
    EXPECT_EQ(act(Smaller{}), std::vector{said(16, "+2")});
    EXPECT_EQ(act(ResetSize{}), std::vector{said(14, "+0")});
    EXPECT_EQ(drawn(), 14.0f);
}

TEST_F(Zooms, TheSizeStaysWithinSixToSeventyTwoPoints) {
    session("exec cat");
    // From the top: Bigger keeps 72 and the offset it had.
    set([](settings::Settings& s) { s.font_size = 70; });
    EXPECT_EQ(act(Bigger{}, 2).back(), said(72, "+2"));
    EXPECT_EQ(act(Bigger{}), std::vector{said(72, "+2")});
    EXPECT_EQ(term::zoom::enlarged(d.app()), 2.0f);
    // And from the bottom.
    (void)act(ResetSize{});
    set([](settings::Settings& s) { s.font_size = 7; });
    EXPECT_EQ(act(Smaller{}, 3).back(), said(6, "-1"));
    EXPECT_EQ(drawn(), 6.0f);
}

TEST_F(Zooms, AnOffsetLeftFromAnEarlierSettingIsClampedAndSteppedFromTheDrawnSize) {
    auto view = session("exec cat");
    set([](settings::Settings& s) { s.font_size = 16; });
    EXPECT_EQ(act(Smaller{}, 10).back(), said(6, "-10"));
    const auto at_six = grid(view);
    // The setting moves to 14: 14 - 10 is 4, which the render draws at 6.
    set([](settings::Settings& s) { s.font_size = 14; });
    settle();
    EXPECT_EQ(drawn(), 6.0f);
    EXPECT_EQ(grid(view).columns, at_six.columns);
    EXPECT_EQ(grid(view).lines, at_six.lines);
    // Bigger steps from what is drawn: 7, not 5.
    EXPECT_EQ(act(Bigger{}), std::vector{said(7, "-7")});
}

TEST_F(Zooms, TheGridRefitsAndTheProgramHearsTheNewSize) {
    auto view = session("while read line; do stty size; done");
    const auto before = grid(view);
    auto asks = [&] {
        pw->simulate_input(key("enter"));
        const auto now = grid(view);
        return shows(view, fmt::format("\n{} {}\n", now.lines, now.columns));
    };
    EXPECT_TRUE(asks()) << d.screen(view);

    (void)act(Bigger{}, 4);
    const auto bigger = grid(view);
    EXPECT_LT(bigger.columns, before.columns);
    EXPECT_LT(bigger.lines, before.lines);
    EXPECT_TRUE(asks()) << d.screen(view);

    (void)act(ResetSize{});
    EXPECT_EQ(grid(view).columns, before.columns);
    EXPECT_EQ(grid(view).lines, before.lines);
    EXPECT_TRUE(asks()) << d.screen(view);
}

TEST_F(Zooms, TheTerminalsOfTwoWindowsZoomTogether) {
    auto first = session("exec cat");
    auto second_window =
        app::open(term::pty::Launch{.folder = "/", .command = term::pty::Command{"/bin/sh", {"-c", "exec cat"}}},
                  d.app(), d.platform());
    ASSERT_TRUE(second_window) << second_window.error().alternate();
    auto second = d.workspace(**second_window).read(d.app()).sessions().back().view;
    auto draw_both = [&] {
        return d.run_until([&] {
            // The new window's tab control slides in on the test clock.
            d.test_app().advance_clock(std::chrono::milliseconds(50));
            if ((*second_window)->needs_draw()) (*second_window)->draw();
            return !window->needs_draw() && !(*second_window)->needs_draw();
        });
    };
    ASSERT_TRUE(draw_both());
    const auto first_before = first.read(d.app()).grid_size();
    const auto second_before = second.read(d.app()).grid_size();

    (void)act(Bigger{}, 3);
    ASSERT_TRUE(draw_both());
    EXPECT_LT(first.read(d.app()).grid_size().columns, first_before.columns);
    EXPECT_LT(second.read(d.app()).grid_size().columns, second_before.columns);

    (void)act(ResetSize{});
    ASSERT_TRUE(draw_both());
    EXPECT_EQ(first.read(d.app()).grid_size().columns, first_before.columns);
    EXPECT_EQ(second.read(d.app()).grid_size().columns, second_before.columns);
}

}  // namespace
}  // namespace nuvoterminal::testing
