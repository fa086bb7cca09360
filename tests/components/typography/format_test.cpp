#include "components/typography/format.h"
#include "components/typography/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nuvo_component::typography {
namespace {

TEST(FormatNumber, RoundsTiesToEvenGroupsAndSigns) {
    struct Case {
        double value;
        unsigned decimals;
        std::string expected;
    };
    const Case cases[] = {
        {1234567.891, 2, "1,234,567.89"},
        {-1234.5, 1, "\u22121,234.5"},
        {-0.004, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {999.5, 0, "1,000"},
        {1234.5, 0, "1,234"},
        {0.0, 3, "0.000"},
        {-12345678, 0, "\u221212,345,678"},
        {0.125, 2, "0.12"},  // an exact tie in binary goes to the even digit
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"},  // the stored value is below 2.675
        {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
        {std::numeric_limits<double>::infinity(), 2, "inf"},
        {-std::numeric_limits<double>::infinity(), 0, "-inf"},
        {1e21, 0, "1,000,000,000,000,000,000,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(format::number(c.value, c.decimals, U',', U'.'), c.expected);
    }
    EXPECT_EQ(format::number(1234.5, 1, U'\u00a0', U','), "1\u00a0234,5");
}

TEST(FormatNumber, GroupDigits) {
    EXPECT_EQ(format::group_digits("", U','), "");
    EXPECT_EQ(format::group_digits("12", U','), "12");
    EXPECT_EQ(format::group_digits("123", U','), "123");
    EXPECT_EQ(format::group_digits("1234", U','), "1,234");
    EXPECT_EQ(format::group_digits("123456", U','), "123,456");
    EXPECT_EQ(format::group_digits("1234567", U','), "1,234,567");
}

TEST(FormatNumberDeath, TooManyDecimalsStops) {
    EXPECT_DEATH(format::number(1, 65536, U',', U'.'), "Formatting argument out of range");
}

// Every character 10 px wide, the ellipsis too.
float mono(std::string_view s) {
    float n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 10.f : 0.f;
    return n;
}

TEST(FitEnd, CutsAtTheEnd) {
    struct Case {
        std::string text;
        float width;
        std::string expected;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"", -5, ""},
        {"Hello", 50, "Hello"},               // exactly the width: whole
        {"Hello, world", 80, "Hello\u2026"},  // eight with the ellipsis would be 90 px; "Hello, " trims to "Hello"
        {"Hello, world", 110, "Hello, wor\u2026"},
        {"      ", 30, "\u2026"},
        {"abc", 5, ""},
        {"abc", 10, "\u2026"},
        {"日本語テキスト", 40, "日本語\u2026"},
        {"abc", std::numeric_limits<float>::quiet_NaN(), "abc"},  // NaN sorts above every width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " @ " + std::to_string(c.width));
        EXPECT_EQ(fit::fit_end(c.text, c.width, mono), c.expected);
    }
}

// Where a character's width would let the cut part a cluster, the cut goes
// back to the cluster's start: no letter loses its mark, no emoji what joins it.
TEST(FitEnd, CutsBetweenGraphemeClusters) {
    struct Case {
        std::string text;
        float width;
        std::string expected;
    };
    const Case cases[] = {
        {"Cafe\u0301 noir", 50, "Caf\u2026"},                                // e and its acute accent stay together
        {"Cafe\u0301 noir", 60, "Cafe\u0301\u2026"},                         // the accented e whole
        {"a\U0001F469\u200D\U0001F4BB at work", 40, "a\u2026"},              // woman, joiner, laptop: one emoji
        {"a\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 flags", 30, "a\u2026"},  // a flag is two letters
        {"a\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 flags", 50, "a\U0001F1E9\U0001F1EA\u2026"},
        {"ok.\u0301 yes", 50, "ok.\u0301\u2026"},  // a full stop carrying a mark is no bare full stop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " @ " + std::to_string(c.width));
        EXPECT_EQ(fit::fit_end(c.text, c.width, mono), c.expected);
    }
}

}  // namespace
}  // namespace nuvo_component::typography
