// The count of lines per kind, on a clock the tests move by hand: the first
// lines of a window are written, the rest counted and told once it is over.
#include "ui/base/log_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace ui::log {
namespace {

using namespace std::chrono_literals;
using Clock = Limiter::Clock;

// A line of `kind` under the target "app::files", at `at` after the start,
// that the session of program 7 caused.
struct Lines {
    Limiter limiter{Limit{.lines = 3, .window = 60s}};
    Clock::time_point start = Clock::now();
    std::vector<LeftOut> over;

    bool line(std::string_view kind, Clock::duration at, std::string_view target = "app::files",
              Session session = {7}) {
        return limiter.admit(Level::Warn, target, session, kind, start + at, over);
    }
};

std::vector<std::string> shown(const std::vector<LeftOut>& left) {
    std::vector<std::string> out;
    for (const LeftOut& l : left) {
        std::string line = l.target + " " + l.kind + " " + std::to_string(l.lines);
        if (l.session.pid != 7) line += " from " + std::to_string(l.session.pid);
        out.push_back(std::move(line));
    }
    return out;
}

TEST(LogLimit, TheFirstLinesOfAWindowAreWrittenAndTheRestCountedUntilItIsOver) {
    Lines l;
    std::vector<bool> written;
    for (int i = 0; i < 1000; ++i) written.push_back(l.line("files: {} is unreadable", 1ms * i));
    EXPECT_EQ(std::count(written.begin(), written.end(), true), 3);
    EXPECT_TRUE(written[0] && written[1] && written[2]);
    EXPECT_TRUE(l.over.empty());
    ASSERT_TRUE(l.limiter.next());
    EXPECT_EQ(*l.limiter.next(), l.start + 60s) << "the first line began the window";

    EXPECT_TRUE(l.limiter.over(l.start + 59s).empty());
    EXPECT_EQ(shown(l.limiter.over(l.start + 60s)), std::vector<std::string>{"app::files files: {} is unreadable 997"});
    EXPECT_FALSE(l.limiter.next()) << "told once";
    EXPECT_TRUE(l.limiter.over(l.start + 120s).empty());

    // The next window writes its first lines again.
    EXPECT_TRUE(l.line("files: {} is unreadable", 61s));
}

TEST(LogLimit, AKindsLineAfterItsWindowComesAfterTheCountOfThatWindow) {
    Lines l;
    for (int i = 0; i < 5; ++i) l.line("files: {} is unreadable", 1s * i);
    // No one told the count yet: the kind's next line brings it first.
    EXPECT_TRUE(l.line("files: {} is unreadable", 90s));
    EXPECT_EQ(shown(l.over), std::vector<std::string>{"app::files files: {} is unreadable 2"});
    EXPECT_FALSE(l.limiter.next());
    EXPECT_TRUE(l.line("files: {} is unreadable", 91s));
    EXPECT_TRUE(l.line("files: {} is unreadable", 92s));
    EXPECT_FALSE(l.line("files: {} is unreadable", 93s));
    EXPECT_EQ(*l.limiter.next(), l.start + 150s);
}

TEST(LogLimit, KindsAreTheirTargetAndTemplateEachCountedApart) {
    Lines l;
    for (int i = 0; i < 4; ++i) {
        l.line("files: {} is unreadable", 1s * i);
        l.line("files: no Git marks in {}", 2s + 1s * i);
        l.line("files: {} is unreadable", 1s * i, "app::git");
    }
    // A person's single failure of another kind meanwhile is written.
    EXPECT_TRUE(l.line("files: {} to open is gone", 10s));
    EXPECT_EQ(*l.limiter.next(), l.start + 60s);
    EXPECT_EQ(shown(l.limiter.over(l.start + 61s)),
              (std::vector<std::string>{"app::files files: {} is unreadable 1", "app::git files: {} is unreadable 1"}));
    EXPECT_EQ(*l.limiter.next(), l.start + 62s);
    EXPECT_EQ(shown(l.limiter.over(l.start + 62s)), std::vector<std::string>{"app::files files: no Git marks in {} 1"});
}

TEST(LogLimit, EachSessionsLinesAreCountedApart) {
    Lines l;
    // One program's flood uses up its own count...
    for (int i = 0; i < 100; ++i) l.line("pty: OSC 133;{} is no mark", 1ms * i);
    // ...and another session's first lines of the kind are written all the same.
    std::vector<bool> written;
    for (int i = 0; i < 4; ++i)
        written.push_back(l.line("pty: OSC 133;{} is no mark", 1s + 1ms * i, "app::files", {8}));
    EXPECT_EQ(written, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(shown(l.limiter.over(l.start + 61s)),
              (std::vector<std::string>{"app::files pty: OSC 133;{} is no mark 97",
                                        "app::files pty: OSC 133;{} is no mark 1 from 8"}));
}

TEST(LogLimit, AllTellsTheCountsSoFarAndTheWindowsGoOn) {
    Lines l;
    for (int i = 0; i < 5; ++i) l.line("files: {} is unreadable", 1s * i);
    EXPECT_EQ(shown(l.limiter.all()), std::vector<std::string>{"app::files files: {} is unreadable 2"});
    EXPECT_TRUE(l.limiter.all().empty());
    EXPECT_FALSE(l.line("files: {} is unreadable", 10s)) << "still the same window";
    EXPECT_EQ(shown(l.limiter.over(l.start + 60s)), std::vector<std::string>{"app::files files: {} is unreadable 1"});
}

TEST(LogLimit, AResetForgetsTheCountsAndTakesTheNewLimit) {
    Lines l;
    for (int i = 0; i < 5; ++i) l.line("files: {} is unreadable", 1s * i);
    l.limiter.reset(Limit{.lines = 1, .window = 1s});
    EXPECT_FALSE(l.limiter.next());
    EXPECT_TRUE(l.line("files: {} is unreadable", 10s));
    EXPECT_FALSE(l.line("files: {} is unreadable", 10s));
    EXPECT_EQ(*l.limiter.next(), l.start + 11s);
}

TEST(LogLimit, TheCountNamesTheKindTheSessionAndTheLimit) {
    EXPECT_EQ(told(LeftOut{Level::Warn, "app::files", "files: {} is unreadable: {}", {4242}, 19990}, Limit{}),
              "log: 19990 more lines like \"files: {} is unreadable: {}\" from pty 4242 left out, past the first 10 "
              "in 60 s");
    EXPECT_EQ(told(LeftOut{Level::Info, "app::pty", "pty: `{}`", {7}, 2}, Limit{.lines = 2, .window = 500ms}),
              "log: 2 more lines like \"pty: `{}`\" from pty 7 left out, past the first 2 in 0.5 s");
}

}  // namespace
}  // namespace ui::log
