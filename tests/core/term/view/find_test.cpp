// Find in scrollback against a real engine: bytes fed to a vt::Term, the grid
// searched, matches mapped back to cells, and the current match followed
// through output.
#include "src/term/view/find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vt/term.h"

namespace nuvoterminal::term {
namespace {

using find::Cells;
using find::FindOptions;
using find::Found;

vt::Point at(int32_t line, uint32_t column) { return vt::Point{vt::Line{line}, vt::Column{column}}; }

struct Grid {
    vt::Term term;
    explicit Grid(uint32_t columns = 10, uint32_t lines = 3)
        : term(vt::TermSize{columns, lines}, vt::Options{}, nullptr) {}
    Grid& feed(std::string_view bytes) {
        term.advance(bytes);
        EXPECT_EQ(term.check(), "");
        return *this;
    }
    Found search(std::string_view pattern, FindOptions options = {}) {
        auto found = Found::search(term, pattern, options);
        EXPECT_TRUE(found) << found.error();
        return found ? std::move(*found) : Found{};
    }
};

TEST(FindSearch, MapsMatchesBackToCells) {
    struct Case {
        const char* name;
        uint32_t columns;
        std::string bytes;
        std::string pattern;
        std::vector<Cells> expected;
    };
    const Case cases[] = {
        // "fo" ends the first row, "o" starts the second: one logical line.
        {"a word split by a wrap is found once", 5, "abcfoo\r\n", "foo", {{at(0, 3), at(1, 0)}}},
        {"trailing blanks are cut", 10, "ab    \r\nb c\r\n", "b ", {{at(1, 0), at(1, 1)}}},
        {"a wide character occurs once", 10, "\xe4\xb8\x96x\r\n", "x", {{at(0, 2), at(0, 2)}}},
        {"a wide character's match maps to its first cell",
         10,
         "a\xe4\xb8\x96\r\n",
         "\xe4\xb8\x96",
         {{at(0, 1), at(0, 1)}}},
        {"a hidden cell counts as a space", 10, "\x1b[8mp\x1b[0mq\r\np\r\n", "p", {{at(1, 0), at(1, 0)}}},
        {"combining marks belong to their cell", 10, "e\xcc\x81x\r\n", "x", {{at(0, 1), at(0, 1)}}},
        {"several matches come in grid order",
         10,
         "aXbX\r\nX\r\n",
         "x",
         {{at(0, 1), at(0, 1)}, {at(0, 3), at(0, 3)}, {at(1, 0), at(1, 0)}}},
        {"a line end maps to the cell after the line's text", 10, "ab\r\ncd\r\n", "b\\n", {{at(0, 1), at(0, 2)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.columns, 3);
        g.feed(c.bytes);
        FindOptions options;
        options.regex = std::string_view(c.pattern).find('\\') != std::string_view::npos;
        Found found = g.search(c.pattern, options);
        EXPECT_EQ(found.points, c.expected);
        EXPECT_EQ(found.ranges.size(), found.points.size());
    }
}

TEST(FindSearch, MatchesInScrollbackHaveNegativeLines) {
    Grid g(10, 3);
    g.feed("one\r\ntwo\r\nthree\r\nfour\r\nfive");
    Found found = g.search("o");
    EXPECT_EQ(found.history, 2u);
    EXPECT_EQ(found.columns, 10u);
    EXPECT_EQ(found.lines, 3u);
    const std::vector<Cells> expected = {{at(-2, 0), at(-2, 0)}, {at(-1, 2), at(-1, 2)}, {at(1, 1), at(1, 1)}};
    EXPECT_EQ(found.points, expected);
    EXPECT_EQ(found.text, "one\ntwo\nthree\nfour\nfive\n");
    EXPECT_EQ(found.newlines, (std::vector<std::size_t>{3, 7, 13, 18, 23}));
}

TEST(FindSearch, EmptyPatternAndBadRegex) {
    Grid g;
    g.feed("abc");
    auto empty = Found::search(g.term, "", {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->text.empty());
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->lines, 3u);

    FindOptions regex;
    regex.regex = true;
    auto bad = Found::search(g.term, "(", regex);
    ASSERT_FALSE(bad);
    EXPECT_FALSE(bad.error().empty());
    // The same text as a literal is fine.
    EXPECT_TRUE(Found::search(g.term, "(", {}));
}

TEST(FindSearch, AboveGivesTheLogicalLineBefore) {
    Grid g;
    g.feed("ab\r\ncd\r\nef");
    Found found = g.search("e");
    EXPECT_EQ(Found::above(found, 0), std::nullopt);
    EXPECT_EQ(Found::above(found, 3), std::optional<std::string_view>("ab"));
    EXPECT_EQ(Found::above(found, 6), std::optional<std::string_view>("cd"));
}

TEST(FindFollow, KeepsTheCurrentMatchThroughOutput) {
    // Three lines scroll into the scrollback: the match on "b x" is followed
    // to its new line number, not to the newest match.
    Grid g(10, 4);
    g.feed("a x\r\nb x\r\nc x");
    Found old = g.search("x");
    ASSERT_EQ(old.size(), 3u);
    g.feed("\r\nd x\r\ne\r\nf\r\ng");
    Found now = g.search("x");
    ASSERT_EQ(now.size(), 4u);
    auto j = Found::follow(now, old, 1);
    ASSERT_TRUE(j);
    EXPECT_EQ(*j, 1u);
    EXPECT_EQ(now.points[*j].first, at(-2, 2));
    EXPECT_EQ(old.points[1].first, at(1, 2));
}

TEST(FindFollow, AnEditedLinePrefersTheSamePlaceInAContinuedLine) {
    Grid g(20, 3);
    g.feed("a foo\r\nb foo\r\n");
    Found old = g.search("foo");
    ASSERT_EQ(old.size(), 2u);
    // Line 1 is rewritten; the line below now continues its old text.
    g.feed("\x1b[2;1Hx foo\x1b[3;1Hb foo bar");
    Found now = g.search("foo");
    ASSERT_EQ(now.size(), 3u);
    // Not the match at the very same place (its line changed), but the one in "b foo bar".
    EXPECT_EQ(Found::follow(now, old, 1), std::optional<std::size_t>(2));
    EXPECT_EQ(Found::follow(now, old, 0), std::optional<std::size_t>(0));
}

TEST(FindFollow, ClearedScrollbackCountsNoShiftAndNothingFoundIsNone) {
    Grid g(10, 2);
    g.feed("x\r\nx\r\nx\r\nx");
    Found old = g.search("x");
    ASSERT_EQ(old.size(), 4u);
    EXPECT_EQ(old.points[2].first, at(0, 0));
    g.feed("\x1b[3J");  // clears the scrollback only
    Found now = g.search("x");
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now.history, 0u);
    // The screen lines kept their numbers: counting the history drop as a
    // shift would move the current match down a line.
    EXPECT_EQ(Found::follow(now, old, 2), std::optional<std::size_t>(0));
    EXPECT_EQ(Found::follow(now, old, 3), std::optional<std::size_t>(1));

    Found none = g.search("nothing here");
    EXPECT_EQ(Found::follow(none, old, 1), std::nullopt);
}

TEST(FindHighlights, OnlyMatchesInViewAreHighlightedTheCurrentStronger) {
    Found found;
    // 10000 one-cell matches, one per line, from line -9997 down to line 2.
    for (int32_t l = -9997; l <= 2; ++l) found.points.push_back({at(l, 0), at(l, 0)});
    const std::optional<std::size_t> current = 9998;  // line 1
    ui::Hsla warning{0.1f, 0.8f, 0.5f, 1.0f};
    auto shown = find::highlights(found, current, vt::Line{0}, vt::Line{2}, warning);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].start, at(0, 0));
    EXPECT_EQ(shown[2].start, at(2, 0));
    EXPECT_FLOAT_EQ(shown[0].color.a, 0.25f);
    EXPECT_FLOAT_EQ(shown[1].color.a, 0.55f);
    EXPECT_FLOAT_EQ(shown[2].color.a, 0.25f);

    // A match that starts above the view but ends in it still shows.
    found.points = {{at(-3, 5), at(-1, 2)}, {at(-1, 4), at(0, 1)}, {at(5, 0), at(5, 1)}};
    shown = find::highlights(found, current, vt::Line{0}, vt::Line{2}, warning);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].start, at(-1, 4));
}

TEST(FindStep, WrapsBothWaysAndNoneStaysNone) {
    struct Case {
        std::optional<std::size_t> current;
        std::size_t count;
        bool forward;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {4, 5, true, 0},
        {0, 5, false, 4},
        {2, 5, true, 3},
        {2, 5, false, 1},
        {std::nullopt, 5, true, std::nullopt},
        {0, 0, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.current ? int(*c.current) : -1) << " of " << c.count);
        EXPECT_EQ(find::step(c.current, c.count, c.forward), c.expected);
    }
}

}  // namespace
}  // namespace nuvoterminal::term
