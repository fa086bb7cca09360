// Release versions as the update check reads them, and the state's debug form
// that its log lines show.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "src/updates/updates.h"

namespace nuvoterminal::updates {
namespace {

// Any number of leading "v"s is dropped, and a "+" before a number is taken as its sign, so
// "+1.2.3" reads as 1.2.3. The last case puts the largest unsigned 64-bit value in the first
// place, to show that the full range fits.
TEST(Version, ReadsThreeNumbersAfterLeadingVs) {
    struct Case {
        const char* text;
        Version want;
    };
    const Case cases[] = {
        {"v0.2.0", {0, 2, 0}}, {"vv1.0.0", {1, 0, 0}}, {"0.1.7", {0, 1, 7}},
        {"+1.2.3", {1, 2, 3}}, {"0.10.0", {0, 10, 0}}, {"18446744073709551615.0.1", {18446744073709551615ull, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = version(c.text);
        // A failed parse ends the whole test here, before the next line dereferences an empty
        // result; the trace names the text that failed.
        ASSERT_TRUE(v) << v.error().alternate();
        EXPECT_EQ(*v, c.want);
    }
}

TEST(Version, NewerComparesNumbersAsNumbers) {
    // Ties the test to kVersion, which has to parse and lie from 0.1.7 up to but not including
    // 0.2.0; raising it to 0.2.0 makes the second check fail.
    Version own = *version(kVersion);
    EXPECT_LT(own, *version("v0.10.0"));
    EXPECT_LT(own, *version("0.2.0"));
    EXPECT_FALSE(own < *version("0.1.7"));
    EXPECT_FALSE(own < *version("0.1.6"));
}

TEST(Version, WhatIsNoVersionSaysWhy) {
    struct Case {
        const char* text;
        const char* error;  // alternate form
    };
    // A text that splits into three parts can still fail on one of them: "1.2." has an empty third
    // part, so it gets the parse error and not the count error. 18446744073709551616 is one more
    // than 64 bits hold. The quoted text is escaped, so a newline shows as \n.
    const Case cases[] = {
        {"V1.0.0", R"(updates: "V1.0.0" is no version: invalid digit found in string)"},
        {"1.2", R"(updates: "1.2" is no version of three numbers)"},
        {"1.2.3.4", R"(updates: "1.2.3.4" is no version of three numbers)"},
        {"1.2.", R"(updates: "1.2." is no version: cannot parse integer from empty string)"},
        {"1.+.3", R"(updates: "1.+.3" is no version: cannot parse integer from empty string)"},
        {"1.-2.3", R"(updates: "1.-2.3" is no version: invalid digit found in string)"},
        {"1.2.18446744073709551616",
         R"(updates: "1.2.18446744073709551616" is no version: number too large to fit in target type)"},
        {"", R"(updates: "" is no version: cannot parse integer from empty string)"},
        {"a\"b\n", R"(updates: "a\"b\n" is no version: invalid digit found in string)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = version(c.text);
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().alternate(), c.error);
    }
}

TEST(Version, AnOverlongTagIsRefusedWithoutQuotingIt) {
    // Leading "v"s and zeros leave a valid version of any length.
    for (const std::string& tag : {std::string(100'000, 'v') + "1.2.3", "1.2." + std::string(100'000, '0') + "4"}) {
        // Both tags are 100,005 bytes long, and the error gives that size in place of the text.
        auto v = version(tag);
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().alternate(),
                  fmt::format("updates: the release's tag is {} bytes long, over {}", tag.size(), kMaxTag));
    }
    // 58 "v"s and five more characters make 63 bytes, which must stay within kMaxTag.
    EXPECT_TRUE(version(std::string(58, 'v') + "1.2.3"));
}

TEST(Updates, DebugFormNamesTheStateAndQuotesItsText) {
    struct Case {
        Updates state;
        const char* want;
    };
    // The expected texts are raw strings, so their backslashes are part of the output: a quote, a
    // backslash and a tab each come out as an escape.
    const Case cases[] = {
        {{Unchecked{}}, "Unchecked"},
        {{Checking{}}, "Checking"},
        {{Latest{}}, "Latest"},
        {{Newer{"0.2.0", "https://x/y"}}, R"(Newer { version: "0.2.0", page: "https://x/y" })"},
        {{Failed{"a \"b\"\\c\t"}}, R"(Failed("a \"b\"\\c\t"))"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug(c.state), c.want);
}

}  // namespace
}  // namespace nuvoterminal::updates
