/*
 * Feeds the text of OSC 133 marks to read() and checks both the Mark that comes back and what is
 * logged. A bad detail costs only that detail: an unknown click mode falls back to arrows and an
 * unreadable status is left out, each with a warning. Text that is no mark at all gives an empty
 * result.
 */
#include "src/term/stream/marks.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace nuvoterminal::term::marks {
namespace {

using ui::log::Level;

// The session whose program wrote the marks.
constexpr ui::log::Session kSession{4242};

TEST(Marks, ReadsEveryLetterAndWarnsOnMalformedOnes) {
    struct Case {
        std::string_view text;
        std::optional<Mark> mark;
        std::string_view warning;  // empty: none
    };
    // A status must fit a 32-bit int: 2147483648 is one above the largest and counts as no number.
    // One sign is accepted, so +5 gives 5 but +-5 is refused.
    const Case cases[] = {
        {"A", Mark::prompt(Clicks::Arrows), ""},
        {"N", Mark::prompt(Clicks::Arrows), ""},
        {"A;click_events=1", Mark::prompt(Clicks::Screen), ""},
        {"A;aid=3;click_events=2", Mark::prompt(Clicks::FromPrompt), ""},
        {"A;click_events=7", Mark::prompt(Clicks::Arrows),
         "pty: OSC 133;A with click_events=7, no such mode, so arrows"},
        {"A;click_events=", Mark::prompt(Clicks::Arrows), "pty: OSC 133;A with click_events=, no such mode, so arrows"},
        {"B", Mark::input(), ""},
        {"I", Mark::input(), ""},
        {"C", Mark::output(), ""},
        {"C;cmdline=ls", Mark::output(), ""},
        {"D", Mark::done(std::nullopt), ""},
        {"D;", Mark::done(std::nullopt), ""},
        {"D;0", Mark::done(0), ""},
        {"D;-1", Mark::done(-1), ""},
        {"D;+5;aid=1", Mark::done(5), ""},
        {"D;abc", Mark::done(std::nullopt), "pty: OSC 133;D with a status that is no number (abc)"},
        {"D;+-5", Mark::done(std::nullopt), "pty: OSC 133;D with a status that is no number (+-5)"},
        {"D;2147483648", Mark::done(std::nullopt), "pty: OSC 133;D with a status that is no number (2147483648)"},
        {"", std::nullopt, "pty: OSC 133 without a mark"},
        {"AB", std::nullopt, "pty: OSC 133;AB is no mark"},
        {"Z", std::nullopt, "pty: OSC 133;Z is no mark"},
        {"L", std::nullopt, ""},
        {"P;k=i", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh capture for each case keeps one case's warning from counting in the next.
        test_support::LogCapture logs{"nuvoterminal=trace"};
        EXPECT_EQ(read(c.text, kSession), c.mark);
        EXPECT_TRUE(c.warning.empty() ? logs.no_warning() : logs.one_warning(c.warning));
    }
}

TEST(Marks, LAndPAreLoggedAtDebug) {
    // The capture must reach below the warning level, as the line looked for is logged at debug.
    test_support::LogCapture logs{"nuvoterminal=trace"};
    read("L", kSession);
    EXPECT_TRUE(logs.has(Level::Debug, "pty: OSC 133;L takes no action here"));
}

}  // namespace
}  // namespace nuvoterminal::term::marks
