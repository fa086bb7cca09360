// Widths, wide characters, combining marks and emoji sequences.

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <clocale>
#include <cstdio>
#include <cwchar>

#include "term_fixture.h"
#include "vt/width.h"
#include "vt/width_table.h"
#include "vt/widthgen/rules.h"

namespace vt::test {
namespace {

std::string fmt_code(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

TEST(Width, FollowsUnicodeProperties) {
    struct Case {
        char32_t c;
        int width;
    };
    const Case cases[] = {
        {U'a', 1},      {U'é', 1},      {U'日', 2},     {U'한', 2},         {U'\u0301', 0},  // combining acute
        {U'\u200D', 0}, {U'\uFE0F', 0}, {U'\u200B', 0}, {U'😀', 2},          {U'\uFF21', 2},  // fullwidth A
        {U'\u1160', 0}, {U'─', 1},      {U'\u00AD', 1}, {U'\U0001F1E6', 1},                  // one regional indicator
        {U'\u0600', 1}, {U'\uD7B0', 0}, {U'\u4DC0', 2}, {U'\u2764', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.c));
        EXPECT_EQ(char_width(c.c), c.width);
    }
}

TEST(Width, AgreesWithTheSystemWcwidth) {
    // Shells and editors count columns with wcwidth; where the two disagree,
    // their cursor and the engine's part ways. Only characters both know are
    // compared (wcwidth gives -1 for controls and what its tables lack).
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    std::vector<std::string> differ;
    for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const int system = ::wcwidth(static_cast<wchar_t>(c));
        if (system < 0 || u_charType(static_cast<UChar32>(c)) == U_UNASSIGNED) continue;
        if (char_width(c) != system && differ.size() < 20)
            differ.push_back(fmt_code(c) + " engine " + std::to_string(char_width(c)) + " wcwidth " +
                             std::to_string(system));
    }
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(differ, std::vector<std::string>{});
}

TEST(Width, GeneratedTableAgreesWithTheRulesForEveryCodePoint) {
    // The table is built with the build machine's ICU; the rules here run on
    // the ICU the tests link, so a table left over from another ICU, or a
    // fault in writing or reading it, shows as a difference.
    std::vector<std::string> differ;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const uint8_t rules = width_rules::entry(c);
        const int width = rules & width_table::kWidthMask;
        const bool emoji = (rules & width_table::kEmoji) != 0;
        if ((char_width_from_table(c) != width || unicode::is_emoji(c) != emoji) && differ.size() < 20)
            differ.push_back(fmt_code(c) + " table " + std::to_string(char_width_from_table(c)) +
                             (unicode::is_emoji(c) ? " emoji" : "") + " rules " + std::to_string(width) +
                             (emoji ? " emoji" : ""));
    }
    EXPECT_EQ(differ, std::vector<std::string>{});
}

TEST(Width, PastTheLastCodePointIsOneNarrowColumn) {
    for (char32_t c : {char32_t{0x110000}, char32_t{0x7FFFFFFF}, char32_t{0xFFFFFFFF}}) {
        EXPECT_EQ(char_width(c), 1) << static_cast<uint32_t>(c);
        EXPECT_FALSE(unicode::is_emoji(c)) << static_cast<uint32_t>(c);
    }
}

TEST(Width, ShortcutBelowCombiningMarksAgreesWithTheTable) {
    for (char32_t c = 0x20; c < 0x300; ++c) {
        if (c >= 0x7F && c < 0xA0) continue;
        EXPECT_EQ(char_width(c), char_width_from_table(c)) << static_cast<uint32_t>(c);
    }
}

TEST(WideChars, TakeTwoCellsWithASpacer) {
    TermFixture f;
    f.feed("a日b");
    EXPECT_EQ(f.term.cell(pt(0, 1)).ch, U'日');
    EXPECT_TRUE(f.term.cell(pt(0, 1)).has(flags::WideChar));
    EXPECT_TRUE(f.term.cell(pt(0, 2)).has(flags::WideCharSpacer));
    EXPECT_EQ(f.term.cell(pt(0, 3)).ch, U'b');
    EXPECT_EQ(f.cursor(), pt(0, 4));
}

TEST(WideChars, AtTheLastColumnMoveToTheNextRowBehindALeadingSpacer) {
    TermFixture f({5, 3});
    f.feed("abcd日");
    EXPECT_TRUE(f.term.cell(pt(0, 4)).has(flags::LeadingWideCharSpacer));
    EXPECT_TRUE(f.term.wrapped(Line{0}));
    EXPECT_EQ(f.term.cell(pt(1, 0)).ch, U'日');
    EXPECT_EQ(f.screen(), "abcd\n日");
    EXPECT_EQ(f.cursor(), pt(1, 2));
}

TEST(WideChars, OverwritingEitherHalfClearsTheOther) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"left half", "日\rx", "x"},
        {"right half", "日\x1b[2Gx", " x"},
        {"narrow over wide run", "日本\x1b[2Gxy", " xy"},
        {"erase the spacer", "日\x1b[2G\x1b[X", ""},
        {"delete into a wide char", "a日\x1b[2G\x1b[P", "a"},
        {"insert pushes wide char off the edge", "abcdefgh日\x1b[1G\x1b[@", " abcdefgh"},
        {"insert at the spacer splits the pair", "a日b\x1b[3G\x1b[@", "a   b"},
        {"insert mode typing over the spacer", "a日b\x1b[3G\x1b[4hx", "a x b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f;
        f.feed(c.input);
        EXPECT_EQ(f.screen(), c.expected);
    }
}

