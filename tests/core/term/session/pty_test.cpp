#include "src/term/session/pty.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/term/session/shell.h"
#include "src/term/stream/prompts.h"
#include "support/log_capture.h"
#include "support/proc.h"
#include "support/temp_dir.h"

namespace nuvoterminal::term::pty {
namespace {

using ui::log::Level;
namespace fs = std::filesystem;

TEST(Fit, ClampsToWhatAPtyHolds) {
    struct Case {
        std::size_t columns, lines;
        uint16_t cw, ch;
        uint16_t want_columns, want_lines;
        std::size_t errors;
    };
    const Case cases[] = {
        {1, 0, 8, 16, 2, 1, 0},
        {80, 24, 8, 16, 80, 24, 0},
        {10000, 5000, 8, 16, 8191, 4095, 2},
        {40000, 40000, 1, 1, 32767, 32767, 2},
        {100, 70000, 8, 0, 100, 32767, 1},  // a cell height of 0 counts as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{}x{} cells of {}x{}", c.columns, c.lines, c.cw, c.ch));
        test_support::LogCapture logs{"nuvoterminal=trace"};
        const vt::WindowSize size = fit(c.columns, c.lines, c.cw, c.ch);
        EXPECT_EQ(size.columns, c.want_columns);
        EXPECT_EQ(size.lines, c.want_lines);
        EXPECT_EQ(size.cell_width, c.cw);
        EXPECT_EQ(size.cell_height, c.ch);
        EXPECT_EQ(logs.messages(Level::Error).size(), c.errors);
    }
    test_support::LogCapture logs{"nuvoterminal=trace"};
    fit(10, 5000, 8, 16);
    EXPECT_TRUE(logs.has(Level::Error, "pty: 5000 cells of 16 px pass what a pty holds; 4095 kept"));
}

TEST(Environment, BasePairsThenTheLaunchsPairs) {
    const char* lang = std::getenv("LANG");
    const std::optional<std::string> saved = lang ? std::optional<std::string>(lang) : std::nullopt;
    Launch launch{.env = {{"TERM", "dumb"}, {"X", "1"}, {"X", "2"}}};

    ::unsetenv("LANG");
    auto env = environment(launch);
    EXPECT_EQ(env["TERM"], "dumb");
    EXPECT_EQ(env["COLORTERM"], "truecolor");
    EXPECT_EQ(env["LANG"], "en_US.UTF-8");
    EXPECT_EQ(env["X"], "2");

    ::setenv("LANG", "", 1);  // an empty LANG is the user's choice
    EXPECT_FALSE(environment(launch).contains("LANG"));
    if (saved)
        ::setenv("LANG", saved->c_str(), 1);
    else
        ::unsetenv("LANG");
}

TEST(Spawn, FailuresNameTheCommandAndTheFolder) {
    const test_support::TempDir dir("nuvo-plain");
    const fs::path plain = dir / "plain";
    std::ofstream(plain) << "#!/bin/sh\n";
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        std::string_view name;
        Launch launch;
        std::string error;
    };
    const Case cases[] = {
        {"missing shell", Launch{.folder = "/", .command = Command{"/nonexistent/zsh", {"-l"}}},
         "pty: cannot start /nonexistent/zsh \"-l\" in /: execve /nonexistent/zsh failed: No such file or directory "
         "(os error 2)"},
        {"not executable", Launch{.folder = "/", .command = Command{plain.string(), {}}},
         fmt::format("pty: cannot start {0} in /: execve {0} failed: Permission denied (os error 13)", plain.string())},
        {"missing folder", Launch{.folder = "/no/such/folder", .command = Command{"/bin/sh", {}}},
         "pty: cannot start /bin/sh in /no/such/folder: chdir /no/such/folder failed: No such file or directory (os "
         "error 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto spawned = spawn(c.launch, 80, 24, 8, 16, vt::Options{});
        ASSERT_FALSE(spawned.has_value());
        EXPECT_EQ(spawned.error().alternate(), c.error);
    }
}

// Collects a session's events until `done` says so or 20 s pass.
template <class Done>
std::vector<PtyEvent> collect(outbox::Reader& rx, Done done) {
    std::vector<PtyEvent> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        for (auto& e : rx.take(SIZE_MAX)) got.push_back(std::move(e));
        if (done(got)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
}

template <class T>
std::vector<T> all(const std::vector<PtyEvent>& events) {
    std::vector<T> out;
    for (const auto& e : events) {
        if (const T* t = std::get_if<T>(&e)) out.push_back(*t);
    }
    return out;
}

bool has_done(const std::vector<PtyEvent>& events, std::optional<int32_t> status) {
    for (const auto& m : all<marks::Mark>(events)) {
        if (m.kind == marks::Mark::Kind::Done && m.status == status) return true;
    }
    return false;
}

std::size_t count(const std::vector<PtyEvent>& events, marks::Mark::Kind kind) {
    std::size_t n = 0;
    for (const auto& m : all<marks::Mark>(events)) n += m.kind == kind;
    return n;
}

// Real shells, started through the real launch rules with the installed scripts, in a real pseudo-terminal.
class ShellHome : public ::testing::Test {
protected:
    virtual std::string shell_name() const { return "zsh"; }

    void SetUp() override {
        if (::access(("/usr/bin/" + shell_name()).c_str(), X_OK) != 0) {
            GTEST_SKIP() << shell_name() << " is not installed";
        }
        ASSERT_FALSE(root_.empty());
        home_ = root_ / "home";
        work_ = root_ / "work 100%";
        integration_ = root_ / "integration";
        fs::create_directories(home_);
        fs::create_directories(work_);
        ASSERT_TRUE(shell::install(integration_).has_value());
        // An isolated home: no start files of the machine's user take part.
        for (const char* name : {"HOME", "SHELL", "ZDOTDIR", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "PROMPT_COMMAND"}) {
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
            ::unsetenv(name);
        }
        ::setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("HOME");
        ::unsetenv("SHELL");
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

    test_support::TempDir temp_{"nuvo-shell"};
    const fs::path& root_ = temp_.path();
    fs::path home_, work_, integration_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

class RealShell : public ShellHome, public ::testing::WithParamInterface<std::string> {
protected:
    std::string shell_name() const override { return GetParam(); }
};

TEST_P(RealShell, ReportsFolderAndMarksAroundACommand) {
    // The login route: no shell in the settings, the user's shell from SHELL.
    ::setenv("SHELL", ("/usr/bin/" + GetParam()).c_str(), 1);
    auto launch = shell::launch("", work_.string(), integration_);
    ASSERT_TRUE(launch.has_value()) << launch.error().alternate();
    EXPECT_TRUE(launch->reports_folder);
    auto spawned = spawn(std::move(*launch), 80, 24, 8, 16, vt::Options{});
    ASSERT_TRUE(spawned.has_value()) << spawned.error().alternate();
    Pty& pty = spawned->pty;
    auto& rx = spawned->events;

    // The first prompt: the folder and a prompt mark.
    auto first = collect(rx, [](const auto& got) { return count(got, marks::Mark::Kind::Input) >= 1; });
    const auto folders = all<Folder>(first);
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.back().path, work_);
    EXPECT_GE(count(first, marks::Mark::Kind::Prompt), 1u);

    // A failing command: C, D;1, and the next prompt.
    pty.sender().input(std::string_view("false\r"));
    auto second =
        collect(rx, [](const auto& got) { return has_done(got, 1) && count(got, marks::Mark::Kind::Input) >= 1; });
    EXPECT_GE(count(second, marks::Mark::Kind::Output), 1u);
    EXPECT_TRUE(has_done(second, 1));

    // The launch rules' variables are restored for programs started from the shell.
    const bool fish = GetParam() == "fish";
    pty.sender().input(fish ? std::string_view("set -q NUVO_FISH_XDG_DATA_DIRS; or echo \"[unset]\"\r")
                            : std::string_view("echo \"[${ZDOTDIR-unset}|${NUVO_BASH_LOGIN-unset}]\"\r"));
    auto third = collect(rx, [](const auto& got) { return has_done(got, 0); });
    EXPECT_TRUE(has_done(third, 0));
    {
        auto term = pty.term()->lock();
        std::string screen;
        for (int32_t line = term->topmost_line().value; line <= term->bottommost_line().value; ++line) {
            screen += term->text_between(vt::Point{vt::Line{line}, vt::Column{0}},
                                         vt::Point{vt::Line{line}, vt::Column{term->columns() - 1}}, false);
            screen += "\n";
        }
        EXPECT_NE(screen.find(fish ? "[unset]" : "[unset|unset]"), std::string::npos) << screen;
        // The prompt marks became prompt regions in the grid.
        bool prompt_cell = false;
        for (int32_t line = term->topmost_line().value; line <= term->bottommost_line().value && !prompt_cell; ++line) {
            for (uint32_t col = 0; col < term->columns() && !prompt_cell; ++col) {
                auto p = prompts::part(*term, line, col);
                prompt_cell = p && p->kind == prompts::Region::Prompt;
            }
        }
        EXPECT_TRUE(prompt_cell);
    }

    // Exiting ends the session: the engine reports the child's exit.
    pty.sender().input(std::string_view("exit\r"));
    auto last = collect(rx, [](const auto& got) {
        for (const auto& e : got) {
            if (const auto* t = std::get_if<vt::Event>(&e); t && std::holds_alternative<vt::events::ChildExit>(*t))
                return true;
        }
        return false;
    });
    bool exited = false;
    for (const auto& e : last) {
        if (const auto* t = std::get_if<vt::Event>(&e)) exited |= std::holds_alternative<vt::events::ChildExit>(*t);
    }
    EXPECT_TRUE(exited);
}

std::string screen_text(const Pty& pty) {
    auto term = pty.term()->lock();
    std::string screen;
    for (int32_t line = term->topmost_line().value; line <= term->bottommost_line().value; ++line) {
        screen += term->text_between(vt::Point{vt::Line{line}, vt::Column{0}},
                                     vt::Point{vt::Line{line}, vt::Column{term->columns() - 1}}, false);
        screen += "\n";
    }
    return screen;
}

// The user's own start files still run, from the places the user keeps them.
TEST_P(RealShell, UserStartFilesStillRun) {
    std::string expected;
    if (GetParam() == "zsh") {
        const fs::path zdot = home_ / "zdot";
        fs::create_directories(zdot);
        std::ofstream(zdot / ".zshenv") << "export NUVO_T_ENV=zshenv\n";
        std::ofstream(zdot / ".zshrc") << "export NUVO_T_RC=zshrc\n";
        ::setenv("ZDOTDIR", zdot.c_str(), 1);
        expected = "[zshenv:zshrc:" + zdot.string() + "]";
    } else if (GetParam() == "bash") {
        std::ofstream(home_ / ".bash_profile") << "export NUVO_T_ENV=profile NUVO_T_RC=login\n";
        std::ofstream(home_ / ".bashrc") << "export NUVO_T_RC=bashrc\n";
        expected = "[profile:login:]";
    } else {
        fs::create_directories(home_ / ".config/fish");
        std::ofstream(home_ / ".config/fish/config.fish") << "set -gx NUVO_T_ENV fish; set -gx NUVO_T_RC config\n";
        expected = "[fish:config:]";
    }
    auto launch = shell::launch("/usr/bin/" + GetParam(), work_.string(), integration_);
    ::unsetenv("ZDOTDIR");
    ASSERT_TRUE(launch.has_value());
    auto spawned = spawn(std::move(*launch), 120, 24, 8, 16, vt::Options{});
    ASSERT_TRUE(spawned.has_value()) << spawned.error().alternate();
    collect(spawned->events, [](const auto& got) { return count(got, marks::Mark::Kind::Input) >= 1; });
    spawned->pty.sender().input(GetParam() == "fish"
                                    ? std::string_view("echo \"[$NUVO_T_ENV:$NUVO_T_RC:]\"\r")
                                    : std::string_view("echo \"[$NUVO_T_ENV:$NUVO_T_RC:$ZDOTDIR]\"\r"));
    collect(spawned->events, [](const auto& got) { return has_done(got, 0); });
    const std::string screen = screen_text(spawned->pty);
    EXPECT_NE(screen.find(expected), std::string::npos) << screen;
}

TEST_F(ShellHome, ZshWithoutPromptPercentWarnsAndStillReports) {
    std::ofstream(home_ / ".zshrc") << "setopt no_prompt_percent\nPS1='> '\n";
    auto launch = shell::launch("/usr/bin/zsh", work_.string(), integration_);
    ASSERT_TRUE(launch.has_value());
    auto spawned = spawn(std::move(*launch), 120, 24, 8, 16, vt::Options{});
    ASSERT_TRUE(spawned.has_value());
    auto first = collect(spawned->events, [](const auto& got) { return !all<Folder>(got).empty(); });
    spawned->pty.sender().input(std::string_view("false\r"));
    auto second = collect(spawned->events, [](const auto& got) { return has_done(got, 1); });
    EXPECT_TRUE(has_done(second, 1));
    EXPECT_EQ(count(first, marks::Mark::Kind::Prompt) + count(second, marks::Mark::Kind::Prompt), 0u);
    const std::string screen = screen_text(spawned->pty);
    EXPECT_NE(screen.find("NUVOTerminal: zsh marks no prompt while prompt_percent is off (setopt prompt_percent)"),
              std::string::npos)
        << screen;
}

class Bash : public ShellHome {
protected:
    std::string shell_name() const override { return "bash"; }
};

std::vector<std::string> titles(const std::vector<PtyEvent>& events) {
    std::vector<std::string> out;
    for (const auto& t : all<Title>(events)) out.push_back(t.text);
    return out;
}

// bash titles the command line while it runs and the folder at the prompt, beside the user's own
// PS0, PROMPT_COMMAND and DEBUG trap; a line that its history leaves out is never titled with an
// older one. Each command waits on a line of input, so its title is read while it runs (titles
// waiting together are merged into the last), and the user's PS0 reports a folder of its own
// after ours, so that report tells that the title, if any, has come.
TEST_F(Bash, TitlesTheRunningCommandLineAndTheFolderAtThePrompt) {
    std::ofstream(home_ / ".bash_profile") << "PS0='\\e]7;file:///own/ps0\\a'\n"
                                              "PROMPT_COMMAND='own_prompt=1'\n"
                                              "trap 'own_trap=1' DEBUG\n"
                                              "HISTCONTROL=ignoreboth\n";
    auto launch = shell::launch("/usr/bin/bash", work_.string(), integration_);
    ASSERT_TRUE(launch.has_value());
    auto spawned = spawn(std::move(*launch), 120, 24, 8, 16, vt::Options{});
    ASSERT_TRUE(spawned.has_value()) << spawned.error().alternate();
    auto& rx = spawned->events;
    const std::string folder = "work 100%";
    auto first = collect(rx, [](const auto& got) { return count(got, marks::Mark::Kind::Input) >= 1; });
    ASSERT_EQ(titles(first), std::vector<std::string>{folder});

    struct Step {
        const char* name;
        std::string_view line;
        std::vector<std::string> running;  // the titles while the command runs
    };
    const Step steps[] = {
        {"a command", "read -r build\r", {"read -r build"}},
        {"a repeat that history leaves out", "read -r build\r", {}},
        {"a line with a blank in front, left out of the history", " read -r secret\r", {}},
        // Typed with quoted-insert: an ESC and a BEL in the line itself cannot end the title early.
        {"control characters in the line",
         "read -r x # a\x16\x1b]2;evil\x16\x07"
         "b\r",
         {"read -r x # a]2;evilb"}},
        {"the user sets PS0 anew",
         "PS0='\\e]7;file:///own/ps0\\a'; read -r x\r",
         {"PS0='\\e]7;file:///own/ps0\\a'; read -r x"}},
        {"a command after that", "read -r again\r", {"read -r again"}},
        {"history turned off", "set +o history; read -r x\r", {"set +o history; read -r x"}},
        {"a line while history is off", "read -r unrecorded\r", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        spawned->pty.sender().input(step.line);
        auto running = collect(rx, [](const auto& got) {
            return std::ranges::any_of(all<Folder>(got), [](const Folder& f) { return f.path == "/own/ps0"; });
        });
        EXPECT_EQ(count(running, marks::Mark::Kind::Output), 1u);
        EXPECT_EQ(titles(running), step.running);
        spawned->pty.sender().input(std::string_view("\r"));
        auto after = collect(rx, [](const auto& got) {
            return count(got, marks::Mark::Kind::Done) >= 1 && count(got, marks::Mark::Kind::Input) >= 1;
        });
        EXPECT_TRUE(has_done(after, 0));
        EXPECT_EQ(titles(after), std::vector<std::string>{folder}) << "the folder again at the prompt";
    }

    spawned->pty.sender().input(std::string_view("echo \"[${own_prompt-}:${own_trap-}]\"\r"));
    collect(rx, [](const auto& got) { return has_done(got, 0); });
    const std::string screen = screen_text(spawned->pty);
    EXPECT_NE(screen.find("[1:1]"), std::string::npos) << "the own prompt command and DEBUG trap ran\n" << screen;
}

INSTANTIATE_TEST_SUITE_P(Shells, RealShell, ::testing::Values("zsh", "bash", "fish"),
                         [](const auto& info) { return info.param; });

TEST(Pty, DroppingClosesTheSessionAndTheChannel) {
    test_support::LogCapture logs{"nuvoterminal=trace"};
    auto spawned = spawn(Launch{.folder = "/", .command = Command{"/bin/sleep", {"30"}}}, 80, 24, 8, 16, vt::Options{});
    ASSERT_TRUE(spawned.has_value()) << spawned.error().alternate();
    const uint32_t pid = spawned->pty.pid();
    auto rx = std::move(spawned->events);
    std::optional<Pty> pty(std::move(spawned->pty));
    pty->resize(100, 30, 8, 16);
    EXPECT_EQ(pty->term()->lock()->columns(), 100u);
    pty.reset();
    EXPECT_TRUE(logs.has(Level::Info, fmt::format("pty {}: closing", pid)));
    // The reader thread hangs up and reaps the child; then every sender is gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!rx.is_closed() && std::chrono::steady_clock::now() < deadline) {
        rx.take(SIZE_MAX);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(rx.is_closed());
    EXPECT_TRUE(logs.has(Level::Info, fmt::format("pty {}: hung up, {}", pid, SIGHUP)));
}

// A program that writes faster than the view takes what it says is held back
// by the pseudo-terminal: the reader stops while too much waits for the view,
// and goes on, losing nothing, once the view has taken it.
TEST(Pty, AFloodWaitsInThePseudoTerminalWhileTheViewIsBehind) {
    constexpr std::size_t kReports = 300000;
    const std::string script =
        fmt::format("yes '\033]7;file:///tmp\033\\' | head -n {}; printf '\033]2;end\007'; exec sleep 1000", kReports);
    std::optional<ui::Result<Spawned>> spawned(
        spawn(Launch{.folder = "/", .command = Command{"/bin/sh", {"-c", script}}}, 80, 24, 8, 16, vt::Options{}));
    ASSERT_TRUE(spawned->has_value()) << spawned->error().alternate();
    auto rx = std::move((*spawned)->events);

    std::size_t folders = 0;
    std::size_t largest = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A slow view: the program has time to run far ahead of it, most of all
    // before the first take.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<PtyEvent> taken = rx.take(SIZE_MAX);
        largest = std::max(largest, taken.size());
        folders += all<Folder>(taken).size();
        for (const auto& t : all<Title>(taken)) ended |= t.text == "end";
    }
    ASSERT_TRUE(ended) << "the reader was not woken after the view caught up; " << folders << " reports taken";
    EXPECT_EQ(folders, kReports);
    // What waits is bounded (a megabyte of events and the burst the reader
    // was parsing when it stopped), far below the whole flood.
    EXPECT_LT(largest, kReports / 5) << "the reader did not stop while the view was behind";

    // The session ends before the next test counts descriptors.
    spawned.reset();
    collect(rx, [&](const auto&) { return rx.is_closed(); });
    EXPECT_TRUE(rx.is_closed());
}

// The descriptors this process has open, each with what it refers to.
std::set<std::pair<std::string, std::string>> open_descriptors() {
    std::set<std::pair<std::string, std::string>> fds;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        fds.emplace(entry.path().filename().string(), fs::read_symlink(entry.path(), ec).string());
    }
    return fds;
}

// Those of `now` that were not open in `before`. Other tests in this process
// may still be closing theirs, so only descriptors opened since count.
std::vector<std::pair<std::string, std::string>> opened_since(
    const std::set<std::pair<std::string, std::string>>& before,
    const std::set<std::pair<std::string, std::string>>& now) {
    std::vector<std::pair<std::string, std::string>> added;
    std::ranges::set_difference(now, before, std::back_inserter(added));
    return added;
}

std::string comm(pid_t pid) {
    const std::string name = test_support::proc_file(pid, "comm").value_or("");
    return name.substr(0, name.find('\n'));
}

TEST(Pty, ClosingASessionWhoseProgramIgnoresHangUpLeavesNothingBehind) {
    const auto before = open_descriptors();
    std::optional<ui::Result<Spawned>> spawned(
        spawn(Launch{.folder = "/", .command = Command{"/bin/sh", {"-c", "trap '' HUP; exec sleep 1000"}}}, 80, 24, 8,
              16, vt::Options{}));
    ASSERT_TRUE(spawned->has_value()) << spawned->error().alternate();
    const pid_t pid = static_cast<pid_t>((*spawned)->pty.pid());
    auto rx = std::move((*spawned)->events);
    // Once it runs sleep, the program ignores SIGHUP for good.
    const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (comm(pid) != "sleep" && std::chrono::steady_clock::now() < ready_by) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(comm(pid), "sleep");

    spawned.reset();
    // The reader thread hangs up, kills and reaps; then it drops every sender.
    collect(rx, [&](const auto&) { return rx.is_closed(); });
    ASSERT_TRUE(rx.is_closed()) << "the reader thread still waits for its program";
    EXPECT_EQ(::kill(pid, 0), -1);
    // The loop's parts close their descriptors as the thread unwinds, which can be just
    // after the last sender has gone.
    const auto closed_by = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!opened_since(before, open_descriptors()).empty() && std::chrono::steady_clock::now() < closed_by) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_THAT(opened_since(before, open_descriptors()), ::testing::IsEmpty());
}

}  // namespace
}  // namespace nuvoterminal::term::pty

