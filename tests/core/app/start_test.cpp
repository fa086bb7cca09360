// Start-up as a whole: the failures that end it with one error line, and the
// road to an open main window whose title and background follow the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app/desktop.h"
#include "src/app.h"
#include "src/main/run.h"
#include "src/workspace/workspace.h"
#include "support/log_capture.h"

namespace nuvoterminal::testing {
namespace {

using ui::log::Level;

TEST(Start, FailuresEndStartUpWithTheirErrorAndNoWindow) {
    struct Case {
        const char* name;
        std::optional<std::string> settings;
        bool home;
        std::string error_begins;
    };
    const Case cases[] = {
        {"settings that do not parse", std::string("{ \"font_size\": "), true, "settings: "},
        {"a font family the system lacks", std::string(R"({"font_family": "No Such Family"})"), true, "settings: "},
        {"no home folder", std::nullopt, false, "app: no home folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::LogCapture log("nuvoterminal=info");
        Desktop d(c.settings);
        if (!c.home) d.options.home = [] { return std::optional<std::string>(); };
        bool ok = main::launch(d.app(), d.platform(), d.options);
        EXPECT_FALSE(ok);
        EXPECT_EQ(d.main_window(), nullptr);
        auto errors = log.messages(Level::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].starts_with(c.error_begins)) << errors[0];
        for (const auto& line : log.lines()) {
            if (line.level == Level::Error) {
                EXPECT_EQ(line.target, "nuvoterminal");
            }
        }
    }
}

// A data folder where the scripts cannot go (read-only, full, or a file in
// its place, which fails for every user) costs shell integration, not the
// start: one warning, and the first session starts as if none were installed.
TEST(Start, ScriptsThatCannotBeWrittenLeaveSessionsWithoutIntegration) {
    test_support::LogCapture log("nuvoterminal=info");
    Desktop d(std::string(R"({"shell": "/bin/bash"})"));
    std::ofstream(d.home() / "data") << "not a folder";
    ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
    EXPECT_NE(d.main_window(), nullptr);
    const fs::path zsh = d.home() / "data" / "NUVOTerminal" / "shell-integration" / "zsh";
    EXPECT_EQ(log.messages(Level::Warn),
              std::vector<std::string>{"shell integration: cannot create " + zsh.string() +
                                       ": Not a directory (os error 20); sessions start without it"});
    EXPECT_TRUE(log.messages(Level::Error).empty());
    EXPECT_TRUE(log.has(Level::Info, "shell integration: none for /bin/bash; its folder goes unreported"));
    EXPECT_FALSE(d.app().has_global<term::shell::ShellIntegration>());
}

TEST(Start, OpensTheMainWindowCentredWithItsBackground) {
    test_support::LogCapture log("nuvoterminal=info");
    Desktop d(std::string(R"({"shell": "/bin/sh", "window_width": 3000, "window_height": 700,
                              "background_opacity": 0.9, "background_blur": false})"));
    d.platform().set_display(ui::Display{0, {{0, 0}, {1512, 982}}, {{0, 38}, {1512, 944}}, 1});
    ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
    auto window = d.main_window();
    ASSERT_NE(window, nullptr);
    auto* pw = d.headless(*window);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->content_size(), (ui::Size{1512, 700}));
    EXPECT_EQ(pw->bounds().origin, (ui::Point{0, 160}));
    auto infos = log.messages(Level::Info);
    EXPECT_EQ(std::count(infos.begin(), infos.end(),
                         "app: a kept side of 3000 px passes the screen's 1512; the window takes 1512"),
              1);
    EXPECT_EQ(
        std::count(infos.begin(), infos.end(), "app: main window open at 1512 by 700, blur: Transparent on linux"), 1);
    EXPECT_EQ(d.workspace(*window).read(d.app()).background().applied, ui::WindowBackground::Transparent);
}

// Each session's program notes the size it starts at, then the size it has
// whenever a line is typed: a program started at a guess notes the guess first.
TEST(Start, ProgramsStartAtTheSizeTheWindowLaysTheirGridOutAt) {
    Desktop d;
    const fs::path sizes = d.home() / "sizes";
    const fs::path shell = d.home() / "sized.sh";
    std::ofstream(shell) << "#!/bin/sh\n"
                         << "echo \"start $(stty size)\" >>'" << sizes.string() << "'\n"
                         << "while read -r line; do echo \"later $(stty size)\" >>'" << sizes.string() << "'; done\n";
    fs::permissions(shell, fs::perms::owner_all);
    fs::create_directories(d.settings_path().parent_path());
    // A size that neither 80 by 24 nor its pixels (640 by 384) would give.
    std::ofstream(d.settings_path()) << R"({"shell": ")" << shell.string()
                                     << R"(", "window_width": 1000, "window_height": 700})";
    ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
    auto window = d.main_window();
    ASSERT_NE(window, nullptr);
    auto* pw = d.headless(*window);
    pw->simulate_active(true);
    auto noted = [&] {
        std::vector<std::string> lines;
        std::ifstream in(sizes);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    auto noted_count = [&](std::size_t n) { return d.run_until([&] { return noted().size() >= n; }); };

    ASSERT_TRUE(noted_count(1));
    type_keys(*pw, "\n");
    ASSERT_TRUE(noted_count(2));
    auto lines = noted();
    EXPECT_NE(lines[0], "start 24 80");
    EXPECT_EQ(lines[0], "start " + lines[1].substr(std::string("later ").size()));

    // A new session starts at the size of the one shown beside it. Its
    // program may note that before the window shows the session; keys go to
    // it once it is shown.
    auto ws = d.workspace(*window);
    ws.update(d.app(),
              [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) { w.new_session(*window, cx); });
    ASSERT_TRUE(noted_count(3));
    ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).sessions().size() == 2; }));
    d.settle();
    type_keys(*pw, "\n");
    ASSERT_TRUE(noted_count(4));
    lines = noted();
    EXPECT_EQ(lines[2], lines[0]);
    EXPECT_EQ(lines[3], lines[1]);
}

