// The pump answers a program's queries and carries its requests out: colour
// queries with the scheme's colours, OSC 52 writes to the clipboard, titles and
// folders to the workspace.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>

#include "core/app/desktop.h"
#include "src/settings/store.h"
#include "src/term/view/view.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "support/log_capture.h"

namespace nuvoterminal::testing {
namespace {

class Pump : public ::testing::Test {
protected:
    Pump() : d(std::string(R"({"shell": "/bin/sh"})")) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
    }
    Desktop d;
    std::shared_ptr<ui::Window> window;
};

TEST_F(Pump, AForegroundQueryIsAnsweredWithTheSchemesForeground) {
    const auto& settings = settings::store::SettingsStore::get(d.app()).settings();
    auto scheme = themes::active(settings, themes::chrome::window_appearance(d.app()), d.app());
    ui::Rgba fg = scheme.foreground.to_rgba();
    auto hex = [](float v) {
        int c = static_cast<int>(std::lround(v * 255.0f));
        return fmt::format("{:02x}{:02x}", c, c);
    };
    std::string want = fmt::format("^[]10;rgb:{}/{}/{}", hex(fg.r), hex(fg.g), hex(fg.b));
    auto view = d.add_session("/bin/sh", {"-c", "printf '\\033]10;?\\007'; exec cat"});
    EXPECT_TRUE(d.run_until([&] { return d.screen(view).find(want) != std::string::npos; })) << want << "\n"
                                                                                             << d.screen(view);
}

TEST_F(Pump, ProgramRequestsReachTheClipboardAndTheWorkspace) {
    test_support::LogCapture log("nuvoterminal=info");
    auto view = d.add_session(
        "/bin/sh", {"-c", "printf '\\033]52;c;aGk=\\007\\033]2;t1\\007\\033]7;file://localhost/tmp\\007'; exec cat"});
    ASSERT_TRUE(d.run_until([&] { return d.platform().read_from_clipboard() == std::optional<std::string>("hi"); }));
    auto ws = d.workspace(*window);
    ASSERT_TRUE(d.run_until([&] {
        const auto& s = ws.read(d.app()).sessions().back();
        return s.title == "t1" && s.folder == "/tmp";
    }));
    auto infos = log.messages(ui::log::Level::Info);
    EXPECT_NE(std::find_if(infos.begin(), infos.end(),
                           [](const std::string& m) { return m.ends_with(": OSC 52 writes the Clipboard"); }),
              infos.end());
}

// A program can write the clipboard as often as it writes anything: its
// writes are told a few at a time, then counted.
TEST_F(Pump, AHundredClipboardWritesAreToldAsTheLimitAndOneCount) {
    test_support::LogCapture log("nuvoterminal=info");
    // 99 of "hi", then one "bye": once "bye" is on the clipboard, the pump has
    // taken all of them. Each write waits for the answer to a query of the
    // background colour asked after it, which the pump gives once it took the
    // write: writes waiting together would be one, the latest.
    auto view = d.add_session(
        "/bin/bash", {"-c",
                      "stty -icanon -echo; i=0; while [ $i -lt 99 ]; do printf '\\033]52;c;aGk=\\007\\033]11;?\\007'; "
                      "read -r -s -d $'\\a' _; i=$((i+1)); done; printf '\\033]52;c;Ynll\\007'; exec cat"});
    ASSERT_TRUE(d.run_until([&] { return d.platform().read_from_clipboard() == std::optional<std::string>("bye"); }));
    ui::log::flush();
    const std::string pid = std::to_string(view.read(d.app()).pid());
    std::vector<std::string> told;
    for (auto& m : log.messages(ui::log::Level::Info)) {
        if (m.find("OSC 52") != std::string::npos || m.find("copied") != std::string::npos) told.push_back(m);
    }
    ASSERT_EQ(told.size(), 11u) << told.back();
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(told[i], "terminal " + pid + ": OSC 52 writes the Clipboard");
    EXPECT_EQ(told.back(), "log: 90 more lines like \"terminal {}: OSC 52 writes the {}\" from pty " + pid +
                               " left out, past the first 10 in 60 s");
}

TEST_F(Pump, TheProgramsExitComesAfterItsLastOutput) {
    // The exit reaches the workspace only once everything the program wrote is on the grid.
    std::optional<int> status;
    std::string screen_at_exit;
    auto view = d.start_session("/bin/sh", {"-c",
                                            "i=0; while [ $i -lt 200 ]; do echo line$i; i=$((i+1)); done; "
                                            "printf last-words; exit 3"});
    auto emulator = d.term(view);
    auto watch = d.app().subscribe<term::TerminalEvent>(
        view, [&](ui::Entity<term::TerminalView>, const term::TerminalEvent& e, ui::App&) {
            if (auto* exited = std::get_if<term::view::events::Exited>(&e)) {
                status = exited->status;
                auto term = emulator->lock();
                screen_at_exit = term->text_between(vt::Point{vt::Line{0}, vt::Column{0}},
                                                    vt::Point{vt::Line{static_cast<int32_t>(term->screen_lines()) - 1},
                                                              vt::Column{term->columns() - 1}},
                                                    false);
            }
        });
    ASSERT_TRUE(d.run_until([&] { return status.has_value(); }));
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    EXPECT_NE(screen_at_exit.find("line199\nlast-words"), std::string::npos) << screen_at_exit;
}

}  // namespace
}  // namespace nuvoterminal::testing