namespace nuvoterminal::term::pty {
namespace {

// A held program that no longer waits at its gate, having run on its own once
// the hold limit passed (a window slow to lay out) or ended, is let go
// quietly: no SIGPIPE, which ends a process that keeps that signal's default
// action, and no error.
TEST(Pty, StartingAProgramThatNoLongerWaitsIsQuiet) {
    test_support::LogCapture logs{"nuvoterminal=debug"};
    auto spawned =
        spawn(Launch{.folder = "/", .command = Command{"/bin/true", {}}}, 80, 24, 8, 16, vt::Options{}, Start::Held);
    ASSERT_TRUE(spawned.has_value()) << spawned.error().alternate();
    const uint32_t pid = spawned->pty.pid();
    auto rx = std::move(spawned->events);
    // Not reaped before its exit is told, so the id is still its own.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    const auto exited = [](const std::vector<PtyEvent>& got) {
        return std::any_of(got.begin(), got.end(), [](const auto& e) {
            const auto* t = std::get_if<vt::Event>(&e);
            return t && std::holds_alternative<vt::events::ChildExit>(*t);
        });
    };
    ASSERT_TRUE(exited(collect(rx, exited))) << "the program's end was never told";

    struct sigaction dfl {
    }, old{};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, &old);
    spawned->pty.start();
    ::sigaction(SIGPIPE, &old, nullptr);
    EXPECT_TRUE(logs.has(Level::Debug, fmt::format("pty {}: the program no longer waited to start", pid)));
    EXPECT_TRUE(logs.messages(Level::Error).empty());
}

