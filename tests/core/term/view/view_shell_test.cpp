// A real shell behind the whole application on the headless platform: typed
// keys reach it, its output reaches the grid, resizing reaches its pty, and
// its exit closes the session, the window and then the application.
#include <gtest/gtest.h>

#include "core/app/desktop.h"
#include "src/term/stream/notices.h"
#include "src/term/view/view.h"
#include "src/workspace/workspace.h"
#include "support/log_capture.h"
#include "vt/point.h"

namespace nuvoterminal::testing {
namespace {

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
        view = d.only_shell();
    }

    std::string screen() { return d.screen(view); }
    std::size_t columns() { return d.term(view)->lock()->columns(); }
    std::size_t rows() { return d.term(view)->lock()->screen_lines(); }
    // The grid is fitted to the window at the first frame.
    bool fitted() {
        return d.run_until([&] { return columns() != 80; });
    }

    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::headless::HeadlessWindow* pw = nullptr;
    ui::Entity<term::TerminalView> view;
};

TEST_F(RealShell, TypedKeysReachTheShellAndItsOutputTheGrid) {
    ASSERT_TRUE(fitted());
    ASSERT_TRUE(d.run_until(
        [&] { return screen().find('$') != std::string::npos || screen().find('#') != std::string::npos; }));
    type_keys(*pw, "echo hel''lo\n");
    // The echoed command line holds the quotes; only the output has the word whole.
    EXPECT_TRUE(d.run_until([&] { return screen().find("\nhello") != std::string::npos; })) << screen();
}

TEST_F(RealShell, ResizingTheWindowResizesTheShellsTerminal) {
    ASSERT_TRUE(fitted());
    std::size_t before = columns();
    pw->simulate_resize({600, 400});
    ASSERT_TRUE(d.run_until([&] { return columns() != before; }));
    type_keys(*pw, "stty size\n");
    std::string want = fmt::format("{} {}", rows(), columns());
    EXPECT_TRUE(d.run_until([&] { return screen().find("\n" + want) != std::string::npos; })) << screen();
}

TEST_F(RealShell, TheShellsExitClosesTheWindowAndQuits) {
    test_support::LogCapture log("nuvoterminal=info");
    ASSERT_TRUE(fitted());
    type_keys(*pw, "exit 3\n");
    ASSERT_TRUE(d.run_until([&] { return d.test_app().platform().quit_requested(); }));
    EXPECT_EQ(d.main_window(), nullptr);
    auto infos = log.messages(ui::log::Level::Info);
    EXPECT_NE(std::find(infos.begin(), infos.end(), "app: no session left; the window closes"), infos.end());
    EXPECT_NE(std::find(infos.begin(), infos.end(), "app: no terminal window left; quitting"), infos.end());
}

TEST_F(RealShell, ACommandsEndIsSeenAndToldWhenTheWindowIsInactive) {
    std::vector<std::string> bodies;
    d.app().set_global(term::notices::Desk{
        .show = [&](const std::string&, const std::string&, const std::string& body) { bodies.push_back(body); },
        .dismiss = {},
    });
    // The prompt is up once the shell waits with its cursor past column 0.
    ASSERT_TRUE(fitted());
    ASSERT_TRUE(d.run_until([&] {
        auto term = d.term(view)->lock();
        return term->cursor().column.value > 0;
    })) << screen();
    pw->simulate_active(false);
    d.settle();
    type_keys(*pw, "(exit 7)\n");
    ASSERT_TRUE(d.run_until([&] { return !bodies.empty(); })) << screen();
    EXPECT_EQ(bodies, std::vector<std::string>{"Command exited with 7"});
    // The next command ends the same way and is told too, 3 s on.
    d.test_app().advance_clock(std::chrono::seconds(3));
    type_keys(*pw, "true\n");
    ASSERT_TRUE(d.run_until([&] { return bodies.size() == 2; })) << screen();
    EXPECT_EQ(bodies.back(), "Command finished");
}

}  // namespace
}  // namespace nuvoterminal::testing
