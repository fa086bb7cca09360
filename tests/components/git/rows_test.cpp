// The rows a diff viewer lists, the width of its number cells, the styled
// code of a line and what a line says to assistive technology.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/forms/syntax.h"
#include "components/git/rows.h"
#include "components/theme/palette.h"

namespace nuvo_component::git::rows {
namespace {

using diff::DiffLine;
using diff::Hunk;
using diff::LineKind;
using diff::Stretch;
using diff::Unchanged;

// The initialisers go by position: old number, new number, marks, text, kind. A removed line has
// no new number and an added one no old number.
DiffLine ctx(uint64_t o, uint64_t n, std::string t = "c") { return {o, n, {}, std::move(t), LineKind::Context}; }
DiffLine rem(uint64_t o, std::string t = "r") { return {o, std::nullopt, {}, std::move(t), LineKind::Removed}; }
DiffLine add(uint64_t n, std::string t = "a") { return {std::nullopt, n, {}, std::move(t), LineKind::Added}; }

// Gives both sides the same numbers, so a run from 7 with 40 lines ends at 46 on either side.
Unchanged run(uint64_t from, size_t count) {
    Unchanged u;
    for (size_t i = 0; i < count; ++i) u.lines.push_back(ctx(from + i, from + i));
    return u;
}

// A run of 2 lines, a hunk of [context, removed, removed, added, context], a run of 40.
std::vector<Stretch> sample() {
    return {run(1, 2), Hunk{"@@ -3,4 +3,3 @@", {ctx(3, 3), rem(4), rem(5), add(4), ctx(6, 5)}}, run(7, 40)};
}

// Each row as a word: "H0" a header of stretch 0, "L1.2" a unified line,
// "P1.0|1.0" a split pair ("-" for an empty place), "F2x40" a folded run.
std::string text(const std::vector<Shown>& shown, size_t limit = 8) {
    // A side prints its stretch and its line within that stretch, both counted from zero, not the
    // line numbers a reader sees.
    auto at = [](const std::optional<Side>& s) {
        return s ? std::to_string(s->at.stretch) + "." + std::to_string(s->at.line) : std::string("-");
    };
    std::string out;
    // Cuts long lists to their first rows, so a caller that cares about the rest has to check the
    // size as well.
    for (size_t i = 0; i < shown.size() && i < limit; ++i) {
        if (!out.empty()) out += " ";
        const Shown& r = shown[i];
        if (const auto* h = std::get_if<Header>(&r)) {
            out += "H" + std::to_string(h->stretch);
        } else if (const auto* l = std::get_if<Line>(&r)) {
            out += "L" + std::to_string(l->at.stretch) + "." + std::to_string(l->at.line);
        } else if (const auto* p = std::get_if<Pair>(&r)) {
            out += "P" + at(p->left) + "|" + at(p->right);
        } else {
            // The last alternative is taken without a test, so a new kind of row would throw
            // std::bad_variant_access here until it gets a branch.
            const auto& f = std::get<Folded>(r);
            out += "F" + std::to_string(f.stretch) + "x" + std::to_string(f.count);
        }
    }
    return out;
}

TEST(RowsShown, ByLayoutAndOpenRuns) {
    struct Case {
        const char* name;
        DiffLayout layout;
        std::vector<size_t> expanded;
        size_t count;
        const char* want;  // the first eight rows
    };
    // Unified gives a folded run, a header, five lines and a folded run, 8 rows. Split puts the
    // first removed line beside the added one, so five lines need four pairs and the total is 7.
    // Opening stretch 0 swaps one folded row for two lines. Opening stretch 2 gives 1 + 1 + 4 + 40
    // = 46 rows, and the 7 beside it names no stretch and changes nothing.
    const Case cases[] = {
        {"unified, folded", DiffLayout::Unified, {}, 8, "F0x2 H1 L1.0 L1.1 L1.2 L1.3 L1.4 F2x40"},
        {"split, folded", DiffLayout::Split, {}, 7, "F0x2 H1 P1.0|1.0 P1.1|1.3 P1.2|- P1.4|1.4 F2x40"},
        {"unified, first run open", DiffLayout::Unified, {0}, 9, "L0.0 L0.1 H1 L1.0 L1.1 L1.2 L1.3 L1.4"},
        {"split, first run open",
         DiffLayout::Split,
         {0},
         8,
         "P0.0|0.0 P0.1|0.1 H1 P1.0|1.0 P1.1|1.3 P1.2|- P1.4|1.4 F2x40"},
        {"split, last run open",
         DiffLayout::Split,
         {2, 7},
         46,
         "F0x2 H1 P1.0|1.0 P1.1|1.3 P1.2|- P1.4|1.4 P2.0|2.0 P2.1|2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The qualifier is needed: the variable being declared already hides the function of the
        // same name in its own initialiser.
        const std::vector<Shown> shown = rows::shown(sample(), c.layout, c.expanded);
        EXPECT_EQ(shown.size(), c.count);
        EXPECT_EQ(text(shown), c.want);
    }
    // A split side carries a copy of its line; an open run shows the same line on both sides.
    const auto split = rows::shown(sample(), DiffLayout::Split, std::vector<size_t>{2});
    // Row 3 comes after the folded run, the header and the context pair.
    const auto& pair = std::get<Pair>(split[3]);
    EXPECT_EQ(pair.left->line, rem(4));
    EXPECT_EQ(pair.right->line, add(4));
    const auto& open = std::get<Pair>(split.back());
    EXPECT_EQ(open.left->line, open.right->line);
    // The last of 40 lines that start at 7.
    EXPECT_EQ(open.left->line.old_line, 46u);
}

TEST(RowsShown, AddedRunsStandAloneOnTheRight) {
    const std::vector<Stretch> s{Hunk{"@@ -0,0 +1,2 @@", {add(1), add(2)}}};
    // With no removed lines to stand beside, each added line gets a row with an empty left place.
    EXPECT_EQ(text(shown(s, DiffLayout::Split, {})), "H0 P-|0.0 P-|0.1");
    EXPECT_TRUE(shown({}, DiffLayout::Unified, {}).empty());
}

TEST(RowsNumbers, OneWidthFromTheLargestNumberOfAnyStretch) {
    struct Case {
        const char* name;
        std::vector<Stretch> stretches;
        size_t digits;
    };
    const Case cases[] = {
        {"none", {}, 2},
        {"largest 7", {Hunk{"@@", {ctx(6, 6), rem(7), add(7)}}}, 2},
        {"largest 1234 in a folded run", {Hunk{"@@", {add(1)}}, run(1230, 5)}, 4},
        {"the old side counts too", {Hunk{"@@", {rem(100), add(9)}}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(number_digits(c.stretches), c.digits);
    }
    // Two digits give (1.24 + 0.8) * 11 = 22.44. The second argument scales the whole width, so
    // four digits at 1.5 give 3.28 * 16.5 = 54.12.
    EXPECT_FLOAT_EQ(number_width(2, 1), (2 * 0.62f + 0.8f) * 11);
    EXPECT_FLOAT_EQ(number_width(4, 1.5f), (4 * 0.62f + 0.8f) * 11 * 1.5f);
}

TEST(RowsSpoken, SignNumberAndText) {
    struct Case {
        DiffLine line;
        const char* want;
    };
    // A removed line speaks its old number, added and context lines their new one, and context has
    // no sign. The last case is a removed line with only a new number: that number is not spoken,
    // and the sign and its space remain.
    const Case cases[] = {
        {add(12, "let x = 1;"), "+ 12 let x = 1;"},
        {rem(3, "old"), "\u2212 3 old"},
        {ctx(4, 5, "same"), "5 same"},
        {DiffLine{std::nullopt, std::nullopt, {}, "bare", LineKind::Context}, "bare"},
        {DiffLine{std::nullopt, 8, {}, "", LineKind::Removed}, "\u2212 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(spoken(c.line), c.want);
    }
}

TEST(RowsHighlights, MarksLieUnderTheSyntaxColours) {
    const auto p = theme::palette::Palette::light(false);
    // The expected colours must be faded by the same amount as in highlights(), since the styles
    // are compared for equality.
    const ui::Hsla green = p.success.faded(0.25f), red = p.danger.faded(0.25f);

    // Plain text: the marks alone, by kind; a context line's marks show nothing.
    DiffLine a = add(1, "let x = 1;");
    a.marks = {{4, 5}};
    EXPECT_EQ(highlights(a, p, nullptr), (std::vector<ui::HighlightRange>{{4, 5, {.background_color = green}}}));
    DiffLine r = rem(1, "let y = 1;");
    r.marks = {{4, 5}};
    EXPECT_EQ(highlights(r, p, nullptr), (std::vector<ui::HighlightRange>{{4, 5, {.background_color = red}}}));
    DiffLine c = ctx(1, 1, "let x = 1;");
    c.marks = {{4, 5}};
    EXPECT_TRUE(highlights(c, p, nullptr).empty());

    // With a language, a marked word keeps its syntax colour over the mark.
    DiffLine code = add(1, "return count + 10;");
    // The bytes of "count" and "10": "return " takes 0 to 6, the word 7 to 11, " + " 12 to 14, and
    // the number 15 and 16.
    code.marks = {{7, 12}, {15, 17}};
    const auto* lang = forms::syntax::syntax_of("a.cpp");
    // A null language means plain text, as in the calls above, and the checks below would then
    // find no keyword run.
    ASSERT_TRUE(lang);
    const auto runs = highlights(code, p, lang);
    // Looks a run up by its exact start and returns a pointer into `runs`, or null if no run
    // begins there, so each result is asserted before use.
    auto run_at = [&](size_t start) -> const ui::HighlightRange* {
        for (const auto& h : runs)
            if (h.start == start) return &h;
        return nullptr;
    };
    const auto* keyword = run_at(0);
    ASSERT_TRUE(keyword);
    EXPECT_EQ(keyword->style.color, p.syntax.keyword);
    // "return" lies outside both marks, so it has a syntax colour and no background.
    EXPECT_FALSE(keyword->style.background_color);
    const auto* word = run_at(7);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->end, 12u);
    EXPECT_TRUE(word->style.color);
    EXPECT_EQ(word->style.background_color, green);
    const auto* number = run_at(15);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->style.color, p.syntax.number);
    EXPECT_EQ(number->style.background_color, green);
    // Runs must be in order and must not overlap; gaps between them are allowed.
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_LE(runs[i - 1].end, runs[i].start);

    // Marks from outside stay inside the text and on character boundaries.
    DiffLine odd = add(1, "caf\xC3\xA9 ok");  // "café ok"
    // The text has 8 bytes, with é at 3 and 4. The first mark starts inside é and ends past the
    // text, so it widens to 3 and is cut at 8. The second lies wholly beyond the end and the third
    // is empty, so neither leaves a run.
    odd.marks = {{4, 9}, {20, 30}, {3, 3}};
    EXPECT_EQ(highlights(odd, p, nullptr), (std::vector<ui::HighlightRange>{{3, 8, {.background_color = green}}}));
}

}  // namespace
}  // namespace nuvo_component::git::rows
