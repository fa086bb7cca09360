// The scrollback ring, its bound, and the display offset.

#include <gtest/gtest.h>

#include "term_fixture.h"

namespace vt::test {
namespace {

std::string numbered(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += std::to_string(i) + "\r\n";
    return s;
}

// Leaves the other options at their defaults, so that changing the bound at run time changes
// nothing else. A bound of 0 means no history is kept.
Options with_scrollback(uint32_t n) {
    Options o;
    o.scrollback_lines = n;
    return o;
}

TEST(Scrollback, LinesScrolledOffTheTopGoIntoNegativeLines) {
    TermFixture f({5, 3}, with_scrollback(100));
    f.feed(numbered(1, 6));
    EXPECT_EQ(f.term.history_size(), 4u);
    EXPECT_EQ(lines_text(f.term, -4, 2), "1\n2\n3\n4\n5\n6\n");
    EXPECT_EQ(f.term.topmost_line(), Line{-4});
}

TEST(Scrollback, IsBoundedAndDropsTheOldestLines) {
    TermFixture f({5, 3}, with_scrollback(10));
    f.feed(numbered(1, 1000));
    EXPECT_EQ(f.term.history_size(), 10u);
    // 1000 numbers push 998 lines off, and the ring holds the last ten of them, 989 to 998, so the
    // oldest line, -10, reads 989.
    EXPECT_EQ(lines_text(f.term, -10, -9), "989\n990");
}

TEST(Scrollback, BoundChangesAtRunTime) {
    TermFixture f({5, 3}, with_scrollback(100));
    f.feed(numbered(1, 50));
    f.term.set_options(with_scrollback(5));
    ASSERT_EQ(f.term.check(), "");
    EXPECT_EQ(f.term.history_size(), 5u);
    EXPECT_EQ(lines_text(f.term, -5, -5), "44");
    f.term.set_options(with_scrollback(0));
    EXPECT_EQ(f.term.history_size(), 0u);
    f.feed(numbered(51, 60));
    EXPECT_EQ(f.term.history_size(), 0u);
}

TEST(Scrollback, EraseSavedLinesClearsIt) {
    TermFixture f({5, 3});
    f.feed(numbered(1, 20));
    // Scrolls the view up first, so that the erase also has to bring the offset back to 0;
    // otherwise the view would point at lines that are gone.
    f.term.scroll_display(Scroll::delta(5));
    f.feed("\x1b[3J");
    EXPECT_EQ(f.term.history_size(), 0u);
    EXPECT_EQ(f.term.display_offset(), 0u);
    EXPECT_EQ(f.screen(), "19\n20");
}

TEST(Scrollback, ScrollRegionBelowTheTopKeepsNoHistory) {
    TermFixture f({5, 4});
    // The second sequence puts the cursor on the bottom margin, so the line feeds scroll the
    // region from the first number on. The region starts below the top of the screen, so lines
    // leaving it are dropped and not saved.
    f.feed("\x1b[2;4r\x1b[4H" + numbered(1, 10));
    EXPECT_EQ(f.term.history_size(), 0u);
}

// What reading a row back through the engine's interface gives, cell by cell,
// for `rows` rows from line `a_top` of `a` and `b_top` of `b`; empty when alike.
std::string first_difference(const Term& a, int32_t a_top, const Term& b, int32_t b_top, int32_t rows) {
    // Must come first, since the loop uses the width of `a` for both terminals.
    if (a.columns() != b.columns()) return "widths differ";
    for (int32_t i = 0; i < rows; ++i) {
        const Line la{a_top + i}, lb{b_top + i};
        const std::string at = "row " + std::to_string(i);
        // Two rows can hold the same cells and still differ here, and would then be joined
        // differently by the next re-wrap.
        if (a.wrapped(la) != b.wrapped(lb)) return at + ": wrap flag";
        for (uint32_t c = 0; c < a.columns(); ++c) {
            const Point pa{la, Column{c}}, pb{lb, Column{c}};
            const Cell &x = a.cell(pa), &y = b.cell(pb);
            const std::string where = at + " column " + std::to_string(c);
            if (x.ch != y.ch) return where + ": character";
            if (x.fg != y.fg || x.bg != y.bg) return where + ": colours";
            if (x.flags != y.flags) return where + ": flags";
            if (a.zerowidth(pa) != b.zerowidth(pb)) return where + ": zero-width characters";
            if (a.underline_color(pa) != b.underline_color(pb)) return where + ": underline colour";
            if (a.prompt_region(pa) != b.prompt_region(pb)) return where + ": prompt region";
            const Hyperlink *hx = a.hyperlink(pa), *hy = b.hyperlink(pb);
            // The links are compared by value, as the two terminals need not share the objects.
            // The first test ensures that both pointers are null or neither is, so `*hy` is only
            // read when `hx` and `hy` are both set.
            if ((hx == nullptr) != (hy == nullptr) || (hx && *hx != *hy)) return where + ": hyperlink";
        }
    }
    return "";
}

// Rows in use from the top: the scrollback and the screen down to the cursor.
int32_t rows_in_use(const Term& t) { return static_cast<int32_t>(t.history_size()) + t.cursor().line.value + 1; }

// Output scrolled into the scrollback reads back, and re-wraps on a resize,
// exactly as the same output does on a screen tall enough to keep it all.
TEST(ScrollbackRows, ReadBackAndReflowAsOnTheScreen) {
    // Exactly as wide as the terminals below, so it fills a row without wrapping. The cases set it
    // beside rows one column short and rows that run over.
    const std::string filled(40, 'f');
    struct Case {
        const char* name;
        std::string output;
    };
    const Case cases[] = {
        {"plain lines of several lengths, blank ones and one filling the row",
         "a\r\nhello world\r\n\r\n" + std::string(39, 'x') + "\r\n" + filled + "\r\nz\r\n"},
        {"colours and attributes",
         "\x1b[1;31mred\x1b[0m \x1b[38;5;200mpink \x1b[48;2;1;2;3mrgb\x1b[0m \x1b[3;7;9mivs\x1b[0m\r\n"
         "\x1b[2;8mdim hidden\x1b[0m\r\n"},
        {"erased cells keep their background colour",
         "\x1b[44mab\x1b[K\x1b[0m\r\n\x1b[42m\x1b[2K\x1b[0m\r\nabcdef\x1b[3D\x1b[45m\x1b[2X\x1b[0m\r\n"
         "abcdefgh\x1b[4D\x1b[K\r\n\x1b[41m\x1b[10C \x1b[0m\r\n"},
        {"lines wrapped, by a wide character too",
         std::string(39, 'w') + "日本\r\n" + std::string(100, 'y') + "\r\n" + filled + "日\r\n"},
        {"wide characters, combining marks and clusters",
         "日本語 e\xcc\x81 a\xcc\x88\xcc\xa3 \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9 "
         "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\r\n"
         "\xe6\x97\xa5\xcc\x81x\r\n"},
        {"hyperlinks and underline colours",
         "\x1b]8;id=1;http://a.example/x\x1b\\link\x1b]8;;\x1b\\ plain \x1b[4:3;58;5;9mcurl\x1b[0m "
         "\x1b]8;;http://b.example/\x1b\\\xe6\x97\xa5\x1b]8;;\x1b\\\r\n"},
        {"prompt regions",
         "\x1b]133;A\x07$ \x1b]133;B\x07"
         "cmd\x1b]133;C\x07\r\nout\r\n\x1b]133;D;0\x07\r\n"},
        {"tabs, cursor jumps and protected cells",
         "a\tb\t\tc\r\n\x1b[20Cq\r\n\x1b[1\"qkeep\x1b[0\"q \x1b[1\"q!\x1b[0\"q\r\n"},
    };
    // The first two change the width and so re-wrap the text. The last two keep 40 columns and
    // change only the height, which moves rows between the scrollback and the screen.
    const TermSize widths[] = {{25, 4}, {73, 4}, {40, 6}, {40, 2}};
    for (const Case& c : cases) {
        for (const TermSize after : widths) {
            SCOPED_TRACE(std::string(c.name) + ", resized to " + std::to_string(after.columns) + "x" +
                         std::to_string(after.lines));
            // Enough lines after it to push all of it into the scrollback.
            const std::string output = c.output + "1\r\n2\r\n3\r\n4\r\n5";
            // The case's output ends with a line break and five more lines follow, so four lines
            // of screen show 2 to 5, while "1" and the rows before it are in the scrollback.
            TermFixture kept({40, 4}, with_scrollback(1000));
            TermFixture tall({40, 200}, with_scrollback(1000));
            kept.feed(output);
            tall.feed(output);
            ASSERT_EQ(tall.term.history_size(), 0u);
            // Both are read downwards from their first row, so the comparison only lines up if
            // they use the same number of rows.
            ASSERT_EQ(rows_in_use(kept.term), rows_in_use(tall.term));
            EXPECT_EQ(first_difference(kept.term, kept.term.topmost_line().value, tall.term, 0, rows_in_use(tall.term)),
                      "");
            // Stops at the cursor's row, not at the bottom of the screen, because the tall
            // terminal has many unused rows below it.
            const auto all = [](const Term& t) {
                const Line top = t.topmost_line();
                return t.text_between(Point{top, Column{0}},
                                      Point{Line{top.value + rows_in_use(t) - 1}, Column{t.columns() - 1}}, false);
            };
            EXPECT_EQ(all(kept.term), all(tall.term));

            kept.resize(after);
            tall.resize({after.columns, 200});
            ASSERT_EQ(rows_in_use(kept.term), rows_in_use(tall.term));
            EXPECT_EQ(first_difference(kept.term, kept.term.topmost_line().value, tall.term, 0, rows_in_use(tall.term)),
                      "");
        }
    }
}

// A selection's ends on the blanks after a scrollback row's text move through
// a re-wrap as they do where the row is still on the screen.
TEST(ScrollbackRows, SelectionPastTheTextMovesThroughAReflowAsOnTheScreen) {
    struct Case {
        const char* name;
        SelectionType type;
        uint32_t start_column;
        uint32_t end_column;
        TermSize after;
    };
    // The text is 3 and 7 columns long, so the simple selections begin and end on blanks. Columns
    // 30 to 39 do not exist at the narrower widths, which forces the ends to move. The block
    // begins past "abc" but inside "defghij".
    const Case cases[] = {
        {"simple, narrower", SelectionType::Simple, 30, 35, {25, 4}},
        {"simple, much narrower", SelectionType::Simple, 38, 39, {12, 4}},
        {"simple, wider", SelectionType::Simple, 30, 35, {60, 4}},
        {"block, narrower", SelectionType::Block, 5, 33, {25, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = "abc\r\ndefghij\r\n1\r\n2\r\n3\r\n4\r\n5";
        TermFixture kept({40, 4}, with_scrollback(100));
        TermFixture tall({40, 200}, with_scrollback(100));
        kept.feed(output);
        tall.feed(output);
        const int32_t top = kept.term.topmost_line().value;
        ASSERT_EQ(top, -3);
        kept.term.start_selection(c.type, pt(top, c.start_column), Side::Left);
        kept.term.update_selection(pt(top + 1, c.end_column), Side::Right);
        tall.term.start_selection(c.type, pt(0, c.start_column), Side::Left);
        tall.term.update_selection(pt(1, c.end_column), Side::Right);
        kept.resize(c.after);
        tall.resize({c.after.columns, 200});
        EXPECT_EQ(kept.term.selection_text(), tall.term.selection_text());
        const auto kept_range = kept.term.selection_range();
        const auto tall_range = tall.term.selection_range();
        // Whether a selection survives the re-wrap is not laid down here, only that both terminals
        // agree; without one there are no ends to compare.
        ASSERT_EQ(kept_range.has_value(), tall_range.has_value());
        if (!kept_range) continue;
        const int32_t shift = kept.term.topmost_line().value;
        EXPECT_EQ(kept_range->start, (Point{Line{tall_range->start.line.value + shift}, tall_range->start.column}));
        EXPECT_EQ(kept_range->end, (Point{Line{tall_range->end.line.value + shift}, tall_range->end.column}));
    }
}

// Rows that come back from the scrollback when the screen grows are whole
// rows again: every column can be written.
TEST(ScrollbackRows, RowsBackOnTheScreenTakeWritesInEveryColumn) {
    TermFixture f({40, 3}, with_scrollback(100));
    // Five lines on three rows send "a" and the blue row of "b" into history, and growing to five
    // rows brings both back.
    f.feed("a\r\n\x1b[44mb\x1b[K\x1b[0m\r\n\r\nc\r\nd");
    ASSERT_EQ(f.term.history_size(), 2u);
    f.resize({40, 5});
    ASSERT_EQ(f.term.history_size(), 0u);
    // Writes in the last column of the row of "a", inserts a blank in the middle of the row of
    // "b", then fills the empty third row so that "y" wraps and overwrites the "c" below.
    f.feed("\x1b[1;40HZ\x1b[2;20H\x1b[1@\x1b[3;1H" + std::string(40, 'x') + "y");
    EXPECT_EQ(lines_text(f.term, 0, 3), "a" + std::string(38, ' ') + "Z\nb\n" + std::string(40, 'x') + "\ny");
    // The erase to the end of the line coloured this row up to its last column, and that colour
    // must survive the trip through the scrollback.
    EXPECT_EQ(f.term.cell(pt(1, 39)).bg, Color(NamedColor::Blue));
    EXPECT_TRUE(f.term.wrapped(Line{2}));
}

TEST(DisplayOffset, MovesByDeltaPageTopAndBottomWithinTheHistory) {
    TermFixture f({5, 3});
    f.feed(numbered(1, 20));  // 18 lines of history
    struct Step {
        Scroll scroll;
        uint32_t offset;
    };
    // The steps build on one another, so their order matters. A page is the three lines of the
    // screen: 1 goes up to 4, and 18 down to 15. Moves past either end stop at 18 or 0.
    const Step steps[] = {
        {Scroll::delta(2), 2},  {Scroll::delta(-1), 1},    {Scroll::page_up(), 4}, {Scroll::top(), 18},
        {Scroll::delta(5), 18}, {Scroll::page_down(), 15}, {Scroll::bottom(), 0},  {Scroll::delta(-3), 0},
    };
    for (const Step& s : steps) {
        f.term.scroll_display(s.scroll);
        EXPECT_EQ(f.term.display_offset(), s.offset);
    }
}

TEST(DisplayOffset, StaysOnTheSameContentWhileOutputArrives) {
    TermFixture f({5, 3}, with_scrollback(100));
    f.feed(numbered(1, 20));
    f.term.scroll_display(Scroll::delta(4));
    const int32_t top = -static_cast<int32_t>(f.term.display_offset());
    const std::string shown = lines_text(f.term, top, top + 2);
    f.feed(numbered(21, 25));
    const int32_t top2 = -static_cast<int32_t>(f.term.display_offset());
    // Five new lines push the shown text five lines further up, so the offset has to grow from 4
    // to 9 to stay on it.
    EXPECT_EQ(f.term.display_offset(), 9u);
    EXPECT_EQ(lines_text(f.term, top2, top2 + 2), shown);
}

TEST(DisplayOffset, StaysOnItsContentWhenTheScrollbackIsFull) {
    TermFixture f({5, 3}, with_scrollback(10));
    f.feed(numbered(1, 30));
    ASSERT_EQ(f.term.history_size(), 10u);
    f.term.scroll_display(Scroll::delta(3));
    const std::string shown = lines_text(f.term, -3, -1);
    // Four more lines take the offset from 3 to 7. The history stays at ten lines, so the offset
    // can't be worked out from its growth.
    f.feed(numbered(31, 34));
    EXPECT_EQ(f.term.display_offset(), 7u);
    EXPECT_EQ(lines_text(f.term, -7, -5), shown);
    f.feed(numbered(35, 50));  // its content dropped off: the view rests at the top
    EXPECT_EQ(f.term.display_offset(), 10u);
}

TEST(DisplayOffset, FollowsOutputAtZero) {
    TermFixture f({5, 3});
    f.feed(numbered(1, 20));
    EXPECT_EQ(f.term.display_offset(), 0u);
    // At offset 0 the view is not held to its content as above, but stays on the newest output.
    f.feed(numbered(21, 22));
    EXPECT_EQ(f.term.display_offset(), 0u);
}

TEST(DisplayOffset, ScrollToPointOnlyWhenOutOfView) {
    TermFixture f({5, 3});
    f.feed(numbered(1, 20));
    f.term.scroll_to_point(pt(1, 0));
    EXPECT_EQ(f.term.display_offset(), 0u);
    f.term.scroll_to_point(pt(-10, 0));
    EXPECT_EQ(f.term.display_offset(), 10u);
    f.term.scroll_to_point(pt(-9, 0));
    EXPECT_EQ(f.term.display_offset(), 10u);
    f.term.scroll_to_point(pt(2, 0));
    EXPECT_EQ(f.term.display_offset(), 0u);
}

TEST(Dirty, WrittenRowsAreMarkedUntilCleared) {
    TermFixture f({5, 3});
    // Drops marks left from before, so that only the write below counts.
    f.term.clear_dirty();
    // The cursor leaves row 0 for row 1 before writing, and moving away must not mark row 0.
    f.feed("\x1b[2Hx");
    EXPECT_FALSE(f.term.dirty(0));
    EXPECT_TRUE(f.term.dirty(1));
    f.term.clear_dirty();
    EXPECT_FALSE(f.term.dirty(1));
}

}  // namespace
}  // namespace vt::test
