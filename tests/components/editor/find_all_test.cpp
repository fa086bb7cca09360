/*
 * These tests pin down a text search that returns either the list of matching byte ranges or an
 * error text. The first test runs a table of literal, whole-word and regex searches; the others
 * cover patterns that do not compile, patterns that would run far too long, matches that cross the
 * edges of the search's windows, and the escaping of literal queries. Running out of the limits
 * counts as an error, never as a short list of matches.
 */
#include "components/editor/find_all.h"

#include <gtest/gtest.h>

#include <string>

namespace nuvo_component::editor::find {
namespace {

using Ranges = std::vector<ByteRange>;

// Expected ranges are byte offsets with the end excluded, not character counts: "日本" is two
// characters of three bytes each, so its first match is 0 to 6.
struct Case {
    const char* name;
    std::string text;
    std::string query;
    FindOptions options;
    Ranges expected;
};

TEST(FindAll, Matches) {
    // The three flags are, in order, exact case, whole word and regex, as the names of these
    // constants and their use in the table show.
    const FindOptions none{};
    const FindOptions word{false, true, false};
    const FindOptions exact{true, false, false};
    const FindOptions regex{false, false, true};
    // For "été", "STRASSE " takes 8 bytes, "straße " 8 because ß is two, and "Éte " 5, so "ÉTÉ"
    // starts at 21 and ends at 21 + 2 + 1 + 2 = 26. In "ab|abc" with whole words, "ab" at 3 fails
    // the boundary and the search goes on to "abc", so the boundary applies to the whole
    // alternation. An empty match moves the search on without being listed.
    const Case cases[] = {
        {"literal dot", "axb a.b", "a.b", none, {{4, 7}}},
        {"no overlap", "aaaa", "aa", none, {{0, 2}, {2, 4}}},
        {"whole word and underscore", "foo food foo_bar", "foo", word, {{0, 3}}},
        {"case folded", "foo FOO Foo", "Foo", none, {{0, 3}, {4, 7}, {8, 11}}},
        {"case exact", "foo FOO Foo", "Foo", exact, {{8, 11}}},
        {"multi-line anchors", "x1\nx2\nx3", "^x", regex, {{0, 1}, {3, 4}, {6, 7}}},
        {"empty matches skipped", "abc", "x*", regex, {}},
        {"literal paren", "f(a) (b)", "(", none, {{1, 2}, {5, 6}}},
        {"empty query", "abc", "", FindOptions{true, true, true}, {}},
        {"unicode case folding", "STRASSE straße Éte ÉTÉ", "été", none, {{21, 26}}},
        {"unicode word boundary", "café cafés", "café", word, {{0, 5}}},
        {"regex word wraps whole pattern", "ab abc", "ab|abc", FindOptions{false, true, true}, {{0, 2}, {3, 6}}},
        {"dot stops at line feed", "a\nb", "a.b", regex, {}},
        {"carriage return is ordinary", "a\r\nb", "a$", regex, {}},
        {"literal backslash and brackets", "x\\d [1]", "\\d [1]", none, {{1, 7}}},
        {"empty then non-empty", "xx-x", "x*", regex, {{0, 2}, {3, 4}}},
        {"ranges on character boundaries", "日本語の日本", "日本", none, {{0, 6}, {12, 18}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = find_all(c.text, c.query, c.options);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, c.expected);
    }
}

TEST(FindAll, UncompilablePatternIsTheEnginesMessage) {
    auto r = find_all("a(b", "(", FindOptions{false, false, true});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("missing closing parenthesis"), std::string::npos) << r.error();
    // The parentheses are balanced here, so it is the depth of 300 that is refused, and as an
    // error rather than a crash.
    std::string deep(300, '(');
    deep += std::string(300, ')');
    EXPECT_FALSE(find_all("x", deep, FindOptions{false, false, true}));
}

TEST(FindAll, PathologicalPatternsOnFiveMegabytesStopWithAnError) {
    // Catastrophic backtracking over a whole screenful of scrollback: the search
    // gives up with an error text instead of freezing the UI.
    struct Case {
        const char* name;
        std::string pattern;
        char fill;
        std::string tail;
    };
    const Case cases[] = {
        {"nested repetition", "(a+)+b", 'a', ""},
        {"anchored words and spaces", "^(\\w+\\s?)*$", 'a', "!"},
        {"overlapping alternatives", "(x|xx)+y", 'x', ""},
        {"two greedy runs inside a repetition", "(x+x+)+y", 'x', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text(5 * 1024 * 1024, c.fill);
        // The "!" keeps the anchored pattern from reaching the end of the text. The other patterns
        // need a final letter that the text lacks, so each must fail after trying many ways to
        // split the same run.
        text += c.tail;
        auto r = find_all(text, c.pattern, FindOptions{true, false, true});
        ASSERT_FALSE(r) << r->size() << " matches";
        // Either stop is accepted: the engine's own limit or the time allowed for the whole
        // search. Which comes first may depend on the pattern and the machine.
        EXPECT_TRUE(r.error().find("limit") != std::string::npos ||
                    r.error() == "the search takes too long for this pattern")
            << r.error();
    }
    // A short catastrophic case hits the engine's own limit.
    std::string s(40, 'a');
    s += '!';
    // Regex and exact case are on; 40 letters are enough, as both alternatives can take each "a"
    // and the number of ways doubles with every letter.
    auto q = find_all(s, "^(a|a?)+$", FindOptions{true, false, true});
    ASSERT_FALSE(q);
    EXPECT_NE(q.error().find("limit"), std::string::npos) << q.error();
}

TEST(FindAll, SlowAtEveryPositionStopsWithAnErrorOnAHugeText) {
    // Each start costs little, so the engine's per-start limits never trip; the
    // search as a whole must still give up rather than freeze for minutes.
    std::string text(5 * 1024 * 1024, 'a');
    // Each start can take up to 2000 letters and then give them back one by one in search of a
    // "!". Over 5,242,880 starts that is about ten billion steps, so only the time message is
    // accepted here.
    auto r = find_all(text, "\\w{1,2000}!", FindOptions{true, false, true});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the search takes too long for this pattern");
}

TEST(FindAll, MatchesAcrossSearchWindowsAreAllFound) {
    // Matches on either side of and across the edges of the 16 KiB windows.
    std::string text(40 * 1024, '.');
    // With edges at 16384 and 32768, the second match covers 16382 to 16385 and the fourth 32767
    // to 32770, so both cross an edge. The third lies just after an edge, and the last ends
    // exactly at the end of the text.
    const size_t at[] = {0, 16 * 1024 - 2, 16 * 1024 + 8, 32 * 1024 - 1, 40 * 1024 - 3};
    // Three bytes replace three, so the text keeps its length and the later offsets stay valid.
    for (size_t p : at) text.replace(p, 3, "xyz");
    auto r = find_all(text, "xyz", FindOptions{true, false, false});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), std::size(at));
    for (size_t i = 0; i < std::size(at); ++i) EXPECT_EQ((*r)[i], (ByteRange{at[i], at[i] + 3}));
    // A long match that starts in one window and ends in a later one.
    std::string wide(20 * 1024, 'b');
    // The match runs from 10 to 20482, past the edge at 16384, so it can be found only if a match
    // may reach beyond the window it starts in.
    wide.insert(10, "<");
    wide += ">";
    auto w = find_all(wide, "<b+>", FindOptions{true, false, true});
    ASSERT_TRUE(w) << w.error();
    ASSERT_EQ(w->size(), 1u);
    EXPECT_EQ((*w)[0].start, 10u);
    EXPECT_EQ((*w)[0].end, wide.size());
    // Multi-byte characters straddling a window edge.
    std::string e;
    while (e.size() < 20 * 1024) e += "\xC3\xA9";
    auto m = find_all(e + "z", "z", FindOptions{true, false, false});
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->size(), 1u);
}

TEST(FindAll, EscapeMakesEverySpecialCharacterLiteral) {
    const std::string specials = R"(\^$.|?*+()[]{}-/#: é)";
    auto r = find_all("xx" + specials + "yy", specials, FindOptions{true, false, false});
    ASSERT_TRUE(r) << r.error();
    // The query is the same string that stands in the text. A character still treated as syntax
    // would make the pattern fail to compile or miss the text. The end is counted in bytes, so "é"
    // adds two.
    EXPECT_EQ(*r, (Ranges{{2, 2 + specials.size()}}));
}

}  // namespace
}  // namespace nuvo_component::editor::find
