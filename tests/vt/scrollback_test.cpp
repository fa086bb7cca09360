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
    f.term.scroll_display(Scroll::delta(5));
    f.feed("\x1b[3J");
    EXPECT_EQ(f.term.history_size(), 0u);
    EXPECT_EQ(f.term.display_offset(), 0u);
    EXPECT_EQ(f.screen(), "19\n20");
}

TEST(Scrollback, ScrollRegionBelowTheTopKeepsNoHistory) {
    TermFixture f({5, 4});
    f.feed("\x1b[2;4r\x1b[4H" + numbered(1, 10));
    EXPECT_EQ(f.term.history_size(), 0u);
}

TEST(DisplayOffset, MovesByDeltaPageTopAndBottomWithinTheHistory) {
    TermFixture f({5, 3});
    f.feed(numbered(1, 20));  // 18 lines of history
    struct Step {
        Scroll scroll;
        uint32_t offset;
    };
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
    EXPECT_EQ(f.term.display_offset(), 9u);
    EXPECT_EQ(lines_text(f.term, top2, top2 + 2), shown);
}

TEST(DisplayOffset, StaysOnItsContentWhenTheScrollbackIsFull) {
    TermFixture f({5, 3}, with_scrollback(10));
    f.feed(numbered(1, 30));
    ASSERT_EQ(f.term.history_size(), 10u);
    f.term.scroll_display(Scroll::delta(3));
    const std::string shown = lines_text(f.term, -3, -1);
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
    f.term.clear_dirty();
    f.feed("\x1b[2Hx");
    EXPECT_FALSE(f.term.dirty(0));
    EXPECT_TRUE(f.term.dirty(1));
    f.term.clear_dirty();
    EXPECT_FALSE(f.term.dirty(1));
}

}  // namespace
}  // namespace vt::test
