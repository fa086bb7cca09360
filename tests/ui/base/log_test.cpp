/*
 * Drives the log from its filter to its sink, the chaining of errors, and the limit on lines that
 * a program's output can cause. Filter and sink belong to the whole process, so each log test
 * holds a Captured or a LogCapture for as long as it writes. A limited line has to pass the filter
 * first and is then counted by target, template and session. Past the limit it is only counted,
 * and the count is written by flush() or by a thread of the log's own once the window is over.
 */
#include "ui/base/log.h"
#include "ui/base/error.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/scoped_env.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes over the process-wide sink and keeps each line as "LEVEL target message". The sink holds a
// pointer to this object, so it must stay where it was made while the sink is set.
struct Captured {
    std::vector<std::string> lines;
    // Read before the constructor's body and before a test sets its own filter, so the destructor
    // can put the old one back.
    std::string filter_before = ui::log::filter();
    Captured() {
        ui::log::set_sink([this](const ui::log::Record& r) {
            lines.push_back(fmt::format("{} {} {}", ui::log::level_name(r.level), r.target, r.message));
        });
    }
    // The sink goes first: it writes into `lines`, which is destroyed right after this body.
    ~Captured() {
        ui::log::set_sink({});
        ui::log::set_filter(filter_before);
    }
};

// A directive covers its target and the modules beneath it, up to a "::", so a longer word that
// merely starts alike is not covered. Of two that match, the longer decides: a trace line of the
// term module passes under "=trace" while its sibling stays at "=warn". A bare level holds for
// every target and a bare target lets even trace through. An unknown level hides even errors, and
// spaces and case do not matter.
TEST(LogFilter, DirectivesMatchByModulePrefixLongestWins) {
    struct Case {
        const char* filter;
        ui::log::Level level;
        const char* target;
        bool shown;
    };
    using L = ui::log::Level;
    const Case cases[] = {
        {"nuvoterminal=info", L::Info, "nuvoterminal::app", true},
        {"nuvoterminal=info", L::Debug, "nuvoterminal::app", false},
        {"nuvoterminal=info", L::Error, "nuvo_component", false},
        {"nuvoterminal=info", L::Info, "nuvoterminalx", false},
        {"nuvoterminal=warn,nuvoterminal::term=trace", L::Trace, "nuvoterminal::term::pty", true},
        {"nuvoterminal=warn,nuvoterminal::term=trace", L::Info, "nuvoterminal::app", false},
        {"debug", L::Debug, "anything::at_all", true},
        {"nuvoterminal", L::Trace, "nuvoterminal::x", true},
        {"nuvoterminal=off", L::Error, "nuvoterminal", false},
        {"nuvoterminal=bogus", L::Error, "nuvoterminal", false},
        {" nuvoterminal = DEBUG ", L::Debug, "nuvoterminal", true},
    };
    Captured cap;
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} / {}", c.filter, c.target));
        // Each call replaces the whole filter, so no case sees the directives of the one before.
        ui::log::set_filter(c.filter);
        EXPECT_EQ(ui::log::enabled(c.level, c.target), c.shown);
    }
}

TEST(LogFilter, FormatsOnlyWhatPasses) {
    Captured cap;
    ui::log::set_filter("nuvoterminal=info");
    ui::log::info("nuvoterminal::app", "app: {} sessions, scale {}", 3, 1.1f);
    ui::log::debug("nuvoterminal::app", "app: hidden");
    // An ASSERT, because the next check indexes the first line and would read past the end of an
    // empty vector.
    ASSERT_EQ(cap.lines.size(), 1u);
    // Floats print in their shortest round-tripping form.
    EXPECT_EQ(cap.lines[0], "INFO nuvoterminal::app app: 3 sessions, scale 1.1");
}

TEST(LogFilter, InitTakesTheProgramsDefaultUnlessNuvoLogIsSet) {
    Captured cap;
    {
        // The variable has to be absent here: a value inherited from the shell that runs the tests
        // would win over the default.
        test_support::ScopedEnv env("NUVO_LOG", std::nullopt);
        ui::log::init("app=debug");
        EXPECT_EQ(ui::log::filter(), "app=debug");
        EXPECT_TRUE(ui::log::enabled(ui::log::Level::Debug, "app::x"));
        EXPECT_FALSE(ui::log::enabled(ui::log::Level::Error, "ui::gpu"));
    }
    {
        // The variable replaces the default rather than adding to it: even an error of app::x is
        // hidden now, though "app=debug" would have shown it.
        test_support::ScopedEnv env("NUVO_LOG", "ui=warn");
        ui::log::init("app=debug");
        EXPECT_EQ(ui::log::filter(), "ui=warn");
        EXPECT_FALSE(ui::log::enabled(ui::log::Level::Error, "app::x"));
        EXPECT_TRUE(ui::log::enabled(ui::log::Level::Warn, "ui::gpu"));
    }
}

