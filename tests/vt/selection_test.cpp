// Selection kinds, text extraction, and selections kept on their content.

#include <gtest/gtest.h>

#include "term_fixture.h"

namespace vt::test {
namespace {

// Checks which cells a terminal's selection covers and what text it yields. The table test gives
// each case a fresh 10x4 terminal, feeds the screen, starts a selection at one anchor, moves its
// end to the other and compares the text, with nullopt for a selection that holds nothing. The
// later tests mostly select first and then scroll, overwrite, switch screens or resize, to see
// whether the selection stays on its text, is cut short or is dropped. Lines count from 0 at the
// top of the screen, and history lines are negative.
struct SelCase {
    const char* name;
    std::string screen;  // bytes fed to a 10x4 terminal
    SelectionType type;
    Anchor start;
    Anchor end;
    std::optional<std::string> text;
};

// The side tells which edge of the cell the anchor sits on, so at(0, 0) to at(0, 4, Side::Right)
// takes in columns 0 to 4, while the left edge of column 4 would leave that cell out.
Anchor at(int32_t l, uint32_t c, Side s = Side::Left) { return Anchor{pt(l, c), s}; }

TEST(Selection, TextOfEachKind) {
    // The right edge of column 1 and the left edge of column 2 are the same boundary, so the
    // adjacent halves hold no cell. Ten columns make "0123456789abc" wrap after the 9, and a
    // wrapped row joins the next without a newline, whereas "ab\r\ncd" keeps one. Semantic and
    // Lines cases can start and end on one point because the kind itself widens the selection to
    // the word or the whole line.
    const SelCase cases[] = {
        {"simple word", "hello world", SelectionType::Simple, at(0, 0), at(0, 4, Side::Right), "hello"},
        {"simple backwards", "hello world", SelectionType::Simple, at(0, 4, Side::Right), at(0, 0), "hello"},
        {"same point and side is empty", "hello", SelectionType::Simple, at(0, 2), at(0, 2), std::nullopt},
        {"same point right sides is empty", "hello", SelectionType::Simple, at(0, 2, Side::Right),
         at(0, 2, Side::Right), std::nullopt},
        {"one cell left to right", "hello", SelectionType::Simple, at(0, 1), at(0, 1, Side::Right), "e"},
        {"adjacent halves are empty", "hello", SelectionType::Simple, at(0, 1, Side::Right), at(0, 2), std::nullopt},
        {"lines joined by newline", "ab\r\ncd", SelectionType::Simple, at(0, 0), at(1, 1, Side::Right), "ab\ncd"},
        {"wrapped line joined", "0123456789abc", SelectionType::Simple, at(0, 5), at(1, 1, Side::Right), "56789ab"},
        {"trailing blanks trimmed", "ab    \r\ncd", SelectionType::Simple, at(0, 0), at(1, 0, Side::Right), "ab\nc"},
        {"to the end of the line adds its newline", "ab", SelectionType::Simple, at(0, 0), at(0, 9, Side::Right),
         "ab\n"},
        {"wide char from its spacer", "a日b", SelectionType::Simple, at(0, 2), at(0, 2, Side::Right), "日"},
        {"zero-width characters kept", "e\u0301x", SelectionType::Simple, at(0, 0), at(0, 0, Side::Right), "e\u0301"},
        {"semantic word", "foo bar-baz (qux)", SelectionType::Semantic, at(0, 5), at(0, 5), "bar-baz"},
        {"semantic separator alone", "foo (x)", SelectionType::Semantic, at(0, 4), at(0, 4), "("},
        {"semantic across a wrap", "0123456789abc def", SelectionType::Semantic, at(1, 1), at(1, 1), "0123456789abc"},
        {"semantic extends over two words", "one two three", SelectionType::Semantic, at(0, 1), at(0, 5), "one two"},
        {"lines", "ab\r\ncd\r\nef", SelectionType::Lines, at(1, 1), at(1, 1), "cd\n"},
        {"lines over a wrapped line", "0123456789abc\r\nx", SelectionType::Lines, at(1, 0), at(1, 0),
         "0123456789abc\n"},
        {"block", "abcd\r\nefgh\r\nijkl", SelectionType::Block, at(0, 1), at(2, 2, Side::Right), "bc\nfg\njk"},
        {"block trims each line", "ab\r\nefgh", SelectionType::Block, at(0, 1), at(1, 3, Side::Right), "b\nfgh"},
        {"block empty between halves", "abcd", SelectionType::Block, at(0, 1), at(0, 1), std::nullopt},
    };
    for (const SelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f({10, 4});
        f.feed(c.screen);
        f.term.start_selection(c.type, c.start.point, c.start.side);
        f.term.update_selection(c.end.point, c.end.side);
        EXPECT_EQ(f.term.selection_text(), c.text);
        // The selection calls bypass the fixture's feed, which runs this check itself, so it is
        // repeated here. A failure ends the whole test, while a wrong text only marks its case.
        ASSERT_EQ(f.term.check(), "");
    }
}

TEST(Selection, RangeContainsByReadingOrderOrAsARectangle) {
    const SelectionRange simple{pt(0, 5), pt(2, 1), false};
    EXPECT_TRUE(simple.contains(pt(1, 0)));
    EXPECT_TRUE(simple.contains(pt(0, 9)));
    EXPECT_FALSE(simple.contains(pt(0, 4)));
    EXPECT_FALSE(simple.contains(pt(2, 2)));
    // As a block, the columns 2 to 4 bound every row: (1, 5) and (1, 1) lie between the corners in
    // reading order but are outside.
    const SelectionRange block{pt(0, 2), pt(2, 4), true};
    EXPECT_TRUE(block.contains(pt(1, 3)));
    EXPECT_FALSE(block.contains(pt(1, 5)));
    EXPECT_FALSE(block.contains(pt(1, 1)));
}

TEST(Selection, ClearAndStartAnew) {
    TermFixture f;
    f.feed("abc");
    f.term.start_selection(SelectionType::Simple, pt(0, 0), Side::Left);
    f.term.update_selection(pt(0, 1), Side::Right);
    // Without a range here, the checks after the clear would pass without showing anything.
    EXPECT_TRUE(f.term.selection_range().has_value());
    f.term.clear_selection();
    EXPECT_FALSE(f.term.selection_range().has_value());
    EXPECT_FALSE(f.term.selection_text().has_value());
}

TEST(Selection, FollowsItsTextAsOutputScrolls) {
    TermFixture f({10, 3});
    f.feed("first\r\nsecond\r\nthird");
    f.term.start_selection(SelectionType::Simple, pt(1, 0), Side::Left);
    f.term.update_selection(pt(1, 5), Side::Right);
    f.feed("\r\nfourth\r\nfifth");
    ASSERT_TRUE(f.term.selection().has_value());
    EXPECT_EQ(f.term.selection()->start.point, pt(-1, 0));
    EXPECT_EQ(f.term.selection_text(), "second");
}

TEST(Selection, IsClampedOrClearedWhenTheHistoryDropsItsLines) {
    Options o;
    o.scrollback_lines = 2;
    TermFixture f({10, 2}, o);
    f.feed("a\r\nb\r\nc\r\nd");  // a, b in history
    f.term.start_selection(SelectionType::Simple, pt(-2, 0), Side::Left);
    f.term.update_selection(pt(0, 0), Side::Right);
    // History holds two lines, so b is now at -2 and c at -1; the selection loses only its first
    // line.
    f.feed("\r\ne");  // a drops off: the start moves to the new top
    ASSERT_TRUE(f.term.selection().has_value());
    EXPECT_EQ(f.term.selection_text(), "b\nc");
    // The screen now shows g and h with e and f in history, so neither b nor c exists any more.
    f.feed("\r\nf\r\ng\r\nh");  // all of it drops off
    EXPECT_FALSE(f.term.selection().has_value());
}

TEST(Selection, ClearedByWritingOverItAndByScreenSwitches) {
    TermFixture f;
    f.feed("abc\r\ndef");
    f.term.start_selection(SelectionType::Lines, pt(0, 0), Side::Left);
    f.feed("x");  // line 1 is outside the selection
    EXPECT_TRUE(f.term.selection().has_value());
    // Moves the cursor to the top left and overwrites the a, which is inside the selected line.
    f.feed("\x1b[1;1Hz");
    EXPECT_FALSE(f.term.selection().has_value());

    f.term.start_selection(SelectionType::Lines, pt(1, 0), Side::Left);
    // Switches to the alternate screen, whose contents are not those the selection was made on.
    f.feed("\x1b[?1049h");
    EXPECT_FALSE(f.term.selection().has_value());
}

TEST(Selection, KeptOnItsTextThroughReflow) {
    TermFixture f({10, 4});
    f.feed("0123456789abcdef\r\nnext");
    f.term.start_selection(SelectionType::Simple, pt(0, 8), Side::Left);
    f.term.update_selection(pt(1, 3), Side::Right);
    ASSERT_EQ(f.term.selection_text(), "89abcd");
    f.resize({20, 4});
    EXPECT_EQ(f.term.selection_text(), "89abcd");
    // Rows become 012345, 6789ab and cdef, so the same text now runs from column 2 of the second
    // row to column 1 of the third. The joins are still wraps and add no newline.
    f.resize({6, 4});
    EXPECT_EQ(f.term.selection_text(), "89abcd");
}

TEST(Selection, ScrollRegionMovesOnlyWhatIsInside) {
    TermFixture f({10, 5});
    f.feed("a\r\nb\r\nc\r\nd\r\ne\x1b[2;4r");
    f.term.start_selection(SelectionType::Lines, pt(2, 0), Side::Left);
    f.feed("\x1b[4H\n");  // scroll the region up by one
    ASSERT_TRUE(f.term.selection().has_value());
    EXPECT_EQ(f.term.selection_text(), "c\n");
    f.term.start_selection(SelectionType::Lines, pt(0, 0), Side::Left);
    f.feed("\x1b[4H\n");
    EXPECT_EQ(f.term.selection_text(), "a\n");
}

}  // namespace
}  // namespace vt::test

namespace vt::test {
namespace {

TEST(Selection, EndOnABlankRowDroppedByReflowStaysOnTheGrid) {
    TermFixture f({10, 4});
    f.feed("0123456789\r\nab\x1b[1;1H");
    f.term.start_selection(SelectionType::Simple, pt(0, 0), Side::Left);
    f.term.update_selection(pt(3, 5), Side::Right);
    f.resize({5, 4});
    ASSERT_TRUE(f.term.selection().has_value());
    EXPECT_LE(f.term.selection()->end.point.line, f.term.bottommost_line());
}

}  // namespace
}  // namespace vt::test
