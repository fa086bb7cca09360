/*
 * Feeds escape sequences to a real terminal emulator and checks what a painter would be handed for
 * it: colours, rows of text split into styled runs, cells painted alone, and the cursor. A colour
 * scheme and the terminal's colour table are first resolved into an ink, which then goes with the
 * terminal into the frame builder, along with optional highlights and a hovered link. Frames built
 * from nothing serve as the reference for the builder that carries rows over from one frame to the
 * next. The last tests cover the emulator options drawn from settings and the text dump of a
 * frame.
 */
#include "src/term/paint/frame.h"
#include "src/term/paint/frame_dump/frame_dump.h"

#include "components/theme/color.h"
#include "src/settings/settings.h"
#include "vt/term.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nuvoterminal::term {
namespace {

using nuvo_component::theme::hex_rgb;

// Gives each palette entry its own grey, so a mixed-up index shows as a wrong colour: entry 0 is
// 0x050505 and entry 15 is 0x9b9b9b. The factor stays at or below 155, so no channel carries into
// the next.
themes::Scheme test_scheme() {
    themes::Scheme s;
    s.id = "test";
    s.name = "Test";
    s.background = hex_rgb(0x101010);
    s.foreground = hex_rgb(0xd0d0d0);
    s.cursor = hex_rgb(0xff8800);
    s.cursor_text = hex_rgb(0x000000);
    s.selection_background = hex_rgb(0x334455);
    for (uint32_t i = 0; i < 16; ++i) s.palette[i] = hex_rgb(0x010101 * (i * 10 + 5));
    return s;
}

// Compares the floats exactly, without a tolerance. This holds only when both colours come from
// the same conversion, which is why expected values are also built with hex_rgb. Unlike the
// equality of styles, it takes -0 and 0 as equal.
bool same(const ui::Hsla& a, const ui::Hsla& b) { return a.h == b.h && a.s == b.s && a.l == b.l && a.a == b.a; }

// Named colours are looked up in the ink alone, while indexed ones also take the table. An ink
// therefore has to be made again after the table changes before its named colours can follow.
TEST(Ink, CubeGreyRampNamedAndTable) {
    const auto scheme = test_scheme();
    vt::ColorTable table;
    const auto ink = ink::Ink::make(scheme, table);
    struct Case {
        uint8_t index;
        uint32_t rgb;
    };
    // Indices 16 to 231 form a 6x6x6 cube and 232 to 255 a grey ramp. Index 67 is 16 + 36*1 + 6*2
    // + 3, so its levels 1, 2 and 3 give 5f, 87 and af. Index 255 is the ramp's step 23: 8 + 10*23
    // = 238, or 0xee.
    for (auto c : {Case{16, 0x000000}, Case{231, 0xffffff}, Case{21, 0x0000ff}, Case{196, 0xff0000},
                   Case{232, 0x080808}, Case{255, 0xeeeeee}, Case{67, 0x5f87af}}) {
        SCOPED_TRACE(int(c.index));
        EXPECT_TRUE(same(ink.indexed(c.index, table), hex_rgb(c.rgb)));
    }
    // A dim colour is the palette colour with its alpha scaled by 0.66, not a darker shade. Dim
    // entries start at 259 for palette entry 0, so 263 below stands for entry 4.
    EXPECT_TRUE(same(ink.named(259), scheme.palette[0].with_alpha(scheme.palette[0].a * 0.66f)));
    EXPECT_TRUE(same(ink.named(267), ink.foreground));
    // Setting alpha to 1 on the left leaves hue, saturation and lightness to compare, so this
    // checks the base colour and not how faint it is.
    EXPECT_TRUE(same(ink.named(268).with_alpha(1), ink.foreground));
    EXPECT_TRUE(same(ink.indexed(3, table), scheme.palette[3]));

    // Entry 1 is in the 16-colour palette, 257 is the background and 100 lies in the cube, so the
    // three overrides each take a different way to a colour.
    table.set(1, vt::Rgb{1, 2, 3});
    table.set(257, vt::Rgb{9, 9, 9});
    table.set(100, vt::Rgb{7, 7, 7});
    table.set(263, vt::Rgb{1, 1, 1});  // dim entries are not consulted
    const auto set = ink::Ink::make(scheme, table);
    EXPECT_TRUE(same(set.named(1), hex_rgb(0x010203)));
    EXPECT_TRUE(same(set.indexed(1, table), hex_rgb(0x010203)));
    // Overriding entry 1 leaves its bright partner, entry 9, at the scheme's colour.
    EXPECT_TRUE(same(set.named(9), scheme.palette[9]));
    EXPECT_TRUE(same(set.background, hex_rgb(0x090909)));
    EXPECT_TRUE(same(set.indexed(100, table), hex_rgb(0x070707)));
    EXPECT_TRUE(same(set.named(263), scheme.palette[4].with_alpha(0.66f)));
}

TEST(Ink, AColourQueryAnswersWithTheColourItNames) {
    const auto scheme = test_scheme();
    vt::ColorTable table;
    table.set(256, vt::Rgb{0x12, 0x34, 0x56});  // the program's own foreground
    // Without this entry the cases for 255 and 300 could not be told from a built-in grey.
    table.set(255, vt::Rgb{1, 1, 1});
    const auto ink = ink::Ink::make(scheme, table);
    struct Case {
        std::size_t index;
        ui::Hsla want;
    };
    // Index 256 answers with the table's colour because the program set it; 257, 258 and 1 were
    // not set and fall back to the scheme.
    const Case cases[] = {
        {256, hex_rgb(0x123456)}, {257, scheme.background}, {258, scheme.cursor},
        {1, scheme.palette[1]},   {255, hex_rgb(0x010101)}, {300, hex_rgb(0x010101)},  // past the table: its last entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_TRUE(same(ink.requested(c.index, table), c.want));
    }
}

// A terminal and the scheme it is painted with. Both are open to the tests, which change them
// between snapshots.
struct Screen {
    vt::Term term;
    themes::Scheme scheme = test_scheme();
    explicit Screen(uint32_t cols = 10, uint32_t lines = 3) : term(vt::TermSize{cols, lines}, vt::Options{}, nullptr) {}
    // Builds the whole frame from the current state and makes a new ink each time, so colours set
    // by escape sequences and edits to the scheme show in the next snapshot.
    frame::Frame snap(std::span<const frame::Highlight> highlights = {},
                      std::optional<frame::Underlined> underlined = std::nullopt) {
        return frame::frame(term, ink::Ink::make(scheme, term.colors()), highlights, underlined);
    }
    ink::Ink ink() { return ink::Ink::make(scheme, term.colors()); }
};

TEST(Frame, PlainLineIsOneRunWithoutBackground) {
    Screen s;
    s.term.advance("hello\x1b[44mX\x1b[49mY");
    auto f = s.snap();
    ASSERT_EQ(f.rows.size(), 3u);
    EXPECT_EQ(f.rows[0].text, "helloXY   ");
    EXPECT_EQ(f.rows[0].text.size(), 10u);
    // The row splits where the background changes: "hello", "X", then "Y" with the three blanks
    // after it, since untouched cells have the same default style as Y.
    ASSERT_EQ(f.rows[0].runs.size(), 3u);
    EXPECT_EQ(f.rows[0].runs[0].bytes, 5u);
    EXPECT_FALSE(f.rows[0].runs[0].style.has_background);
    EXPECT_TRUE(f.rows[0].runs[1].style.has_background);
    EXPECT_FALSE(f.rows[0].runs[2].style.has_background);  // SGR 49: default background again
}

TEST(Frame, InverseHiddenAndUnderlines) {
    Screen s;
    // The cells are inverse I, hidden H with strikeout and underline, curly C, double D and U.
    // There is no reset after C, so D and U inherit what came before; U differs from D only in the
    // underline's colour, which is enough to start a fifth run.
    s.term.advance("\x1b[7mI\x1b[0m\x1b[8;9;4mH\x1b[0m\x1b[4:3mC\x1b[21mD\x1b[58;2;255;0;0mU");
    auto f = s.snap();
    const auto& runs = f.rows[0].runs;
    auto ink = s.ink();
    EXPECT_TRUE(runs[0].style.has_background);
    EXPECT_TRUE(same(runs[0].style.background, ink.foreground));
    // A hidden character is replaced by a space in the row's text and not merely painted
    // invisibly, while its cell keeps its column.
    EXPECT_EQ(f.rows[0].text.substr(0, 5), "I CDU");
    // Underline and strikeout are dropped as well, though the program asked for both; a line drawn
    // there would show that the cell holds something.
    const auto& hidden = runs[1].style;
    EXPECT_TRUE(same(hidden.foreground, hidden.background));
    EXPECT_EQ(hidden.underline, frame::Underline::None);
    EXPECT_FALSE(hidden.strikeout);
    EXPECT_EQ(runs[2].style.underline, frame::Underline::Curly);
    EXPECT_EQ(runs[3].style.underline, frame::Underline::Double);  // double wins over curly
    EXPECT_TRUE(same(runs[4].style.underline_color, hex_rgb(0xff0000)));
}

TEST(Frame, WideCharactersAloneCellsAndSelection) {
    Screen s;
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows, so \x82e would be read as one escape. On screen the wide character fills columns 0
    // and 1, x is at 2, the box line at 3 and the accented e at 4.
    s.term.advance(
        "日x\xe2\x94\x82"
        "e\xcc\x81");
    auto f = s.snap();
    // The wide character's spacer is a space in the text, and so is each cell painted alone, so
    // seven spaces follow x: columns 3 to 9. The alone cells carry their own text and column
    // instead.
    EXPECT_EQ(f.rows[0].text, "日 x" + std::string(7, ' '));
    ASSERT_EQ(f.rows[0].alone.size(), 2u);
    EXPECT_EQ(f.rows[0].alone[0].column, 3u);
    EXPECT_EQ(f.rows[0].alone[0].text, "\xe2\x94\x82");
    EXPECT_EQ(f.rows[0].alone[1].column, 4u);
    EXPECT_EQ(f.rows[0].alone[1].text, "e\xcc\x81");

    // Selecting only the spacer's column colours the wide character too.
    s.term.start_selection(vt::SelectionType::Simple, vt::Point{vt::Line{0}, vt::Column{1}}, vt::Side::Left);
    // The left and right sides of the same column make the selection exactly one cell wide.
    s.term.update_selection(vt::Point{vt::Line{0}, vt::Column{1}}, vt::Side::Right);
    auto sel = s.snap();
    const auto& first = sel.rows[0].runs[0];
    EXPECT_TRUE(first.style.has_background);
    EXPECT_TRUE(same(first.style.background, s.scheme.selection_background));
    EXPECT_EQ(first.bytes, 4u);  // 日 and its spacer
}

// A scrollback row is drawn to the last column as it was on the screen: a
// selection colours the blanks after its text there too.
TEST(Frame, AScrollbackRowIsDrawnToTheLastColumn) {
    Screen s(40, 3);
    s.term.advance("ab");
    // Selects one full row, both ends included. Negative lines count back into the scrollback.
    const auto select_row = [&](int32_t line) {
        s.term.start_selection(vt::SelectionType::Simple, vt::Point{vt::Line{line}, vt::Column{0}}, vt::Side::Left);
        s.term.update_selection(vt::Point{vt::Line{line}, vt::Column{39}}, vt::Side::Right);
    };
    select_row(0);
    const frame::Row on_screen = s.snap().rows[0];
    // Drops the selection before output moves the row, so the second one is made afresh on the row
    // in its new place.
    s.term.clear_selection();
    // The cursor is on the first of three lines: two line feeds bring it to the last, and the
    // third pushes "ab" out as the only scrollback row.
    s.term.advance("\r\n\r\n\r\n");
    ASSERT_EQ(s.term.history_size(), 1u);
    s.term.scroll_display(vt::Scroll::delta(1));
    // Line -1 is the newest scrollback row. With the view scrolled back by one it is the top row
    // of the frame, hence index 0 below.
    select_row(-1);
    const frame::Row scrolled_back = s.snap().rows[0];
    EXPECT_EQ(scrolled_back.text, on_screen.text);
    EXPECT_EQ(scrolled_back.text, "ab" + std::string(38, ' '));
    ASSERT_EQ(scrolled_back.runs.size(), on_screen.runs.size());
    for (std::size_t i = 0; i < on_screen.runs.size(); ++i) {
        EXPECT_EQ(scrolled_back.runs[i].cells, on_screen.runs[i].cells);
        EXPECT_TRUE(same(scrolled_back.runs[i].style.background, s.scheme.selection_background));
    }
}

TEST(Frame, AFlagIsOneCellPaintedAloneBeforeAndAfterAResize) {
    // The flag's two indicators are painted together from its first cell; its
    // spacer paints nothing, however often the width changes.
    const std::string flag = "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7";  // U+1F1EB U+1F1F7
    Screen s(10, 3);
    s.term.advance("a" + flag + "x");
    // The first width changes nothing. At 3 the flag just fits after "a" and x wraps; at 2 the
    // flag itself no longer fits beside "a" and has to wrap whole. The return to 10 must put the
    // cells back as they were.
    for (uint32_t cols : {10u, 7u, 3u, 2u, 10u}) {
        SCOPED_TRACE(cols);
        s.term.resize(vt::TermSize{cols, 3});
        const auto f = s.snap();
        std::vector<std::pair<uint32_t, std::string>> alone;
        for (const auto& row : f.rows)
            for (const auto& a : row.alone) alone.emplace_back(a.column, a.text);
        // Gathered over all rows, one entry means that the flag was neither split into its two
        // indicators nor painted a second time from its spacer.
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(alone[0].second, flag);
    }
    const auto f = s.snap();
    EXPECT_EQ(f.rows[0].alone[0].column, 1u);
    // Both of the flag's cells are spaces in the text, so x stays in column 3: 1 + 2 + 1 + 6 makes
    // the ten columns.
    EXPECT_EQ(f.rows[0].text, "a  x" + std::string(6, ' '));
}

TEST(Frame, SelectionBeatsHighlightsAndTheFirstHighlightWins) {
    Screen s;
    s.term.advance("abcdef");
    // Both ends of a highlight are included: the first covers columns 1 to 3, the second 2 to 4.
    // With column 1 selected, the runs are a plain, b selected, c and d green, e blue, and the
    // rest plain.
    const frame::Highlight hs[] = {
        {vt::Point{vt::Line{0}, vt::Column{1}}, vt::Point{vt::Line{0}, vt::Column{3}}, hex_rgb(0x00ff00)},
        {vt::Point{vt::Line{0}, vt::Column{2}}, vt::Point{vt::Line{0}, vt::Column{4}}, hex_rgb(0x0000ff)},
    };
    s.term.start_selection(vt::SelectionType::Simple, vt::Point{vt::Line{0}, vt::Column{1}}, vt::Side::Left);
    s.term.update_selection(vt::Point{vt::Line{0}, vt::Column{1}}, vt::Side::Right);
    auto f = s.snap(hs);
    const auto& runs = f.rows[0].runs;
    ASSERT_GE(runs.size(), 5u);
    EXPECT_TRUE(same(runs[1].style.background, s.scheme.selection_background));
    EXPECT_TRUE(same(runs[2].style.background, hex_rgb(0x00ff00)));
    EXPECT_EQ(runs[2].bytes, 2u);
    EXPECT_TRUE(same(runs[3].style.background, hex_rgb(0x0000ff)));
    EXPECT_EQ(runs[3].bytes, 1u);
}

// The style of the cell at `column` of an ASCII row.
const frame::Style& style_of(const frame::Row& row, uint32_t column) {
    // Walks the runs adding up bytes, which match columns only while each cell is one byte of
    // text. A column past the end gets the last run's style, and the row must hold at least one
    // run. The result points into the row and lives no longer than it.
    uint32_t start = 0;
    for (const auto& run : row.runs) {
        if (column < start + run.bytes) return run.style;
        start += run.bytes;
    }
    return row.runs.back().style;
}

TEST(Frame, TheHoveredLinkIsUnderlinedInEachCellsColourAndKeepsItsOwnUnderlines) {
    Screen s(10, 3);
    // The ten columns fill with "ab" in the default colour and eight red letters, then the text
    // wraps by itself: k, l and m plain, n with its own curly underline, o and p plain.
    s.term.advance("ab\x1b[31mcdefghij\x1b[0mklm\x1b[4:3mn\x1b[0mop");
    // Runs from b on the first row to n on the second, both included.
    const frame::Underlined link{vt::Point{vt::Line{0}, vt::Column{1}}, vt::Point{vt::Line{1}, vt::Column{3}}};
    const auto f = s.snap({}, link);
    const auto ink = s.ink();
    EXPECT_EQ(style_of(f.rows[0], 0).underline, frame::Underline::None);
    for (uint32_t column = 1; column < 10; ++column) {
        SCOPED_TRACE(column);
        const auto& style = style_of(f.rows[0], column);
        EXPECT_EQ(style.underline, frame::Underline::Single);
        // Column 1 is b in the default foreground and columns 2 to 9 are red, so the link's line
        // takes each cell's colour and not one colour of its own.
        EXPECT_TRUE(same(style.underline_color, column == 1 ? ink.foreground : s.scheme.palette[1]));
    }
    EXPECT_EQ(style_of(f.rows[1], 0).underline, frame::Underline::Single) << "the link goes on after the wrap";
    EXPECT_EQ(style_of(f.rows[1], 3).underline, frame::Underline::Curly) << "the program's own underline stays";
    EXPECT_EQ(style_of(f.rows[1], 4).underline, frame::Underline::None) << "past the link";
    EXPECT_EQ(style_of(s.snap().rows[0], 1).underline, frame::Underline::None) << "no link, no underline";
}

TEST(Frame, CursorOnWideSpacerHiddenAndScrolledAway) {
    Screen s;
    // The wide character leaves the cursor at column 2; two steps back and one forward put it on
    // column 1, the spacer. The frame moves it to column 0, so that the whole character is
    // covered.
    s.term.advance("日\x1b[2D\x1b[C");  // cursor onto the spacer
    auto f = s.snap();
    ASSERT_TRUE(f.caret);
    EXPECT_EQ(f.caret->column, 0u);
    EXPECT_TRUE(f.cursor_wide);
    EXPECT_EQ(f.cursor_column, 0u);
    EXPECT_EQ(f.cursor_text, "日");

    Screen h;
    // Hiding the cursor takes away its shape and text but not the caret position, which is still
    // reported.
    h.term.advance("ab\x1b[?25l");
    auto hidden = h.snap();
    EXPECT_TRUE(hidden.caret);
    EXPECT_FALSE(hidden.cursor_text);
    EXPECT_EQ(hidden.cursor_shape, vt::CursorShape::Hidden);

    Screen sc(10, 3);
    sc.term.advance("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    sc.term.scroll_display(vt::Scroll::delta(3));
    auto away = sc.snap();
    EXPECT_FALSE(away.caret);
    EXPECT_FALSE(away.cursor_text);
    EXPECT_EQ(away.rows[0].text.substr(0, 1), "1");
}

TEST(Frame, PushMergesEqualStyles) {
    frame::Row row;
    frame::Style a;
    a.foreground = hex_rgb(0x123456);
    frame::Style b = a;
    b.background = hex_rgb(0xffffff);  // not painted: does not count
    frame::push(row, U'a', a);
    frame::push(row, U'é', b);
    ASSERT_EQ(row.runs.size(), 1u);
    // One byte for a and two for the accented letter in UTF-8, yet two cells: bytes and cells are
    // counted apart.
    EXPECT_EQ(row.runs[0].bytes, 3u);
    EXPECT_EQ(row.runs[0].cells, 2u);
    frame::Style c = a;
    c.foreground.h = -0.0f;  // bit for bit: -0 differs from 0
    // A plain float comparison would find these two hues equal, so the check fails unless styles
    // compare their bits.
    a.foreground.h = 0.0f;
    EXPECT_FALSE(c == a);
}

// Checks the flag and the foreground again after the full comparison, so that a failure tells
// which part differs.
void expect_same_style(const frame::Style& got, const frame::Style& want) {
    EXPECT_TRUE(got == want);
    EXPECT_EQ(got.has_background, want.has_background);
    EXPECT_TRUE(same(got.foreground, want.foreground));
}

// Every part of two frames, colours bit for bit.
void expect_same_frame(const frame::Frame& got, const frame::Frame& want) {
    // A size mismatch leaves the function at once, which keeps the indexing below within both
    // vectors.
    ASSERT_EQ(got.rows.size(), want.rows.size());
    for (size_t r = 0; r < got.rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        const auto& g = got.rows[r];
        const auto& w = want.rows[r];
        EXPECT_EQ(g.text, w.text);
        ASSERT_EQ(g.runs.size(), w.runs.size());
        for (size_t i = 0; i < g.runs.size(); ++i) {
            EXPECT_EQ(g.runs[i].bytes, w.runs[i].bytes);
            expect_same_style(g.runs[i].style, w.runs[i].style);
        }
        ASSERT_EQ(g.alone.size(), w.alone.size());
        for (size_t i = 0; i < g.alone.size(); ++i) {
            EXPECT_EQ(g.alone[i].column, w.alone[i].column);
            EXPECT_EQ(g.alone[i].text, w.alone[i].text);
            expect_same_style(g.alone[i].style, w.alone[i].style);
        }
    }
    EXPECT_EQ(got.caret, want.caret);
    EXPECT_EQ(got.cursor_text, want.cursor_text);
    EXPECT_EQ(got.cursor_row, want.cursor_row);
    EXPECT_EQ(got.cursor_column, want.cursor_column);
    EXPECT_EQ(got.cursor_wide, want.cursor_wide);
    EXPECT_EQ(got.cursor_shape, want.cursor_shape);
    expect_same_style(got.cursor_style, want.cursor_style);
}

// Frames taken one after another keep the rows that did not change; after
// each change below, what they show is what a first snapshot shows.
TEST(Frames, EachFrameShowsWhatAFirstSnapshotShows) {
    Screen s(12, 4);
    // One builder lives through all the steps, since what it carries over from earlier frames is
    // what is under test.
    frame::Frames frames;
    std::vector<frame::Highlight> highlights;
    std::optional<frame::Underlined> underlined;
    const vt::Point a{vt::Line{0}, vt::Column{2}}, b{vt::Line{1}, vt::Column{3}};
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The steps run in order and each builds on the screen left by the last. The first lays down
    // what later ones alter: red text for the palette step, text in colour 100 for the table step,
    // and a linked cell for the added mark.
    const Step steps[] = {
        {"the first frame",
         [&] {
             // The cursor stays after the linked cell, where the next mark goes.
             s.term.advance(
                 "\x1b[31mred\x1b[0m plai\x1b[38;5;100mn\x1b[0m \xe2\x94\x82\r\n\r\n\x1b[44mblue\x1b[0m "
                 "\x1b[4;58;5;2mline\x1b[0m"
                 "\x1b[2;1H\x1b]8;;https://a.example/\x1b\\e\x1b]8;;\x1b\\");
         }},
        {"nothing changed", [] {}},
        {"a mark added to the linked cell", [&] { s.term.advance("\xcc\x81"); }},
        {"a key typed", [&] { s.term.advance("k"); }},
        {"the cursor moved back", [&] { s.term.advance("\b"); }},
        {"the cursor hidden", [&] { s.term.advance("\x1b[?25l"); }},
        {"the cursor shown as a bar", [&] { s.term.advance("\x1b[?25h\x1b[6 q"); }},
        {"a selection over two rows",
         [&] {
             s.term.start_selection(vt::SelectionType::Simple, a, vt::Side::Left);
             s.term.update_selection(b, vt::Side::Right);
         }},
        {"the selection gone", [&] { s.term.clear_selection(); }},
        {"a find match",
         [&] {
             // The match is the single cell at row 1, column 3. The next step changes only its
             // colour, so rows must be redrawn even when the range stays the same.
             highlights.push_back({b, b, hex_rgb(0x00ff00)});
         }},
        {"the match in another colour", [&] { highlights.back().color = hex_rgb(0x0000ff); }},
        {"no match", [&] { highlights.clear(); }},
        {"a hovered link",
         [&] {
             underlined = frame::Underlined{a, b};
         }},
        {"no hovered link", [&] { underlined.reset(); }},
        {"a colour of the table set", [&] { s.term.advance("\x1b]4;100;rgb:12/34/56\x1b\\"); }},
        {"a colour of the palette set", [&] { s.term.advance("\x1b]4;1;rgb:65/43/21\x1b\\"); }},
        {"another scheme", [&] { s.scheme.foreground = hex_rgb(0xabcdef); }},
        {"output scrolls the screen", [&] { s.term.advance("\r\n\r\n\x1b[7mnew\x1b[0m"); }},
        {"scrolled back", [&] { s.term.scroll_display(vt::Scroll::delta(2)); }},
        {"back to the live screen", [&] { s.term.scroll_display(vt::Scroll::bottom()); }},
        {"narrower",
         [&] {
             s.term.resize(vt::TermSize{7, 4});
         }},
        {"taller",
         [&] {
             s.term.resize(vt::TermSize{7, 6});
         }},
        {"the screen cleared", [&] { s.term.advance("\x1b[2J\x1b[H$ "); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Made after the change, because table and scheme colours reach the frame only through the
        // ink.
        const auto ink = s.ink();
        const frame::Frame got = frames.take(s.term, ink, highlights, underlined);
        // Both builders get the same terminal, ink, highlights and link, so a difference can only
        // come from rows carried over wrongly.
        expect_same_frame(got, frame::frame(s.term, ink, highlights, underlined));
    }
}

TEST(Frame, EmulatorOptionsFromSettings) {
    settings::Settings st;
    st.scrollback = 1234;
    st.cursor_style = settings::CursorStyle::Hollow;
    st.cursor_blink = false;
    auto o = frame::emulator_options(st);
    EXPECT_EQ(o.scrollback_lines, 1234u);
    EXPECT_EQ(o.default_cursor_style.shape, vt::CursorShape::HollowBlock);
    EXPECT_FALSE(o.default_cursor_style.blinking);
    // Expected on although the test sets nothing for it in the settings.
    EXPECT_TRUE(o.kitty_keyboard);
}

}  // namespace
}  // namespace nuvoterminal::term

namespace nuvoterminal::term {
namespace {

TEST(FrameDump, ShowsRowsRunsAloneCellsAndCursor) {
    Screen s(6, 2);
    // Bold red "ab" fills columns 0 and 1, the box line is painted alone at column 2, and the
    // cursor rests on the blank at column 3.
    s.term.advance("\x1b[1;31mab\x1b[0m\xe2\x94\x80");
    const std::string text = frame::dump(s.snap());
    EXPECT_NE(text.find("  0|ab    |\n"), std::string::npos) << text;
    // The end of the range is not included: 0..2 covers the two letters.
    EXPECT_NE(text.find("run 0..2 fg=#"), std::string::npos) << text;
    EXPECT_NE(text.find(" bold\n"), std::string::npos) << text;
    EXPECT_NE(text.find("alone col 2 \"\xe2\x94\x80\""), std::string::npos) << text;
    EXPECT_NE(text.find("caret 0,3\ncursor shape block at 0,3 \" \""), std::string::npos) << text;
    EXPECT_EQ(frame::hex(nuvo_component::theme::hex_rgb(0x12abef)), "#12abef");
}

}  // namespace
}  // namespace nuvoterminal::term