// Without NUVO_LOG the program shows its own lines from info up, and every
// target's warnings and errors: a failed open or notification says why.
TEST(LogFilter, TheDefaultShowsEveryTargetsWarningsAndTheProgramsInfo) {
    const std::string before = ui::log::filter();
    ui::log::set_filter(main::kLogFilter);
    struct Case {
        const char* target;
        Level level;
        bool shown;
    };
    const Case cases[] = {
        {"nuvoterminal", Level::Info, true},
        {"nuvoterminal::app", Level::Info, true},
        {"nuvoterminal::term::tap", Level::Debug, false},
        {"nuvoterminal::updates", Level::Error, true},
        {"ui::desktop::open", Level::Warn, true},
        {"ui::desktop::notifications", Level::Error, true},
        {"ui::desktop::notifications", Level::Info, false},
        {"nuvo_component", Level::Warn, true},
        {"nuvo_component", Level::Info, false},
        {"nuvoterminalx", Level::Warn, true},
        {"nuvoterminalx", Level::Info, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {}", c.target, ui::log::level_name(c.level)));
        EXPECT_EQ(ui::log::enabled(c.level, c.target), c.shown);
    }
    ui::log::set_filter(before);
}

TEST(Place, ClampsEachSideToTheWorkAreaAndCentres) {
    struct Case {
        ui::Size kept;
        std::optional<ui::Bounds> area;
        ui::Size size;
        ui::Point origin;
    };
    const Case cases[] = {
        {{3000, 2000}, ui::Bounds{{0, 0}, {1512, 944}}, {1512, 944}, {0, 0}},
        {{1512, 500}, ui::Bounds{{0, 0}, {1512, 944}}, {1512, 500}, {0, 222}},
        {{1201, 761}, ui::Bounds{{100, 30}, {1920, 1040}}, {1201, 761}, {460, 170}},  // 459.5 and 169.5 round up
        {{1200, 760}, std::nullopt, {1200, 760}, {0, 0}},
    };
    for (const auto& c : cases) {
        auto p = app::place(c.kept, c.area);
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.origin, c.origin);
    }
}

}  // namespace
}  // namespace nuvoterminal::testing