// Each context() puts a new message in front and moves the old one to the head of the causes, so
// they read from the outermost to the root. The root is still "permission denied" after two wraps.
TEST(Error, ContextChainsCausesAndAlternateJoinsThem) {
    ui::Error root("permission denied");
    ui::Error mid = root.context("cannot write /x/settings.json");
    ui::Error top = mid.context("settings: the theme stays");
    EXPECT_EQ(top.message(), "settings: the theme stays");
    EXPECT_EQ(top.causes(), (std::vector<std::string>{"cannot write /x/settings.json", "permission denied"}));
    EXPECT_EQ(top.alternate(), "settings: the theme stays: cannot write /x/settings.json: permission denied");

    ui::Result<int> failed = ui::fail("pty: spawn failed for {}", "zsh");
    // For a Result the context is added to the error it holds, with the formatted text of fail()
    // as the cause.
    auto wrapped = ui::context(failed, "app: cannot open");
    ASSERT_FALSE(wrapped);
    EXPECT_EQ(wrapped.error().alternate(), "app: cannot open: pty: spawn failed for zsh");
    // A value passes through untouched; the text matters to failures only.
    EXPECT_EQ(*ui::context(ui::Result<int>(7), "unused"), 7);
}

// The session whose program caused the limited lines.
constexpr ui::log::Session kSession{4242};

// The lines a program's output can cause: at most a few of a kind, then their count.
TEST(LimitedLines, TwentyThousandOfAKindWriteTheFirstAndEndWithTheirCount) {
    test_support::LogCapture log("app=info");
    for (int i = 0; i < 20000; ++i) {
        ui::log::limited::warn("app::files", kSession, "files: {} is unreadable: {}", fmt::format("/gone/{}", i),
                               "No such file or directory");
    }
    // Another template is another kind, so this passes although the first kind is used up. It also
    // comes before the count, which nothing has asked for yet.
    ui::log::warn("app::files", "files: a line of another kind");
    std::vector<std::string> want;
    // The paths differ in every line, yet all belong to one kind, because the template is compared
    // and not the finished text.
    for (int i = 0; i < 10; ++i)
        want.push_back(fmt::format("files: /gone/{} is unreadable: No such file or directory", i));
    want.push_back("files: a line of another kind");
    EXPECT_EQ(log.messages(ui::log::Level::Warn), want);

    // The program's end tells what its windows left out.
    ui::log::flush();
    const auto lines = log.lines();
    // Ten first lines, the other kind and one count. The count bears the level and target of the
    // lines it stands for.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.back().level, ui::log::Level::Warn);
    EXPECT_EQ(lines.back().target, "app::files");
    EXPECT_EQ(lines.back().message,
              "log: 19990 more lines like \"files: {} is unreadable: {}\" from pty 4242 left out, past the first 10 in "
              "60 s");
    // A count that was told is gone, so a second flush has nothing to write.
    ui::log::flush();
    EXPECT_EQ(log.lines().size(), 12u) << "told once";
}

TEST(LimitedLines, EachSessionGetsItsFirstLinesOfAKind) {
    test_support::LogCapture log("app=info");
    const ui::log::Session sessions[] = {{100}, {200}};
    for (const ui::log::Session session : sessions) {
        // Fifteen lines per session: 10 written and 5 counted for each, though target and template
        // are the same.
        for (int i = 0; i < 15; ++i) ui::log::limited::warn("app::pty", session, "pty: OSC 133;{} is no mark", i);
    }
    // The user's own failure of the same template is never held back.
    ui::log::warn("app::pty", "pty: OSC 133;{} is no mark", "mine");
    const auto warnings = log.messages(ui::log::Level::Warn);
    // 10 + 10 from the sessions and one from the plain call make 21, so index 10 is where the
    // second session begins.
    ASSERT_EQ(warnings.size(), 21u);
    EXPECT_EQ(warnings[10], "pty: OSC 133;0 is no mark") << "the second session's first line";
    EXPECT_EQ(warnings.back(), "pty: OSC 133;mine is no mark");
    ui::log::flush();
    // Reading again returns everything from the start; past the 21 lines seen above only the two
    // counts remain, in the order the sessions began.
    const auto lines = log.messages(ui::log::Level::Warn);
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 21, lines.end()),
        (std::vector<std::string>{
            "log: 5 more lines like \"pty: OSC 133;{} is no mark\" from pty 100 left out, past the first 10 in 60 s",
            "log: 5 more lines like \"pty: OSC 133;{} is no mark\" from pty 200 left out, past the first 10 in 60 s"}));
}