TEST(Pty, DroppingAfterTheLoopEndedOnlyLogsAtDebug) {
    auto spawned = spawn(Launch{.folder = "/", .command = Command{"/bin/true", {}}}, 80, 24, 8, 16, vt::Options{});
    ASSERT_TRUE(spawned.has_value()) << spawned.error().alternate();
    const uint32_t pid = spawned->pty.pid();
    auto rx = std::move(spawned->events);
    std::optional<Pty> pty(std::move(spawned->pty));
    auto events = collect(rx, [](const auto& got) {
        for (const auto& e : got) {
            if (const auto* t = std::get_if<vt::Event>(&e); t && std::holds_alternative<vt::events::Exit>(*t))
                return true;
        }
        return false;
    });
    bool child_exit = false;
    for (const auto& e : events) {
        if (const auto* t = std::get_if<vt::Event>(&e)) child_exit |= std::holds_alternative<vt::events::ChildExit>(*t);
    }
    EXPECT_TRUE(child_exit);
    test_support::LogCapture logs{"nuvoterminal=trace"};
    pty.reset();
    EXPECT_TRUE(logs.has(Level::Debug, fmt::format("pty {}: the event loop had already stopped", pid)));
    EXPECT_FALSE(logs.has(Level::Info, fmt::format("pty {}: closing", pid)));
}

}  // namespace
}  // namespace nuvoterminal::term::pty
