// Focus reports and the caret blink of a session's view.
#include <gtest/gtest.h>

#include "core/app/desktop.h"
#include "src/term/view.h"

namespace nuvoterminal::testing {
namespace {

// Launches the whole application against a headless window for each test, with cursor_blink
// switched on because the caret test depends on it. The window is not made active here, so each
// test chooses when that happens.
class Focus : public ::testing::Test {
protected:
    Focus() : d(std::string(R"({"shell": "/bin/sh", "cursor_blink": true})")) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        pw = d.headless(*window);
    }
    // Runs the script in a new session and selects it by the last index, which relies on a new
    // session being appended to the workspace's list. It returns once the window has no draw
    // pending.
    ui::Entity<term::TerminalView> shown(const std::string& script) {
        auto view = d.add_session("/bin/sh", {"-c", script});
        d.workspace(*window).update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.select(w.sessions().size() - 1, *window, cx);
        });
        d.run_until([&] { return !window->needs_draw(); });
        return view;
    }
    std::size_t count(const std::string& haystack, const std::string& needle) {
        std::size_t n = 0;
        // The search resumes one character after each hit, so "^[[I^[[I" counts as 2.
        for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
        return n;
    }

    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::headless::HeadlessWindow* pw = nullptr;
};

TEST_F(Focus, AFocusedViewReportsOnceWhenItsWindowBecomesActive) {
    pw->simulate_active(false);
    // Mode 1004 asks the terminal for focus reports. The tty still echoes, so a report's ESC shows
    // as "^[" and a gain reads "^[[I". Since "ready" is printed last, seeing it means the request
    // has already been processed.
    auto view = shown("printf '\\033[?1004h'; stty -icanon; echo ready; exec cat");
    ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("ready") != std::string::npos; }));
    d.run_until([&] { return !window->needs_draw(); });
    EXPECT_EQ(count(d.screen(view), "^[["), 0u);  // focused in an inactive window: nothing
    pw->simulate_active(true);
    ASSERT_TRUE(d.run_until([&] { return count(d.screen(view), "^[[I") == 1; })) << d.screen(view);
    pw->simulate_active(false);
    ASSERT_TRUE(d.run_until([&] { return count(d.screen(view), "^[[O") == 1; })) << d.screen(view);
    // Counted again after the loss, so a second gain sent along with the "^[[O" would fail the
    // test.
    EXPECT_EQ(count(d.screen(view), "^[[I"), 1u);
}

TEST_F(Focus, FocusMovingIntoTheFindBoxIsReportedAsLeaving) {
    // The window turns active only once the program has asked for reports: a
    // view focused before that has nothing to report, so the gain is certain.
    pw->simulate_active(false);
    auto view = shown("printf '\\033[?1004h'; stty -icanon; echo ready; exec cat");
    ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("ready") != std::string::npos; }));
    pw->simulate_active(true);
    ASSERT_TRUE(d.run_until([&] { return count(d.screen(view), "^[[I") == 1; })) << d.screen(view);
    // The window stays active here, so the report has to come from focus moving within it.
    view.update(d.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>& cx) { v.open_find(*window, cx); });
    EXPECT_TRUE(d.run_until([&] { return count(d.screen(view), "^[[O") == 1; })) << d.screen(view);
}

TEST_F(Focus, TheCaretBlinksOnlyWhileFocusedInAnActiveWindowAndShowsOnOutput) {
    pw->simulate_active(true);
    auto view = shown("exec cat");
    window->draw();
    EXPECT_TRUE(view.read(d.app()).blinking());
    EXPECT_TRUE(view.read(d.app()).caret_on());
    d.test_app().advance_clock(std::chrono::milliseconds(600));
    // The caret must be seen off first, or finding it on after the echo would prove nothing.
    EXPECT_FALSE(view.read(d.app()).caret_on());
    pw->simulate_text_input("x");  // the echo is new output
    ASSERT_TRUE(d.run_until([&] { return view.read(d.app()).caret_on(); }));

    pw->simulate_active(false);
    d.run_until([&] { return !window->needs_draw(); });
    EXPECT_FALSE(view.read(d.app()).blinking());
    // The same 600 ms that hid the caret above must now leave it showing, since blinking has
    // stopped.
    d.test_app().advance_clock(std::chrono::milliseconds(600));
    EXPECT_TRUE(view.read(d.app()).caret_on());
}

}  // namespace
}  // namespace nuvoterminal::testing
