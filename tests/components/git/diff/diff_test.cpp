/*
 * Checks the line diff and its helpers against results written out by hand, and then against
 * random texts. Most cases pass two texts to diff(), which returns stretches, either hunks or
 * unchanged runs, and render() turns these into one string, so that headers, line numbers and word
 * marks are compared together. The helpers for size limits, counts, row pairing and word marks are
 * called directly on small inputs. The random test has its own reference, a table-based longest
 * common subsequence, and uses it to check that each script is as short as possible.
 */
#include "components/git/diff/diff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "components/git/render.h"

namespace nuvo_component::git::diff {
namespace {

// Both ends are included and each line ends in a line feed. The line whose number equals `changed`
// is replaced by `as`; the default 0 matches nothing because the callers start at 1.
std::string numbered(int from, int to, int changed = 0, const char* as = "") {
    std::string s;
    for (int i = from; i <= to; ++i) s += (i == changed ? std::string(as) : "line " + std::to_string(i)) + "\n";
    return s;
}

TEST(Diff, WorkedExamples) {
    struct Case {
        const char* name;
        std::string old_text, new_text;
        // Equal lines kept on each side of a change; those further away land in unchanged
        // stretches.
        std::size_t context;
        std::string expected;
    };
    const Case cases[] = {
        {"middle line of three", "one\ntwo\nthree\n", "one\n2\nthree\n", 3,
         "@@ -1,3 +1,3 @@\n 1,1 one\n-2,_ [two]\n+_,2 [2]\n 3,3 three\n"},
        {"one line of twenty with context 1", numbered(1, 20), numbered(1, 20, 10, "ten"), 1,
         "unchanged\n 1,1 line 1\n 2,2 line 2\n 3,3 line 3\n 4,4 line 4\n 5,5 line 5\n 6,6 line 6\n 7,7 line 7\n"
         " 8,8 line 8\n@@ -9,3 +9,3 @@\n 9,9 line 9\n-10,_ line 10\n+_,10 ten\n 11,11 line 11\nunchanged\n"
         " 12,12 line 12\n 13,13 line 13\n 14,14 line 14\n 15,15 line 15\n 16,16 line 16\n 17,17 line 17\n"
         " 18,18 line 18\n 19,19 line 19\n 20,20 line 20\n"},
        {"lines added to nothing", "", "a\nb\n", 3, "@@ -0,0 +1,2 @@\n+_,1 a\n+_,2 b\n"},
        {"everything removed", "a\nb\n", "", 3, "@@ -1,2 +0,0 @@\n-1,_ a\n-2,_ b\n"},
        {"only the final line feed differs", "a\nb\n", "a\nb", 3, "@@ -1,2 +1,2 @@\n 1,1 a\n-2,_ b\n+_,2 b\n"},
        {"carriage returns are not text", "a\r\nb\r\n", "a\r\nc\r\n", 0,
         "unchanged\n 1,1 a\n@@ -2 +2 @@\n-2,_ [b]\n+_,2 [c]\n"},
        {"equal texts are one unchanged stretch", "a\nb\n", "a\nb\n", 3, "unchanged\n 1,1 a\n 2,2 b\n"},
        {"two empty texts", "", "", 3, ""},
        {"no context between close changes", "a\nb\nc\n", "A\nb\nC\n", 0,
         "@@ -1 +1 @@\n-1,_ [a]\n+_,1 [A]\nunchanged\n 2,2 b\n@@ -3 +3 @@\n-3,_ [c]\n+_,3 [C]\n"},
        {"insertion after a line", "a\nb\n", "a\nx\nb\n", 0,
         "unchanged\n 1,1 a\n@@ -1,0 +2 @@\n+_,2 x\nunchanged\n 2,3 b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(diff(c.old_text, c.new_text, c.context)), c.expected);
    }
}

TEST(Diff, CloseChangesShareAHunkUntilTheGapPassesTwiceTheContext) {
    // Changes at lines 2 and 6 with 3 equal lines between them.
    const std::string old_text = numbered(1, 8);
    std::string new_text = old_text;
    new_text.replace(new_text.find("line 2\n"), 7, "two\n");
    new_text.replace(new_text.find("line 6\n"), 7, "six\n");
    auto hunks = [&](std::size_t context) {
        std::size_t n = 0;
        // Adds one for each hunk and zero for each unchanged stretch.
        for (const auto& s : diff(old_text, new_text, context)) n += std::holds_alternative<Hunk>(s);
        return n;
    };
    EXPECT_EQ(hunks(2), 1u);  // 3 <= 4
    EXPECT_EQ(hunks(1), 2u);  // 3 > 2
}

TEST(Diff, ChangedRunsSitWhereAReaderExpectsThem) {
    // An appended function: the shortest scripts may end the insertion with the
    // old closing brace or with the new one; it ends with the new one.
    const std::string old_text = "void f() {\n}\n";
    const std::string new_text = "void f() {\n}\n\nvoid g() {\n}\n";
    EXPECT_EQ(render(diff(old_text, new_text, 3)),
              "@@ -1,2 +1,5 @@\n 1,1 void f() {\n 2,2 }\n+_,3 \n+_,4 void g() {\n+_,5 }\n");
    // A deletion next to an insertion reads as one replacement.
    EXPECT_EQ(render(diff("x\na\nx\n", "x\nb\nx\n", 0)),
              "unchanged\n 1,1 x\n@@ -2 +2 @@\n-2,_ [a]\n+_,2 [b]\nunchanged\n 3,3 x\n");
}

TEST(Diff, ReplacedLinesCarryTheirChangedWords) {
    EXPECT_EQ(render(diff("let total = count + 1;\n", "let total = amount + 1;\n", 3)),
              "@@ -1 +1 @@\n-1,_ let total = [count] + 1;\n+_,1 let total = [amount] + 1;\n");
    // Words across lines of one run are compared together; unlike lines get no marks.
    EXPECT_EQ(render(diff("alpha beta\ngamma\n", "alpha\nbeta gamma\n", 3)),
              "@@ -1,2 +1,2 @@\n-1,_ alpha[ beta]\n-2,_ gamma\n+_,1 alpha\n+_,2 [beta ]gamma\n");
    EXPECT_EQ(render(diff("one\n", "four five six\n", 3)), "@@ -1 +1 @@\n-1,_ one\n+_,1 four five six\n");
}

TEST(Diff, WordRefinementGivesUpAtItsDeadline) {
    // Random words from three letters: no word is unique, so the refinement
    // falls back to Myers, whose work on this pair would take minutes.
    std::mt19937 rng(7);
    // The generator is captured by reference and moves on between calls, so the two calls give
    // different texts. Each is a single line of 60000 one-letter words.
    auto words = [&] {
        std::string s;
        for (int i = 0; i < 60000; ++i) s += std::string(1, static_cast<char>('a' + rng() % 3)) + " ";
        return s + "\n";
    };
    const std::string old_text = words();
    const std::string new_text = words();
    const auto started = std::chrono::steady_clock::now();
    const auto stretches = diff(old_text, new_text, 3);
    // A guard against a run without a deadline, not a measure of speed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    // Asserted before stretches[0] is read. The marks are not checked, only that giving up on
    // words still leaves the line diff whole: one removed line and one added line.
    ASSERT_EQ(stretches.size(), 1u);
    ASSERT_EQ(lines_of(stretches[0]).size(), 2u);
}

TEST(Diff, TooLargePastEitherLimit) {
    // A text of nothing but line feeds has as many empty lines as it has bytes, which reaches the
    // line limit with little text.
    const std::string lines(kMaxTextLines, '\n');
    // Both limits are inclusive. In the last case the "x" after the final line feed counts as a
    // line of its own, so the text is one line over although it has no more line feeds than the
    // limit.
    const struct {
        const char* name;
        std::string text;
        bool expected;
    } cases[] = {
        {"empty", "", false},
        {"one line at the byte limit", std::string(kMaxTextBytes, 'x'), false},
        {"one byte more", std::string(kMaxTextBytes + 1, 'x'), true},
        {"empty lines at the line limit", lines, false},
        {"one line feed more", lines + "\n", true},
        {"a last line without a line feed past the limit", lines + "x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(too_large(c.text), c.expected);
    }
}

TEST(Diff, Stat) {
    EXPECT_EQ(stat("a\nb\n", "a\nb\n"), (Stat{0, 0}));
    EXPECT_EQ(stat("", "a\nb\n"), (Stat{2, 0}));
    // Stat holds added before removed: b goes and d comes, while a and c stay.
    EXPECT_EQ(stat("a\nb\nc\n", "a\nc\nd\n"), (Stat{1, 1}));
}

TEST(Diff, SameDropsEveryLineEnd) {
    // The two indexes count from zero and the line numbers from one, so 4 and 6 become 5 and 7.
    const auto l = same("text\r\n\r\n", 4, 6);
    EXPECT_EQ(l.text, "text");
    EXPECT_EQ(l.old_line, 5u);
    EXPECT_EQ(l.new_line, 7u);
    EXPECT_EQ(l.kind, LineKind::Context);
    EXPECT_TRUE(l.marks.empty());
    EXPECT_EQ(same("\n\r\n", 0, 0).text, "");
}

// Only the kind is set, so the expected places follow from the order of kinds alone.
std::vector<DiffLine> kinds(std::initializer_list<LineKind> list) {
    std::vector<DiffLine> out;
    for (auto k : list) out.push_back(DiffLine{.kind = k});
    return out;
}

TEST(Diff, PairPlaces) {
    using K = LineKind;
    const std::optional<std::size_t> none;
    struct Case {
        const char* name;
        std::vector<DiffLine> lines;
        std::vector<Place> expected;
    };
    // A place holds an index into the lines for the old side and one for the new side. Context
    // fills both with the same index. In a changed run the first removed line meets the first
    // added one, and whichever side has more lines goes on beside empty places: removed 1 and 2
    // with added 3 give {1, 3} and {2, none}.
    const Case cases[] = {
        {"removed beside added",
         kinds({K::Context, K::Removed, K::Removed, K::Added, K::Context}),
         {{0, 0}, {1, 3}, {2, none}, {4, 4}}},
        {"added alone", kinds({K::Added, K::Added}), {{none, 0}, {none, 1}}},
        {"removed alone", kinds({K::Removed, K::Context}), {{0, none}, {1, 1}}},
        {"more added than removed", kinds({K::Removed, K::Added, K::Added}), {{0, 1}, {none, 2}}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pair_places(c.lines), c.expected);
    }
}

DiffLine text_line(LineKind kind, std::string text) { return DiffLine{.text = std::move(text), .kind = kind}; }

// Here mark_words leaves spaces out of its marks, unlike the marks diff() makes itself, which can
// take one in, as in "alpha[ beta]" above.
TEST(Diff, MarkWords) {
    struct Case {
        const char* name;
        std::string removed, added;
        std::vector<Mark> removed_marks, added_marks;
    };
    // Marks are half-open byte ranges, not character counts. In UTF-8 "größe" takes 7 bytes, so
    // the second word starts at 8; "ändern" has 7 bytes and ends at 15, "löschen" has 8 and ends
    // at 16.
    const Case cases[] = {
        {"one letter", "the a cat", "the b cat", {{4, 5}}, {{4, 5}}},
        {"nothing shared but spaces", "alpha", "omega", {}, {}},
        {"spaces are never marked", "a b", "a  b c", {}, {{5, 6}}},
        {"adjacent words stay separate marks", "x = 1", "x = foo+bar", {{4, 5}}, {{4, 7}, {7, 8}, {8, 11}}},
        {"non-ASCII words", "größe ändern", "größe löschen", {{8, 15}}, {{8, 16}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DiffLine> lines = {text_line(LineKind::Removed, c.removed), text_line(LineKind::Added, c.added)};
        mark_words(lines);
        EXPECT_EQ(lines[0].marks, c.removed_marks);
        EXPECT_EQ(lines[1].marks, c.added_marks);
    }
}

TEST(Diff, MarkWordsLeavesContextAndOverlongPairsAlone) {
    const std::string longer(kMarkWordsMaxBytes + 1, 'x');
    std::vector<DiffLine> lines = {
        text_line(LineKind::Context, "same a"),
        text_line(LineKind::Removed, "a " + longer),
        text_line(LineKind::Added, "b " + longer),
    };
    // A mark set beforehand shows whether an overlong pair is skipped or has its marks cleared.
    lines[1].marks = {{0, 1}};
    mark_words(lines);
    EXPECT_TRUE(lines[0].marks.empty());
    EXPECT_EQ(lines[1].marks, (std::vector<Mark>{{0, 1}})) << "an overlong pair keeps what it had";
    EXPECT_TRUE(lines[2].marks.empty());
}

// The length of a longest common subsequence of the two line lists, by dynamic programming.
std::size_t lcs(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // t[i][j] is the answer for the tails a[i..] and b[j..]. The extra row and column stand for
    // empty tails and stay 0, so the lookups at i + 1 and j + 1 remain in range.
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    // Counting down fills the longer indexes first, which the recurrence reads. The test comes
    // before the decrement, so the unsigned index never wraps inside the body.
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
        }
    }
    return t[0][0];
}

TEST(Diff, RandomPairsRebuildBothTextsWithAShortestScript) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Two to seven letters with three endings give 6 to 21 distinct lines, few enough that
        // texts of up to 39 lines repeat themselves and offer many competing scripts.
        const int alphabet = 2 + static_cast<int>(rng() % 6);
        auto text = [&](std::vector<std::string>& lines) {
            // Zero is possible, so empty texts come up as well.
            const std::size_t n = rng() % 40;
            std::string s;
            for (std::size_t i = 0; i < n; ++i) {
                lines.push_back(std::string(1, static_cast<char>('a' + rng() % alphabet)) + " w" +
                                std::to_string(rng() % 3));
                s += lines.back() + "\n";
            }
            return s;
        };
        std::vector<std::string> a, b;
        const std::string old_text = text(a);
        const std::string new_text = text(b);
        const std::size_t context = rng() % 4;

        std::vector<std::string> old_seen, new_seen;
        uint64_t next_old = 1, next_new = 1;
        std::size_t added = 0, removed = 0;
        for (const auto& s : diff(old_text, new_text, context)) {
            for (const auto& l : lines_of(s)) {
                // A context line passes this test and the next, so it counts for both sides. The
                // numbers must run 1, 2, 3 across all stretches, which catches a line that is
                // lost, repeated or out of order at a stretch border.
                if (l.kind != LineKind::Added) {
                    ASSERT_EQ(l.old_line, next_old++);
                    old_seen.push_back(l.text);
                }
                if (l.kind != LineKind::Removed) {
                    ASSERT_EQ(l.new_line, next_new++);
                    new_seen.push_back(l.text);
                }
                added += l.kind == LineKind::Added;
                removed += l.kind == LineKind::Removed;
            }
        }
        EXPECT_EQ(old_seen, a);
        EXPECT_EQ(new_seen, b);
        // Each line kept saves one removal and one addition. For a, b, c against a, c, d the
        // common part has 2 lines, so 3 + 3 - 4 = 2 edits are needed.
        const std::size_t shortest = a.size() + b.size() - 2 * lcs(a, b);
        EXPECT_EQ(added + removed, shortest);
        EXPECT_EQ(stat(old_text, new_text), (Stat{added, removed}));
    }
}

}  // namespace
}  // namespace nuvo_component::git::diff