TEST(WideChars, WritingIntoTheLastColumnOfAWrappedRowKeepsTheWrap) {
    // The row's wrap flag lives on its last cell; text written over that cell
    // must not drop it, nor set it on a row that did not wrap.
    struct Case {
        const char* name;
        std::string input;
        bool wrapped;
    };
    const Case cases[] = {
        {"wide char ending in the last column", "abcdefg\x1b[1;4H日", true},
        {"ascii run ending in the last column", "abcdefg\x1b[1;4Hxy", true},
        {"wide char on a row that did not wrap", "ab\x1b[1;4H日", false},
        {"ascii on a row that did not wrap", "ab\x1b[1;4Hxy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f({5, 3});
        f.feed(c.input);
        EXPECT_EQ(f.term.wrapped(Line{0}), c.wrapped);
        EXPECT_EQ(f.term.check(), "");
    }
}

TEST(WideChars, DeletingBeforeALeadingSpacerMovesItOutOfTheLastColumn) {
    TermFixture f({5, 3});
    f.feed("abcd日[1;1H[P");
    EXPECT_EQ(f.screen(), "bcd\n日");
    EXPECT_FALSE(f.term.cell(pt(0, 3)).has(flags::LeadingWideCharSpacer));
    EXPECT_TRUE(f.term.wrapped(Line{0}));
}

TEST(Clusters, ZeroWidthCharactersJoinThePreviousCell) {
    // Without mode 2027 a sequence takes the sum of its code points' widths,
    // as wcwidth counts it; with it, an emoji cluster is one two-cell character.
    constexpr bool kClusters = true;
    struct Case {
        const char* name;
        std::string input;
        std::u32string cell0;  // character and zero-width characters of cell 0
        bool wide;
        Point cursor;
        bool clusters = false;
    };
    const Case cases[] = {
        {"combining acute", "e\u0301", U"e\u0301", false, pt(0, 1)},
        {"two marks", "a\u0301\u0302", U"a\u0301\u0302", false, pt(0, 1)},
        {"vs16 keeps a narrow emoji narrow", "\u2764\uFE0F", U"\u2764\uFE0F", false, pt(0, 1)},
        {"zwj sequence takes each emoji's width", "👨\u200D👩\u200D👧", U"👨\u200D", true, pt(0, 6)},
        {"flag pair", "\U0001F1E9\U0001F1EA", U"\U0001F1E9\U0001F1EA", true, pt(0, 2)},
        {"mark after a wide char", "日\u0301", U"日\u0301", true, pt(0, 2)},
        {"clusters: vs16 widens an emoji", "\u2764\uFE0F", U"\u2764\uFE0F", true, pt(0, 2), kClusters},
        {"clusters: zwj sequence is one cluster", "👨\u200D👩\u200D👧", U"👨\u200D👩\u200D👧", true, pt(0, 2), kClusters},
        {"clusters: flag pair", "\U0001F1E9\U0001F1EA", U"\U0001F1E9\U0001F1EA", true, pt(0, 2), kClusters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f;
        if (c.clusters) f.feed("\x1b[?2027h");
        f.feed(c.input);
        std::u32string got(1, f.term.cell(pt(0, 0)).ch);
        got += f.term.zerowidth(pt(0, 0));
        EXPECT_EQ(got, c.cell0);
        EXPECT_EQ(f.term.cell(pt(0, 0)).has(flags::WideChar), c.wide);
        EXPECT_EQ(f.cursor(), c.cursor);
    }
}

TEST(Clusters, RegionalIndicatorsPairOnlyWhenAdjacent) {
    TermFixture f;
    f.feed("\U0001F1E9x\U0001F1EA\r\n\U0001F1E9");
    EXPECT_TRUE(f.term.zerowidth(pt(0, 0)).empty());
    EXPECT_EQ(f.term.cell(pt(0, 2)).ch, U'\U0001F1EA');
    EXPECT_EQ(f.term.cell(pt(1, 0)).ch, U'\U0001F1E9');
    EXPECT_TRUE(f.term.zerowidth(pt(0, 2)).empty());
}

TEST(Clusters, AFlagThatCannotWidenAtTheEdgeSplitsWhereWcwidthCountsIt) {
    // The first indicator lands in the last column and waits to wrap; a program
    // counting one column per indicator expects the second at the next line's start.
    TermFixture f({3, 3});
    f.feed("ab\U0001F1E9\U0001F1EAc");
    EXPECT_EQ(f.screen(), "ab\U0001F1E9\n\U0001F1EAc");
    EXPECT_EQ(f.cursor(), pt(1, 2));
}

TEST(Clusters, GraphemeModeIsReportedAsSettable) {
    TermFixture f;
    f.feed("\x1b[?2027$p\x1b[?2027h\x1b[?2027$p\x1b[?2027l\x1b[?2027$p");
    EXPECT_EQ(f.listener->written(), "\x1b[?2027;2$y\x1b[?2027;1$y\x1b[?2027;2$y");
}

TEST(Clusters, MarkAfterAWrappedCharacterJoinsIt) {
    TermFixture f({3, 3});
    f.feed("abc\u0301d");
    EXPECT_EQ(f.term.zerowidth(pt(0, 2)), U"\u0301");
    EXPECT_EQ(f.screen(), "abc\u0301\nd");
}

TEST(Clusters, EndlessCombiningMarksAreBounded) {
    TermFixture f;
    std::string input = "a";
    for (int i = 0; i < 10000; ++i) input += "\u0301";
    f.feed(input);
    EXPECT_LE(f.term.zerowidth(pt(0, 0)).size(), 32u);
}

}  // namespace
}  // namespace vt::test
