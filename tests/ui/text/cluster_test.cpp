// Which characters must share a face: how text splits into clusters, and which
// clusters ask for a colour face.

#include "ui/text/cluster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

std::vector<std::string> clusters(std::string_view text) {
    std::vector<std::string> out;
    std::u32string chars;
    for (size_t i = 0; i < text.size();) {
        size_t end = next_cluster(text, i, text.size(), chars);
        EXPECT_GT(end, i);
        if (end <= i) break;
        out.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

TEST(Clusters, MarksJoinersSelectorsTonesAndFlagPairsStayWithTheirBase) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"plain letters", "ab", {"a", "b"}},
        {"the first combining mark joins, the letter before it does not", "e\u0300\u02FFx", {"e\u0300", "\u02FF", "x"}},
        {"combining marks stay on their letter", "x\u0335y\u0321\u0322z", {"x\u0335", "y\u0321\u0322", "z"}},
        {"a skin tone after a hand", "\U0001F44D\U0001F3FDa", {"\U0001F44D\U0001F3FD", "a"}},
        // A terminal puts a wide character's padding between the two when it
        // keeps them in cells of their own: the tone is then drawn on its own.
        {"a skin tone after a space stands alone", "\U0001F44D \U0001F3FD", {"\U0001F44D", " ", "\U0001F3FD"}},
        {"a joiner takes the next character", "\U0001F469\u200D\U0001F4BBx", {"\U0001F469\u200D\U0001F4BB", "x"}},
        {"variation selectors and keycaps", "1\uFE0F\u20E3\u2764\uFE0E", {"1\uFE0F\u20E3", "\u2764\uFE0E"}},
        {"flags pair up",
         "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EB",
         {"\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA", "\U0001F1EB"}},
        {"emoji tag sequence",
         "\U0001F3F4\U000E0067\U000E0062\U000E007F!",
         {"\U0001F3F4\U000E0067\U000E0062\U000E007F", "!"}},
        {"a mark no font has still joins", "x\U0001E8D0y", {"x\U0001E8D0", "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clusters(c.text), c.expected);
    }
}

TEST(Clusters, StopAtTheEndGiven) {
    std::string text = "x\u0335y";
    std::u32string chars;
    EXPECT_EQ(next_cluster(text, 0, 1, chars), 1u);
    EXPECT_EQ(chars, U"x");
    EXPECT_EQ(next_cluster(text, 0, text.size(), chars), 3u);
    EXPECT_EQ(chars, U"x\u0335");
}

TEST(Clusters, EmojiPresentation) {
    struct Case {
        std::u32string cluster;
        bool emoji;
    };
    const Case cases[] = {
        {U"a", false},
        {U"\U0001F600", true},            // emoji by default
        {U"\u2764", false},               // text by default
        {U"\u2764\uFE0F", true},          // asked for as emoji
        {U"\U0001F600\uFE0E", false},     // asked for as text
        {U"\U0001F44D\U0001F3FD", true},  // a toned hand
        {U"1\uFE0F\u20E3", true},         // a keycap
        {U"\u231A", true},                // the first emoji by default
        {U"\u2319", false},
        {U"\u00A9", false},  // an emoji, text by default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << uint32_t(c.cluster.front()));
        EXPECT_EQ(wants_emoji(c.cluster), c.emoji);
    }
}

TEST(Clusters, DefaultIgnorablesNeedNoGlyph) {
    EXPECT_TRUE(needs_glyph(U'a'));
    EXPECT_TRUE(needs_glyph(U'\u00AC'));
    EXPECT_FALSE(needs_glyph(U'\u00AD'));  // the first: soft hyphen
    EXPECT_FALSE(needs_glyph(U'\u200B'));
    EXPECT_FALSE(needs_glyph(U'\uFE0F'));
}

}  // namespace
}  // namespace ui
