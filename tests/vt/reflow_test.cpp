// Resizing: wrapped lines re-wrap on the primary screen; the cursor, the
// saved cursor and the view go along; the alternate screen is cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "term_fixture.h"

namespace vt::test {
namespace {

struct ReflowCase {
    const char* name;
    TermSize before;
    std::string input;
    TermSize after;
    std::string all_lines;  // scrollback and screen, trailing empty lines cut
    Point cursor;
    uint32_t history;
};

std::string all_text(const Term& t) {
    std::string s = lines_text(t, t.topmost_line().value, t.bottommost_line().value);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

TEST(Reflow, RewrapsLogicalLines) {
    const ReflowCase cases[] = {
        {"narrow wraps a full line", {10, 4}, "0123456789", {5, 4}, "01234\n56789", pt(1, 4), 0},
        {"widen joins a wrapped line", {10, 4}, "0123456789abc", {20, 4}, "0123456789abc", pt(0, 13), 0},
        {"separate lines stay apart", {10, 4}, "ab\r\ncd", {20, 4}, "ab\ncd", pt(1, 2), 0},
        {"narrow then widen is lossless", {10, 4}, "hello world\r\nbye", {4, 4}, "hell\no wo\nrld\nbye", pt(3, 3), 0},
        {"overflow goes into the scrollback",
         {10, 3},
         "aaaaaaaaaa\r\nbbbbbbbbbb\r\nc",
         {5, 3},
         "aaaaa\naaaaa\nbbbbb\nbbbbb\nc",
         pt(2, 1),
         2},
        {"blank lines under the cursor are dropped first",
         {10, 5},
         "aaaaaaaaaa\r\nb",
         {5, 5},
         "aaaaa\naaaaa\nb",
         pt(2, 1),
         0},
        {"wide char moves behind a leading spacer", {6, 3}, "abcde日", {5, 3}, "abcde\n日", pt(1, 2), 0},
        {"leading spacer goes when the line widens", {5, 3}, "abcd日", {10, 3}, "abcd日", pt(0, 6), 0},
        {"wide char on a one-column screen", {4, 3}, "日", {1, 3}, "日", pt(0, 0), 0},
        {"cursor at the end of text that fills a row waits there", {10, 3}, "abcde", {5, 3}, "abcde", pt(0, 4), 0},
        {"cursor past the text keeps its distance", {10, 3}, "ab   ", {4, 3}, "ab", pt(1, 1), 0},
        {"fewer lines push the top into the scrollback",
         {10, 4},
         "1\r\n2\r\n3\r\n4",
         {10, 2},
         "1\n2\n3\n4",
         pt(1, 1),
         2},
        {"more lines bring the scrollback back", {10, 2}, "1\r\n2\r\n3\r\n4", {10, 4}, "1\n2\n3\n4", pt(3, 1), 0},
        {"fewer lines drop blank lines below the cursor", {10, 4}, "1\r\n2", {10, 2}, "1\n2", pt(1, 1), 0},
    };
    for (const ReflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f(c.before);
        f.feed(c.input);
        f.resize(c.after);
        EXPECT_EQ(all_text(f.term), c.all_lines);
        EXPECT_EQ(f.cursor(), c.cursor);
        EXPECT_EQ(f.term.history_size(), c.history);
    }
}

// Backgrounds of a line as runs: "." for the default, "#" for any other,
// each followed by its length ("." 1 then "#" 59 is ".1#59").
std::string background_runs(const Term& t, int32_t line) {
    std::string out;
    char run = 0;
    uint32_t length = 0;
    for (uint32_t c = 0; c < t.columns(); ++c) {
        const char kind = t.cell(pt(line, c)).bg == Color(NamedColor::Background) ? '.' : '#';
        if (kind != run && length > 0) out += run + std::to_string(length), length = 0;
        run = kind;
        ++length;
    }
    return out + run + std::to_string(length);
}

// Blanks that carry only an erase's background (EL, ED, ECH with a colour
// set) are no text to re-wrap: the line keeps its length, and the row it ends
// keeps that background across its new width.
TEST(Reflow, AnErasedBackgroundIsNoTextAndSpansTheRow) {
    struct Case {
        const char* name;
        TermSize before;
        std::string input;
        std::vector<TermSize> sizes;
        std::string all_lines;
        std::vector<std::string> backgrounds;  // from the top of the scrollback
    };
    const Case cases[] = {
        {"narrower", {80, 5}, "\x1b[45mA\x1b[K\x1b[m\r\nB", {{60, 5}}, "A\nB", {"#60", ".60"}},
        {"wider", {60, 5}, "\x1b[45mA\x1b[K\x1b[m\r\nB", {{100, 5}}, "A\nB", {"#100", ".100"}},
        {"narrower and back", {80, 5}, "\x1b[45mA\x1b[K\x1b[m\r\nB", {{30, 5}, {80, 5}}, "A\nB", {"#80", ".80"}},
        {"a wrapped line's last row",
         {10, 4},
         "0123456789ab\x1b[44m\x1b[K\x1b[m\r\nB",
         {{5, 4}},
         "01234\n56789\nab\nB",
         {".5", ".5", ".2#3", ".5"}},
        {"a whole erased row", {10, 4}, "\x1b[42m\x1b[2K\x1b[m\r\nB", {{4, 4}, {12, 4}}, "\nB", {"#12", ".12"}},
        {"an erased run before default blanks is kept as it was",
         {20, 4},
         "A\x1b[45m\x1b[5X\x1b[m\r\nB",
         {{8, 4}},
         "A\nB",
         {".1#5.2", ".8"}},
        {"a coloured space the program wrote is kept", {10, 4}, "A\x1b[45m \x1b[mB", {{2, 4}}, "A\nB", {".1#1", ".2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f(c.before);
        f.feed(c.input);
        for (TermSize size : c.sizes) f.resize(size);
        EXPECT_EQ(all_text(f.term), c.all_lines);
        std::vector<std::string> backgrounds;
        for (int32_t l = f.term.topmost_line().value; l < f.term.topmost_line().value + int32_t(c.backgrounds.size());
             ++l)
            backgrounds.push_back(background_runs(f.term, l));
        EXPECT_EQ(backgrounds, c.backgrounds);
    }
}

// A line whose text fills its last row exactly at some width has no cell
// left there to show its erased background; the background is kept all the
// same, so a later widening spreads it again, on the screen as in the
// scrollback, through any sequence of widths.
TEST(Reflow, AnErasedBackgroundSurvivesWidthsTheTextFillsExactly) {
    const std::vector<std::vector<uint32_t>> width_sequences = {
        {5, 80}, {6, 80}, {1, 80}, {4, 80}, {5, 10, 80}, {5, 3, 80}, {4, 2, 8, 80}, {12, 4, 6, 3, 1, 80},
    };
    for (const std::size_t length : {1u, 5u, 6u, 12u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i);
        for (const bool scrolled : {false, true}) {
            for (const auto& widths : width_sequences) {
                SCOPED_TRACE(::testing::Message() << length << " letters, " << (scrolled ? "scrollback" : "screen")
                                                  << ", widths " << ::testing::PrintToString(widths));
                TermFixture f({80, 4});
                f.feed(text + "\x1b[44m\x1b[K\x1b[m");
                if (scrolled) f.feed("\r\n1\r\n2\r\n3\r\n4");
                for (const uint32_t width : widths) {
                    SCOPED_TRACE(width);
                    f.resize({width, 4});
                    // The line starts at the top of the scrollback: its rows
                    // hold the text, and the last one the blue after it.
                    const int32_t top = f.term.topmost_line().value;
                    const std::size_t rows = std::max<std::size_t>(1, (length + width - 1) / width);
                    const std::size_t last = length - (rows - 1) * width;
                    std::string shown;
                    for (std::size_t r = 0; r < rows; ++r)
                        shown += lines_text(f.term, top + int32_t(r), top + int32_t(r));
                    EXPECT_EQ(shown, text);
                    std::vector<std::string> backgrounds, expected;
                    for (std::size_t r = 0; r < rows; ++r) {
                        backgrounds.push_back(background_runs(f.term, top + int32_t(r)));
                        expected.push_back(r + 1 < rows || last == width
                                               ? "." + std::to_string(width)
                                               : "." + std::to_string(last) + "#" + std::to_string(width - last));
                    }
                    EXPECT_EQ(backgrounds, expected);
                    EXPECT_EQ(f.term.cell(pt(top + int32_t(rows) - 1, width - 1)).bg,
                              last == width ? Color(NamedColor::Background) : Color(NamedColor::Blue));
                }
            }
        }
    }
}

// What the program writes over such a line later decides its colour: an
// erasure in another background, or in none, replaces the one kept.
TEST(Reflow, ALaterErasureReplacesTheKeptBackground) {
    struct Case {
        const char* name;
        std::string after;
        std::string background;
    };
    const Case cases[] = {
        {"nothing written", "", ".5#75"},
        {"erased in red", "\r\x1b[41m\x1b[K\x1b[m", "#80"},
        {"erased in the default background", "\r\x1b[2K", ".80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f({80, 4});
        f.feed("hello\x1b[44m\x1b[K\x1b[m");
        f.resize({5, 4});
        f.feed(c.after);
        f.resize({80, 4});
        EXPECT_EQ(background_runs(f.term, 0), c.background);
    }
}

// A row as the user sees it in the columns from `from` up to `to`: its text,
// then its backgrounds as runs of one colour each, "." for the default and a
// colour's number otherwise ("hello|.x5 4x75" is five cells in the default
// background, then 75 blue).
std::string row_look(const Term& t, int32_t line, uint32_t from = 0, uint32_t to = UINT32_MAX) {
    to = std::min(to, t.columns());
    std::string out = lines_text(t, line, line, from, to) + "|";
    Color run = NamedColor::Background;
    uint32_t length = 0;
    const auto flush = [&] {
        if (length == 0) return;
        if (out.back() != '|') out += ' ';
        out += (run == Color(NamedColor::Background) ? std::string(".") : std::to_string(run.bits())) + "x" +
               std::to_string(length);
    };
    for (uint32_t c = from; c < to; ++c) {
        const Color bg = t.cell(pt(line, c)).bg;
        if (bg != run) flush(), length = 0;
        run = bg;
        ++length;
    }
    flush();
    return out;
}

// The look of a row that shows nothing in `columns` columns.
std::string blank_look(uint32_t columns) { return "|.x" + std::to_string(columns); }

void trim_blank_rows(std::vector<std::string>& looks, uint32_t columns) {
    while (!looks.empty() && looks.back() == blank_look(columns)) looks.pop_back();
}

// Every row from the top of the scrollback down to the last that holds
// anything, in the columns from `from` up to `to`: a resize may pull rows
// back from the scrollback to the screen in place of blank ones, which
// changes nothing a row shows.
std::vector<std::string> all_looks(const Term& t, uint32_t from = 0, uint32_t to = UINT32_MAX) {
    std::vector<std::string> out;
    for (int32_t l = t.topmost_line().value; l <= t.bottommost_line().value; ++l)
        out.push_back(row_look(t, l, from, to));
    trim_blank_rows(out, std::min(to, t.columns()) - from);
    return out;
}

// Two windows of 80 by 4 given `before`: one narrowed to `narrow` columns,
// given `rewrite` and widened again, the other given `rewrite` at 80.
struct NarrowedAndWide {
    NarrowedAndWide(std::string_view before, uint32_t narrow, std::string_view rewrite) {
        wide.feed(before);
        wide.feed(rewrite);
        resized.feed(before);
        resized.resize({narrow, 4});
        resized.feed(rewrite);
        resized.resize({80, 4});
    }
    TermFixture wide{{80, 4}};
    TermFixture resized{{80, 4}};
};

// The second line is erased in blue after its text; narrowed to 5 columns
// its text fills the row and the blue is kept past the row's edge, at 8 the
// row still shows some. Whatever the program then writes over the row, the
// window widened again shows what a window that stayed at 80 columns shows,
// on the screen and, once the rows scrolled out at the narrow width, in the
// scrollback; except past the narrow edge of a row whose last cell the
// program wrote or erased there (`covers`, the narrow widths where it did),
// other than by an erasure to the end of the line: the program drew that row
// whole at its width, and the row shows nothing past it, as in a window that
// never resized.
TEST(Reflow, RewritesOfANarrowedRowShowWhatAWindowThatStayedWideShows) {
    struct Case {
        const char* name;
        std::string rewrite;
        std::vector<uint32_t> covers;
    };
    const Case cases[] = {
        {"nothing written", "", {}},
        {"text over the row", "\x1b[2;1Hworld", {5}},
        {"text over the last cell", "\x1b[2;5HX", {5}},
        {"EL 0 from the start, then text", "\x1b[2;1H\x1b[Kworld", {5}},
        {"EL 0 from the middle", "\x1b[2;3H\x1b[K", {}},
        {"EL 0 from the middle, then text to the edge", "\x1b[2;3H\x1b[Kyyy", {5}},
        {"EL 0 from the last cell", "\x1b[2;5H\x1b[K", {}},
        {"EL 0 in red from the middle, then text to the edge", "\x1b[2;3H\x1b[41m\x1b[K\x1b[myyy", {5}},
        {"EL 2, then text", "\x1b[2;1H\x1b[2Kworld", {5}},
        {"EL 2 in red, then text", "\x1b[2;1H\x1b[41m\x1b[2K\x1b[mworld", {5}},
        {"EL 2 in blue, then text", "\x1b[2;1H\x1b[44m\x1b[2K\x1b[mworld", {5}},
        {"DECSEL 0 from the start of protected text", "\x1b[2;1H\x1b[1\"qhe\x1b[0\"q\x1b[2;1H\x1b[?K", {}},
        {"DECSED 0 from the row above, protected text kept, then text to the edge",
         "\x1b[2;1H\x1b[1\"qhe\x1b[0\"q\x1b[1;1H\x1b[?J\x1b[2;3Hyyy",
         {5}},
        {"EL 1 to the middle", "\x1b[2;3H\x1b[1K", {}},
        {"EL 1 to the last cell", "\x1b[2;5H\x1b[1K", {5}},
        {"ED 0 from the row's start, then text", "\x1b[2;1H\x1b[Jworld", {5}},
        {"ED 0 in red from the row above, then text", "\x1b[1;2H\x1b[41m\x1b[J\x1b[m\x1b[2;1Hworld", {5}},
        {"ED 1 from the row below, then text", "\x1b[3;1H\x1b[1J\x1b[2;1Hworld", {5}},
        {"ED 1 to the row's last cell", "\x1b[2;5H\x1b[1J", {5}},
        {"ED 2, then text", "\x1b[2J\x1b[2;1Hworld", {5}},
        {"ED 2 in red, then text", "\x1b[41m\x1b[2J\x1b[m\x1b[2;1Hworld", {5}},
        {"ED 3 after the rows scrolled out", "\x1b[4;1H\n\n\x1b[3J", {}},
        {"ECH in the middle", "\x1b[2;2H\x1b[2X", {}},
        {"ECH of the last cell", "\x1b[2;5H\x1b[X", {5}},
        {"ECH in blue of the last cell", "\x1b[2;5H\x1b[44m\x1b[X\x1b[m", {5}},
        {"ECH in red of the last cell", "\x1b[2;5H\x1b[41m\x1b[X\x1b[m", {5}},
        {"EL 0 from the last cell, then ECH in red of it", "\x1b[2;5H\x1b[K\x1b[41m\x1b[X\x1b[m", {5}},
        {"IL above the row", "\x1b[1;1H\x1b[L", {}},
        {"IL in green above the row", "\x1b[1;1H\x1b[42m\x1b[L\x1b[m", {}},
        {"DL above the row", "\x1b[1;1H\x1b[M", {}},
        {"DL of the row, then text", "\x1b[2;1H\x1b[Mworld", {5}},
        {"SU", "\x1b[S", {}},
        {"SD", "\x1b[T", {}},
        {"SD in green inside a region", "\x1b[2;3r\x1b[42m\x1b[T\x1b[m\x1b[r", {}},
        {"full reset, then text",
         "\x1b"
         "c\x1b[2;1Hworld",
         {5}},
    };
    for (const Case& c : cases) {
        for (const uint32_t narrow : {5u, 8u}) {
            for (const bool scrolled : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", " << narrow << " columns" << (scrolled ? ", in the scrollback" : ""));
                const NarrowedAndWide w("top\r\nhello\x1b[44m\x1b[K\x1b[m\r\nend", narrow,
                                        c.rewrite + (scrolled ? "\x1b[m\x1b[4;1H\n\n\n\n" : ""));
                EXPECT_EQ(all_looks(w.resized.term, 0, narrow), all_looks(w.wide.term, 0, narrow));
                std::vector<std::string> past = all_looks(w.wide.term, narrow);
                if (std::ranges::find(c.covers, narrow) != c.covers.end() && past.size() > 1) {
                    past[1] = blank_look(80 - narrow);
                    trim_blank_rows(past, 80 - narrow);
                }
                EXPECT_EQ(all_looks(w.resized.term, narrow), past);
            }
        }
    }
}

// The same holds for any mix of the rewrites that stay inside the narrow
// row, in any colours, at any narrow width: a seeded run of random ones.
// Past the narrow edge a row shows what the wide window shows there, or,
// where the program covered the narrow row's last cell, nothing; never a
// colour of its own.
TEST(Reflow, AnySequenceOfRewritesInsideTheNarrowRowShowsWhatAWindowThatStayedWideShows) {
    std::mt19937 random(20261215);
    const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    const char* const colours[] = {"\x1b[m", "\x1b[41m", "\x1b[44m", "\x1b[42m"};
    const char* const rewrites[] = {"\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[1J", "\x1b[2J", "\x1b[X",
                                    "x",      "\x1b[L",  "\x1b[M",  "\x1b[S", "\x1b[T",  "\x1b[?K"};
    for (int run = 0; run < 2000; ++run) {
        const uint32_t narrow = 5 + pick(4);
        // Every line fits the narrow row, so no row moves to another place.
        std::string before = "top\r\nhello\x1b[44m\x1b[K\x1b[m\r\nend\r\n";
        before += std::string(colours[pick(4)]) + "abcde\x1b[K\x1b[m";
        std::string rewrite;
        for (int step = 0; step < 6; ++step) {
            // Anywhere in the narrow row, its last cell often.
            const uint32_t col = pick(3) == 0 ? narrow : 1 + pick(narrow - 1);
            rewrite += "\x1b[" + std::to_string(1 + pick(4)) + ";" + std::to_string(col) + "H";
            rewrite += std::string(colours[pick(4)]) + rewrites[pick(std::size(rewrites))] + "\x1b[m";
        }
        SCOPED_TRACE(::testing::Message() << narrow << " columns, " << ::testing::PrintToString(rewrite));
        const NarrowedAndWide w(before, narrow, rewrite);
        ASSERT_EQ(all_looks(w.resized.term, 0, narrow), all_looks(w.wide.term, 0, narrow));
        const std::vector<std::string> past = all_looks(w.resized.term, narrow);
        const std::vector<std::string> wide_past = all_looks(w.wide.term, narrow);
        for (std::size_t row = 0; row < past.size(); ++row) {
            SCOPED_TRACE(row);
            if (past[row] != blank_look(80 - narrow)) {
                ASSERT_LT(row, wide_past.size());
                ASSERT_EQ(past[row], wide_past[row]);
            }
        }
    }
}

// Where a narrow row cannot hold what the program's writing leaves past its
// edge (the cells ECH erases there, those ICH pushes out and DCH pulls in,
// DECALN's letters), the row's own cells come back as they are, and nothing
// past them: the writing reached the row's last cell, where the program's
// line ended.
TEST(Reflow, WritesThatReachPastTheNarrowEdgeEndTheLineThere) {
    struct Case {
        const char* name;
        std::string rewrite;
        std::string look;  // of the row, widened again
        std::string wide;  // what a window that stayed wide shows
    };
    const Case cases[] = {
        {"ECH past the edge", "\x1b[3G\x1b[9X", "he|.x80", "he|.x11 4x69"},
        {"DCH", "\x1b[2P", "llo|.x80", "llo|.x3 4x75 .x2"},
        {"DCH in red", "\x1b[41m\x1b[2P\x1b[m", "llo|.x3 1x2 .x75", "llo|.x3 4x75 1x2"},
        {"ICH", "\x1b[2@", "  hel|.x80", "  hello|.x7 4x73"},
        {"DECALN", "\x1b#8", "EEEEE|.x80", std::string(80, 'E') + "|.x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NarrowedAndWide w("hello\x1b[44m\x1b[K\x1b[m\r", 5, c.rewrite);
        EXPECT_EQ(row_look(w.resized.term, 0), c.look);
        EXPECT_EQ(row_look(w.wide.term, 0), c.wide);
    }
}

// A window of `columns` by 4 given `stream`, beside one given the same and
// then widened to 80 columns.
struct StayedAndWidened {
    StayedAndWidened(uint32_t columns, std::string_view stream) : stayed({columns, 4}), widened({columns, 4}) {
        stayed.feed(stream);
        widened.feed(stream);
        widened.resize({80, 4});
    }
    TermFixture stayed;
    TermFixture widened;
};

// At the program's width of 10 columns the second line is erased in blue to
// the row's last column; the program then covers the blue there, or leaves
// it. Widened, every row shows what the window that never resized shows, and
// past the old edge nothing, on the screen and, once the rows scrolled out,
// in the scrollback: the erase's colour goes on past the edge only while
// what an erasure to the end of the line left is the last the program did to
// the row's last cell (`past`, the second row's look past the old edge).
TEST(Reflow, WideningAfterTheProgramCoveredAnErasedColourShowsNothingPastTheOldEdge) {
    struct Case {
        const char* name;
        std::string rewrite;
        std::string past;
    };
    const std::string nothing = blank_look(70);
    const std::string blue = "|4x70";
    const std::string red = "|1x70";
    const Case cases[] = {
        {"ECH over the colour to the last column", "\x1b[2;6H\x1b[5X", nothing},
        {"ECH of the last column", "\x1b[2;10H\x1b[X", nothing},
        {"ECH in red of the last column", "\x1b[2;10H\x1b[41m\x1b[X\x1b[m", nothing},
        {"ECH in blue of the last column", "\x1b[2;10H\x1b[44m\x1b[X\x1b[m", nothing},
        {"ECH from inside the row past its last column", "\x1b[2;8H\x1b[9X", nothing},
        {"EL 1 at the last column", "\x1b[2;10H\x1b[1K", nothing},
        {"EL 1 in red at the last column", "\x1b[2;10H\x1b[41m\x1b[1K\x1b[m", nothing},
        {"ED 1 at the last column", "\x1b[2;10H\x1b[1J", nothing},
        {"DECSEL 1 at the last column", "\x1b[2;10H\x1b[?1K", nothing},
        {"DCH at the row's start", "\x1b[2;1H\x1b[2P", nothing},
        {"DCH of the last column", "\x1b[2;10H\x1b[P", nothing},
        {"DCH in blue", "\x1b[2;1H\x1b[44m\x1b[2P\x1b[m", nothing},
        {"ICH at the row's start", "\x1b[2;1H\x1b[2@", nothing},
        {"a full row of text", "\x1b[2;1Habcdefghij", nothing},
        {"text over the last column", "\x1b[2;10HX", nothing},
        {"text in blue over the last column", "\x1b[2;10H\x1b[44mX\x1b[m", nothing},
        {"REP to the last column", "\x1b[2;6Hx\x1b[4b", nothing},
        {"a wide character in the last two columns", "\x1b[2;9H\xe4\xb8\x96", nothing},
        {"text in insert mode at the last column", "\x1b[4h\x1b[2;10HX\x1b[4l", nothing},
        {"EL 0 in red, then text to the last column", "\x1b[2;7H\x1b[41m\x1b[K\x1b[myyyy", nothing},
        {"EL 0 from the middle", "\x1b[2;3H\x1b[K", nothing},
        {"EL 0 from the start, then text", "\x1b[2;1H\x1b[Kworld", nothing},
        {"EL 2", "\x1b[2;1H\x1b[2K", nothing},
        {"ED 0 from the row's start", "\x1b[2;1H\x1b[J", nothing},
        {"nothing written", "", blue},
        {"text inside the row", "\x1b[2;1Hworld", blue},
        {"ECH inside the row", "\x1b[2;7H\x1b[2X", blue},
        {"EL 1 inside the row", "\x1b[2;7H\x1b[1K", blue},
        {"EL 0 in red from the middle", "\x1b[2;3H\x1b[41m\x1b[K\x1b[m", red},
        {"text over the last column, then EL 0 in red", "\x1b[2;10HX\x1b[2;3H\x1b[41m\x1b[K\x1b[m", red},
    };
    for (const Case& c : cases) {
        for (const bool scrolled : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (scrolled ? ", in the scrollback" : ""));
            const StayedAndWidened w(10, "top\r\nhello\x1b[44m\x1b[K\x1b[m\r\nend\r\n" + c.rewrite +
                                             (scrolled ? "\x1b[m\x1b[4;1H\n\n\n\n" : ""));
            EXPECT_EQ(all_looks(w.widened.term, 0, 10), all_looks(w.stayed.term));
            std::vector<std::string> past = {nothing, c.past};
            trim_blank_rows(past, 70);
            EXPECT_EQ(all_looks(w.widened.term, 10), past);
        }
    }
}

TEST(Reflow, PendingWrapSurvivesWidening) {
    TermFixture f({10, 3});
    f.feed("0123456789");
    f.resize({20, 3});
    EXPECT_EQ(f.cursor(), pt(0, 10));
    f.feed("X");
    EXPECT_EQ(f.screen(), "0123456789X");
}

TEST(Reflow, ShellRedrawAfterNarrowingStaysOnItsLine) {
    // A shell redraws its input line after SIGWINCH from the start of the line
    // it believes the cursor is on. With the cursor waiting at the end of the
    // row (where a program counting columns puts it) the redraw lands on the
    // same row instead of repeating the line below it.
    TermFixture f({10, 3});
    f.feed("$ abc");
    f.resize({5, 3});
    f.feed("\r$ abc");
    EXPECT_EQ(all_text(f.term), "$ abc");
    f.feed("d");
    EXPECT_EQ(all_text(f.term), "$ abc\nd");
    EXPECT_EQ(f.cursor(), pt(1, 1));
}

TEST(Reflow, AFlagSurvivesAsOneCluster) {
    // A flag is one two-cell cluster: after any narrowing and widening its
    // second indicator stays with the first, never on the spacer.
    TermFixture f({8, 4});
    const std::string line = "a\U0001F1EB\U0001F1F7b\u65e5e\u0301";
    f.feed(line);
    for (TermSize s : {TermSize{3, 4}, TermSize{2, 4}, TermSize{5, 4}, TermSize{4, 4}, TermSize{8, 4}}) {
        SCOPED_TRACE(s.columns);
        f.resize(s);
        for (int32_t l = f.term.topmost_line().value; l <= f.term.bottommost_line().value; ++l) {
            for (uint32_t c = 0; c < f.term.columns(); ++c) {
                const Point p{Line{l}, Column{c}};
                if (f.term.cell(p).ch == U'\U0001F1EB') {
                    EXPECT_EQ(f.term.zerowidth(p), U"\U0001F1F7");
                }
            }
        }
    }
    EXPECT_EQ(all_text(f.term), line);
    EXPECT_TRUE(f.term.cell(pt(0, 1)).has(flags::WideChar));
}

TEST(Reflow, RoundTripRestoresTheScreen) {
    TermFixture f({12, 6});
    f.feed("the quick brown fox\r\njumps over\r\nthe lazy dog 日本語 ok\r\n$ ");
    const std::string before = all_text(f.term);
    const Point cursor = f.cursor();
    for (TermSize s : {TermSize{5, 6}, TermSize{3, 2}, TermSize{40, 9}, TermSize{7, 6}, TermSize{12, 6}}) f.resize(s);
    EXPECT_EQ(all_text(f.term), before);
    EXPECT_EQ(f.cursor(), cursor);
}

TEST(Reflow, SavedCursorFollowsItsText) {
    TermFixture f({10, 4});
    f.feed(
        "abcdefghij\r\nxy\x1b"
        "7\r\nz");
    f.resize({5, 4});
    f.feed(
        "\x1b"
        "8!");
    EXPECT_EQ(all_text(f.term), "abcde\nfghij\nxy!\nz");
}

TEST(Reflow, ViewStaysOnItsLine) {
    TermFixture f({10, 3});
    std::string s;
    for (int i = 0; i < 20; ++i) s += "line" + std::to_string(i) + "\r\n";
    f.feed(s);
    f.term.scroll_display(Scroll::delta(5));
    const int32_t top = -static_cast<int32_t>(f.term.display_offset());
    const std::string shown = lines_text(f.term, top, top);
    f.resize({20, 3});
    const int32_t top2 = -static_cast<int32_t>(f.term.display_offset());
    EXPECT_EQ(lines_text(f.term, top2, top2), shown);
}

TEST(Reflow, AlternateScreenIsCutNotRewrapped) {
    TermFixture f({10, 4});
    f.feed("primary line\x1b[?1049h\x1b[Hfull screen\x1b[4;1Hbottom");
    f.resize({5, 2});
    EXPECT_TRUE(f.term.is_alt_screen());
    EXPECT_EQ(f.screen(), "\nbotto");  // rows above the cursor went, the rest was cut
    EXPECT_EQ(f.term.history_size(), 0u);
    f.resize({10, 4});
    f.feed("\x1b[?1049l");
    EXPECT_EQ(all_text(f.term), "primary li\nne");
}

TEST(Reflow, TinySizesAndBack) {
    TermFixture f({20, 5});
    f.feed("some 日本 text\r\n\x1b[31mmore\x1b]8;;x\x07link\x1b]8;;\x07");
    for (TermSize s : {TermSize{1, 1}, TermSize{0, 0}, TermSize{2, 1}, TermSize{1, 50}, TermSize{20, 5}}) f.resize(s);
    f.feed("after");
    EXPECT_NE(all_text(f.term).find("after"), std::string::npos);
}

}  // namespace
}  // namespace vt::test