TEST(LimitedLines, LinesTheFilterDropsAreNotCounted) {
    test_support::LogCapture log("app=warn");
    // Dropped by "app=warn" before the limit sees them. Had they been counted, the flush below
    // would have told of 40 lines left out.
    for (int i = 0; i < 50; ++i) ui::log::limited::info("app::pty", kSession, "pty {}: mouse on", i);
    ui::log::limited::warn("app::pty", kSession, "pty: OSC 133;{} is no mark", "X");
    ui::log::flush();
    EXPECT_EQ(log.messages(), std::vector<std::string>{"pty: OSC 133;X is no mark"});
}

TEST(LimitedLines, TheCountComesByItselfOnceTheWindowIsOver) {
    // A window short enough to wait out: as a rule 2 lines are written and 3 counted. On a slow
    // machine the loop may run into a second window, so the checks below rely on the sum of 5 and
    // not on the split.
    test_support::LogCapture log("app=info", {.lines = 2, .window = std::chrono::milliseconds(300)});
    for (int i = 0; i < 5; ++i) ui::log::limited::error("app::git", kSession, "git panel: {} did not read", i);
    // Neither another line nor the program's end: the count comes on its own.
    std::size_t told = 0;
    std::size_t written = 0;
    // Only a bound against hanging; the loop ends as soon as all five lines are accounted for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (written + told < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // lines() returns everything captured so far, so each round counts anew instead of adding
        // to the last.
        told = written = 0;
        for (const auto& line : log.lines()) {
            unsigned n = 0;
            // The result is 1 only when the text starts with "log: " and a number follows, which
            // tells a count from a written line.
            if (std::sscanf(line.message.c_str(), "log: %u more lines like", &n) == 1) {
                told += n;
            } else {
                ++written;
            }
        }
    }
    EXPECT_EQ(written + told, 5u);
    EXPECT_GE(told, 1u);
    EXPECT_EQ(log.lines().back().message, fmt::format("log: {} more lines like \"git panel: {{}} did not read\" from "
                                                      "pty 4242 left out, past the first 2 in 0.3 s",
                                                      told));
}

TEST(LimitedLines, TheThreadThatCountsWhatWasLeftOutHasANameOfItsOwn) {
    // With one line allowed, the second already has to be counted. The long window is still open
    // while the test looks for the thread.
    test_support::LogCapture log("app=info", {.lines = 1, .window = std::chrono::seconds(60)});
    // How many of this process's threads bear `name`, as `top -H` and a debugger show them.
    const auto bearing = [](const std::string& name) {
        int n = 0;
        // Linux keeps a directory per thread here, with the thread's name in `comm`. A thread that
        // ends during the walk leaves a file that cannot be read, and is passed over.
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string line;
            if (std::getline(comm, line) && line == name) ++n;
        }
        return n;
    };
    // Two signals: `logged` says the limited lines are out, `looked` keeps the reader alive until
    // its name has been counted.
    std::promise<void> logged;
    std::promise<void> looked;
    std::thread reader([&] {
        ::pthread_setname_np(::pthread_self(), "PTY reader");
        for (int i = 0; i < 3; ++i) ui::log::limited::warn("app::term", kSession, "pty: {} is no mark", i);
        logged.set_value();
        looked.get_future().wait();
    });
    logged.get_future().wait();
    // The counter names itself once it runs; until then it bears its starter's name.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bearing("log counter") == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(bearing("log counter"), 1);
    // A new thread inherits the name of the one that started it, so a counter that did not rename
    // itself would make this 2.
    EXPECT_EQ(bearing("PTY reader"), 1);
    looked.set_value();
    reader.join();
    (void)log.messages(ui::log::Level::Warn);
}

TEST(LimitedLines, ANewWriterStartsAfreshAndIsNotToldWhatWasLeftOutBefore) {
    {
        test_support::LogCapture log("app=info");
        for (int i = 0; i < 15; ++i) ui::log::limited::warn("app::files", kSession, "files: {} is unreadable", i);
        // Ten written; the other five are still untold when this capture ends.
        EXPECT_EQ(log.messages(ui::log::Level::Warn).size(), 10u);
    }
    test_support::LogCapture log("app=info");
    // Would write the five lines left out above if their count had outlived the first capture.
    ui::log::flush();
    EXPECT_TRUE(log.lines().empty());
    // Same target, session and template, well within the old window of 60 s: it is written only
    // because the counting began again.
    ui::log::limited::warn("app::files", kSession, "files: {} is unreadable", 15);
    EXPECT_TRUE(log.one_warning("files: 15 is unreadable"));
}

}  // namespace
