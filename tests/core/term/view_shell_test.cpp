// A real shell behind the whole application on the headless platform: typed
// keys reach it, its output reaches the grid, resizing reaches its pty, and
// its exit closes the session, the window and then the application.
#include <gtest/gtest.h>

#include "core/app/desktop.h"
#include "core/term/log_capture.h"
#include "src/term/notices.h"
#include "src/term/view.h"
#include "src/workspace.h"
#include "vt/point.h"

namespace nuvoterminal::testing {
namespace {

std::string screen(ui::App& app, const ui::Entity<term::TerminalView>& view) {
    auto term = view.read(app).pty().term()->lock();
    vt::Point start{vt::Line{0}, vt::Column{0}};
    vt::Point end{vt::Line{static_cast<int32_t>(term->screen_lines()) - 1}, vt::Column{term->columns() - 1}};
    return term->text_between(start, end, false);
}

// Launches the application with bash and keeps the window, its headless side and the first
// session's view. The window starts out active; the last test turns that off.
class RealShell : public ::testing::Test {
protected:
    RealShell() : d(std::string(R"({"shell": "/bin/bash"})")) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        pw = d.headless(*window);
        ASSERT_NE(pw, nullptr);
        pw->simulate_active(true);
        view = d.workspace(*window).read(d.app()).sessions().front().view;
    }

    // Declared first and so destroyed last, after the window and view handles below it.
    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::headless::HeadlessWindow* pw = nullptr;
    ui::Entity<term::TerminalView> view;
};

TEST_F(RealShell, TypedKeysReachTheShellAndItsOutputTheGrid) {
    // The grid is fitted to the window at the first frame.
    ASSERT_TRUE(d.run_until([&] { return view.read(d.app()).columns() != 80; }));
    // Typing waits for a prompt: bash ends it with `$` for a normal user and `#` for root by
    // default.
    ASSERT_TRUE(d.run_until([&] {
        return screen(d.app(), view).find('$') != std::string::npos ||
               screen(d.app(), view).find('#') != std::string::npos;
    }));
    type_keys(*pw, "echo hel''lo\n");
    // The echoed command line holds the quotes; only the output has the word whole.
    EXPECT_TRUE(d.run_until([&] {
        std::string s = screen(d.app(), view);
        // The line feed pins the word to the start of a row, where echo's output begins.
        return s.find("\nhello") != std::string::npos;
    })) << screen(d.app(), view);
}

TEST_F(RealShell, ResizingTheWindowResizesTheShellsTerminal) {
    ASSERT_TRUE(d.run_until([&] { return view.read(d.app()).columns() != 80; }));
    std::size_t before = view.read(d.app()).columns();
    pw->simulate_resize({600, 400});
    ASSERT_TRUE(d.run_until([&] { return view.read(d.app()).columns() != before; }));
    type_keys(*pw, "stty size\n");
    // `stty size` prints rows before columns, so the wanted text has the same order. It is built
    // after the new width has arrived; the leading line feed asks for it at the start of a row.
    std::string want = fmt::format("{} {}", view.read(d.app()).rows(), view.read(d.app()).columns());
    EXPECT_TRUE(d.run_until([&] { return screen(d.app(), view).find("\n" + want) != std::string::npos; }))
        << screen(d.app(), view);
}

// A status other than 0 closes the session as well. The log is captured before the shell is told
// to exit, so that both closing messages are caught.
TEST_F(RealShell, TheShellsExitClosesTheWindowAndQuits) {
    term::testing::LogCapture log("nuvoterminal=info");
    ASSERT_TRUE(d.run_until([&] { return view.read(d.app()).columns() != 80; }));
    type_keys(*pw, "exit 3\n");
    ASSERT_TRUE(d.run_until([&] { return d.test_app().platform().quit_requested(); }));
    EXPECT_EQ(d.main_window(), nullptr);
    auto infos = log.messages(ui::log::Level::Info);
    EXPECT_NE(std::find(infos.begin(), infos.end(), "app: no session left; the window closes"), infos.end());
    EXPECT_NE(std::find(infos.begin(), infos.end(), "app: no terminal window left; quitting"), infos.end());
}

TEST_F(RealShell, ACommandsEndIsSeenAndToldWhenTheWindowIsInactive) {
    std::vector<std::string> bodies;
    // Puts a recorder in place of the desktop's notifications, so the test can compare the exact
    // bodies.
    d.app().set_global(term::notices::Desk{
        .show = [&](const std::string&, const std::string&, const std::string& body) { bodies.push_back(body); },
        .dismiss = {},
    });
    ASSERT_TRUE(d.run_until([&] { return view.read(d.app()).prompt_phase() == 2; }));
    pw->simulate_active(false);
    // The view must have seen the window go inactive before the command runs, as the notice
    // depends on that state.
    ASSERT_TRUE(d.run_until([&] { return !view.read(d.app()).window_active(); }));
    // The parentheses run `exit` in a subshell: the command ends with 7 while the shell itself
    // lives on to show its next prompt.
    type_keys(*pw, "(exit 7)\n");
    ASSERT_TRUE(d.run_until([&] { return view.read(d.app()).last_exit() == std::optional<int32_t>(7); }))
        << screen(d.app(), view);
    EXPECT_EQ(bodies, std::vector<std::string>{"Command exited with 7"});
    EXPECT_FALSE(view.read(d.app()).command_started());
    // The next prompt is up again.
    EXPECT_TRUE(d.run_until([&] { return view.read(d.app()).prompt_phase() == 2; }));
}

}  // namespace
}  // namespace nuvoterminal::testing
