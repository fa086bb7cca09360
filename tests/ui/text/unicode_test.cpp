#include "ui/text/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui::unicode {
namespace {

TEST(Unicode, PropertiesOfCharactersBeyondAscii) {
    EXPECT_EQ(category(0x0301), U_NON_SPACING_MARK);
    EXPECT_EQ(category(0x0663), U_DECIMAL_DIGIT_NUMBER);  // Arabic-Indic three
    EXPECT_EQ(category('a'), U_LOWERCASE_LETTER);
    EXPECT_TRUE(has(0x231A, UCHAR_EMOJI_PRESENTATION));
    EXPECT_FALSE(has(0x2122, UCHAR_EMOJI_PRESENTATION));
    EXPECT_TRUE(has(0x00AD, UCHAR_DEFAULT_IGNORABLE_CODE_POINT));
    EXPECT_TRUE(alphabetic(0x00E9));
    EXPECT_TRUE(alphabetic('Q'));
    EXPECT_FALSE(alphabetic('7'));
    EXPECT_FALSE(alphabetic(0x0663));
    EXPECT_TRUE(uppercase(0x00C9));
    EXPECT_TRUE(uppercase('Q'));
    EXPECT_FALSE(uppercase(0x00E9));
    EXPECT_FALSE(uppercase('q'));
}

TEST(Unicode, CaseMappingIsFullAndTakesIllFormedBytesAsReplacements) {
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"Mono 12", "mono 12", "MONO 12"},
        {"", "", ""},
        // ß widens to SS: the first try's buffer, as long as the text, is too short.
        {"Stra\xC3\x9F"
         "e",
         "stra\xC3\x9F"
         "e",
         "STRASSE"},
        // A final capital sigma lowers to the final form.
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"},
        // The dotted capital I of Turkish lowers by the root rules (i and a combining dot).
        {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0"},
        {"A\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         "A\xEF\xBF\xBD"
         "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lower(c.text), c.lower);
        EXPECT_EQ(upper(c.text), c.upper);
    }
}

TEST(Unicode, ComposedOnlyWhenNotComposedAlready) {
    EXPECT_EQ(composed("caf"
                       "e\xCC\x81"),
              "caf\xC3\xA9");
    // Hangul jamo compose into one syllable.
    EXPECT_EQ(composed("\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"), "\xED\x95\x9C");
    EXPECT_EQ(composed("caf\xC3\xA9"), std::nullopt);
    EXPECT_EQ(composed("plain"), std::nullopt);
    EXPECT_EQ(composed(""), std::nullopt);
}

std::vector<int32_t> boundaries(Breaks& breaks) {
    std::vector<int32_t> out{breaks.first()};
    for (int32_t at = breaks.next(); at != Breaks::kDone; at = breaks.next()) out.push_back(at);
    return out;
}

TEST(Unicode, BreaksCountBytesOfTheText) {
    // e and a combining acute, x, a thumbs-up with a skin tone: 3, 1 and 8 bytes.
    const std::string text = "e\xCC\x81x\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    Breaks graphemes(text, Breaks::Kind::Graphemes);
    ASSERT_TRUE(graphemes.ok());
    EXPECT_EQ(boundaries(graphemes), (std::vector<int32_t>{0, 3, 4, 12}));
    EXPECT_EQ(graphemes.following(1), 3);
    EXPECT_EQ(graphemes.preceding(12), 4);
    EXPECT_EQ(graphemes.preceding(0), Breaks::kDone);

    Breaks words("h\xC3\xA9llo, world", Breaks::Kind::Words);
    ASSERT_TRUE(words.ok());
    EXPECT_EQ(boundaries(words), (std::vector<int32_t>{0, 6, 7, 8, 13}));
}

TEST(Unicode, OneIteratorServesTextAfterText) {
    Breaks words(Breaks::Kind::Words);
    EXPECT_FALSE(words.ok());  // no text yet
    EXPECT_EQ(words.next(), Breaks::kDone);
    ASSERT_TRUE(words.set_text("one two"));
    EXPECT_EQ(boundaries(words), (std::vector<int32_t>{0, 3, 4, 7}));
    ASSERT_TRUE(words.set_text("\xCE\xB1\xCE\xB2 g"));
    EXPECT_EQ(boundaries(words), (std::vector<int32_t>{0, 4, 5, 6}));
    ASSERT_TRUE(words.set_text(""));
    EXPECT_EQ(boundaries(words), (std::vector<int32_t>{0}));
}

}  // namespace
}  // namespace ui::unicode
