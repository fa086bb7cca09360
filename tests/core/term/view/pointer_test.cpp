// The pointer part: positions to cells, the wheel's whole lines, the buttons a
// program was told of, and the selected text as the clipboard gets it.
#include "src/term/view/pointer.h"

#include <gtest/gtest.h>

#include <functional>

#include "src/term/view/links.h"
#include "vt/term.h"

namespace nuvoterminal::term::pointer {
namespace {

// A cell is the position's distance from the painted origin, divided by the cell size and held
// within the grid. For "inside the grid" the position is (51, 83), which is (41, 63) past the
// origin: 41 / 8 gives column 5 with 1 pixel over, so the left half, and 63 / 16 gives row 3.
TEST(PointerSpot, PositionsBecomeCellsSidesAndGridLines) {
    struct Case {
        const char* name;
        ui::Point position;
        // Columns, rows, and how many lines the view is scrolled back.
        Grid grid;
        uint32_t column, row;
        vt::Side side;
        int32_t line;
    };
    // The grid painted at (10, 20) with 8 by 16 pixel cells.
    const Case cases[] = {
        {"top-left cell, left half", {10, 20}, {80, 24, 0}, 0, 0, vt::Side::Left, 0},
        {"right half from the middle on", {14, 20}, {80, 24, 0}, 0, 0, vt::Side::Right, 0},
        {"just before the middle", {13.9f, 35}, {80, 24, 0}, 0, 0, vt::Side::Left, 0},
        {"inside the grid", {10 + 8 * 5 + 1, 20 + 16 * 3 + 15}, {80, 24, 0}, 5, 3, vt::Side::Left, 3},
        {"above and left of the grid clamp to the first cell", {-50, -50}, {80, 24, 0}, 0, 0, vt::Side::Left, 0},
        {"past the last column is its right side", {5000, 20}, {80, 24, 0}, 79, 0, vt::Side::Right, 0},
        {"the last column is always its right side", {10 + 8 * 79 + 1, 20}, {80, 24, 0}, 79, 0, vt::Side::Right, 0},
        {"below the grid clamps to the last row", {10, 1e9f}, {80, 24, 0}, 0, 23, vt::Side::Left, 23},
        {"scrolled back: lines in the scrollback are negative",
         {10, 20 + 16 * 2},
         {80, 24, 5},
         0,
         2,
         vt::Side::Left,
         -3},
    };
    // One pointer serves all the cases because the origin and cell size stay the same, while the
    // grid is handed to each spot call.
    Pointer p;
    p.painted({10, 20}, {8, 16});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Spot s = p.spot(c.position, c.grid);
        EXPECT_EQ(s.cell, (mouse::Cell{c.column, c.row}));
        EXPECT_EQ(s.side, c.side);
        EXPECT_EQ(s.point, (vt::Point{vt::Line{c.line}, vt::Column{c.column}}));
    }
}

// A vertical scroll. With `precise` the delta counts pixels, so 16 of them make a row here;
// without it the delta counts wheel notches.
ui::ScrollWheelEvent scroll(float y, bool precise) { return ui::ScrollWheelEvent{.delta = {0, y}, .precise = precise}; }

// The order of the calls matters, because the pixels that do not fill a row are carried from one
// call to the next.
TEST(PointerWheel, WholeLinesWithTheRestKept) {
    Pointer p;
    // Without a painted grid there is no row height to divide by, so the answer is no value, which
    // a caller can tell from 0 rows.
    EXPECT_EQ(p.wheel(scroll(1, false)), std::nullopt) << "no grid painted yet";
    p.painted({0, 0}, {8, 16});
    EXPECT_EQ(p.wheel(scroll(1, false)), 3) << "a notch is three rows";
    EXPECT_EQ(p.wheel(scroll(-2, false)), -6);
    // A trackpad's small steps add up to a row, and what is left over carries on.
    EXPECT_EQ(p.wheel(scroll(10, true)), 0);
    // 10 + 10 = 20 pixels is one row of 16 with 4 left over; the next 12 bring that to exactly 16,
    // so one more row and nothing over.
    EXPECT_EQ(p.wheel(scroll(10, true)), 1);
    EXPECT_EQ(p.wheel(scroll(12, true)), 1);
    EXPECT_EQ(p.wheel(scroll(-4, true)), 0) << "the rest was 0 after 32 pixels; -4 stays short";
    // The 4 pixels kept from the step before count in their own direction: -4 - 12 = -16, one row
    // the other way.
    EXPECT_EQ(p.wheel(scroll(-12, true)), -1);
    // Nonsense from a device does not poison later scrolls.
    EXPECT_EQ(p.wheel(scroll(std::numeric_limits<float>::quiet_NaN(), true)), 0);
    // Exactly one row's pixels give exactly one row, so the rest was still 0. A NaN let into the
    // rest would have turned each later sum into NaN.
    EXPECT_EQ(p.wheel(scroll(16, true)), 1);
}

TEST(PointerButtons, HeldOnceAndReleasedInPressOrder) {
    Pointer p;
    p.hold(mouse::Button::Right);
    p.hold(mouse::Button::Left);
    p.hold(mouse::Button::Right);
    // Releasing a button that was not held returns false, so a caller can tell that the program
    // was never told of its press.
    EXPECT_FALSE(p.release(mouse::Button::Middle));
    // The second press of Right neither adds an entry nor moves it behind Left.
    EXPECT_EQ(p.release_all(), (std::vector{mouse::Button::Right, mouse::Button::Left}));
    EXPECT_FALSE(p.release(mouse::Button::Left)) << "nothing is held after release_all";
}

TEST(PointerChoices, ReportingTrackingSelectionKindsAndWheelKeys) {
    const mouse::MouseMode tracked{mouse::Tracking::Normal, mouse::Format::Sgr};
    EXPECT_EQ(reporting(tracked, {}), mouse::Tracking::Normal);
    EXPECT_EQ(reporting(tracked, {.shift = true}), mouse::Tracking::Off) << "Shift keeps the pointer for the user";
    // Control and Alt leave the tracking mode as it is; of the modifiers tried here, Shift alone
    // turns it off.
    EXPECT_EQ(reporting(tracked, {.control = true, .alt = true}), mouse::Tracking::Normal);

    EXPECT_EQ(kind_of(1), vt::SelectionType::Simple);
    EXPECT_EQ(kind_of(2), vt::SelectionType::Semantic);
    EXPECT_EQ(kind_of(3), vt::SelectionType::Lines);
    // The click count has no upper end: from the third click on, it stays with whole lines.
    EXPECT_EQ(kind_of(7), vt::SelectionType::Lines);

    EXPECT_EQ(reported_button(ui::MouseButton::Middle), mouse::Button::Middle);
    EXPECT_EQ(reported_button(ui::MouseButton::Back), std::nullopt);

    // One arrow key per line, up for positive counts and down for negative ones, the same sign the
    // wheel's rows have. The flag picks the ESC O form that programs expect in application cursor
    // mode.
    EXPECT_EQ(wheel_keys(2, false), "\x1b[A\x1b[A");
    EXPECT_EQ(wheel_keys(-1, false), "\x1b[B");
    EXPECT_EQ(wheel_keys(-2, true), "\x1bOB\x1bOB");
}

// A real terminal engine on a grid small enough that a few characters wrap and a few lines reach
// the scrollback.
struct Screen {
    explicit Screen(uint32_t columns = 10, uint32_t lines = 4)
        : term(vt::TermSize{columns, lines}, vt::Options{}, nullptr) {}
    vt::Point at(int32_t line, uint32_t column) { return vt::Point{vt::Line{line}, vt::Column{column}}; }
    // The selection starts at the left side of `from`, so that cell is part of it; `end_side`
    // decides whether the cell at `to` is. Holds no value when the selection comes to nothing.
    std::optional<std::string> select(vt::SelectionType type, vt::Point from, vt::Point to, vt::Side end_side) {
        term.start_selection(type, from, vt::Side::Left);
        term.update_selection(to, end_side);
        return selected(term);
    }
    vt::Term term;
};

TEST(PointerSelected, TextAsTheClipboardGetsIt) {
    struct Case {
        const char* name;
        std::string output;
        vt::SelectionType type;
        int32_t from_line;
        uint32_t from_column;
        int32_t to_line;
        uint32_t to_column;
        vt::Side to_side;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"a word", "hi world", vt::SelectionType::Simple, 0, 3, 0, 7, vt::Side::Right, "world"},
        {"a line selection loses its one line feed", "ab\r\ncd", vt::SelectionType::Lines, 0, 0, 0, 0, vt::Side::Left,
         "ab"},
        {"two lines keep the feed between them", "ab\r\ncd", vt::SelectionType::Lines, 0, 0, 1, 0, vt::Side::Left,
         "ab\ncd"},
        {"wrapped lines are joined", "0123456789ab", vt::SelectionType::Simple, 0, 8, 1, 1, vt::Side::Right, "89ab"},
        {"trailing blanks are trimmed", "ab    \r\ncd", vt::SelectionType::Simple, 0, 0, 1, 0, vt::Side::Right,
         "ab\nc"},
        {"a wide character is one character", "a日b", vt::SelectionType::Simple, 0, 1, 0, 3, vt::Side::Right, "日b"},
        {"a double click's word", "one two-x three", vt::SelectionType::Semantic, 0, 5, 0, 5, vt::Side::Left, "two-x"},
        {"a selection of one line feed alone is nothing", "\r\n", vt::SelectionType::Lines, 0, 0, 0, 0, vt::Side::Left,
         std::nullopt},
        {"a click without a drag selects nothing", "abc", vt::SelectionType::Simple, 0, 1, 0, 1, vt::Side::Left,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen for each case, so neither text nor a selection is left from the one
        // before.
        Screen s;
        s.term.advance(c.output);
        EXPECT_EQ(s.select(c.type, s.at(c.from_line, c.from_column), s.at(c.to_line, c.to_column), c.to_side), c.text);
    }
}

TEST(PointerSelected, KeptOnItsTextWhileOutputScrolls) {
    Screen s(10, 3);
    s.term.advance("keep me\r\nx\r\ny");
    ASSERT_EQ(s.select(vt::SelectionType::Simple, s.at(0, 0), s.at(0, 3), vt::Side::Right), "keep");
    // The grid's three rows are full, so two more line feeds push "keep me" up to line -2. A
    // selection held by screen row would now cover other text.
    s.term.advance("\r\nmore\r\nand more");
    EXPECT_EQ(selected(s.term), "keep") << "the selection moved into the scrollback with its text";
}

TEST(PointerEverything, FirstToLastNonBlankCellIncludingScrollback) {
    Screen s(10, 3);
    EXPECT_EQ(everything(s.term), std::nullopt);
    // Five lines on a three-row grid leave the first two in the scrollback, so "first" is on line
    // -2. The blanks before it and after "last" must stay outside the range.
    s.term.advance("  first\r\n\r\n\r\n\r\nlast  ");
    const auto range = everything(s.term);
    ASSERT_TRUE(range);
    // Both ends of the range are cells with text, so selecting from the left side of one to the
    // right side of the other takes both in.
    s.term.start_selection(vt::SelectionType::Simple, range->first, vt::Side::Left);
    s.term.update_selection(range->second, vt::Side::Right);
    EXPECT_EQ(selected(s.term), "first\n\n\n\nlast");
    EXPECT_LT(range->first.line.value, 0) << "the first line is in the scrollback";
}

// The hovered link as the view keeps it: looked up when the pointer comes to
// rest over a cell (as the view does), then checked against the grid each frame.
TEST(PointerHover, TheLinkGoesWhenThePointerOrItsTextMoves) {
    struct Case {
        const char* name;
        std::function<void(Screen&, LinkHover&)> then;
        bool kept;
    };
    // Looks a link up only when `rest` asks for it. The pointer's cell is a row of the view, so
    // the scrollback offset is taken off to get the grid line.
    const auto rest = [](Screen& s, LinkHover& h, mouse::Cell cell) {
        if (!h.rest(cell)) return;
        const int32_t line = static_cast<int32_t>(cell.line) - static_cast<int32_t>(s.term.display_offset());
        (void)h.show(links::span_at(s.term, cell.column, line), s.term);
    };
    // The link covers columns 4 to 18 of row 2, and the cursor waits on row 3, so "more" does not
    // touch it. Escape sequences count from 1: "3;5H" is row 2, column 4, the link's first cell.
    const Case cases[] = {
        {"nothing happens", [](Screen&, LinkHover&) {}, true},
        {"output on another line", [](Screen& s, LinkHover&) { s.term.advance("more"); }, true},
        {"the pointer moves along the link",
         [&](Screen& s, LinkHover& h) {
             rest(s, h, {12, 2});
         },
         true},
        {"the pointer moves off the link",
         [&](Screen& s, LinkHover& h) {
             rest(s, h, {1, 2});
         },
         false},
        {"the pointer leaves the grid", [](Screen&, LinkHover& h) { (void)h.rest(std::nullopt); }, false},
        {"output scrolls the link up a line", [](Screen& s, LinkHover&) { s.term.advance("\r\n\r\n"); }, false},
        {"the user scrolls back", [](Screen& s, LinkHover&) { s.term.scroll_display(vt::Scroll::delta(1)); }, false},
        {"the program writes over the link", [](Screen& s, LinkHover&) { s.term.advance("\x1b[3;5Hhttps://e.org/y"); },
         false},
        {"the screen and the scrollback are cleared", [](Screen& s, LinkHover&) { s.term.advance("\x1b[3J\x1b[2J"); },
         false},
        {"the grid narrows past the link",
         [](Screen& s, LinkHover&) {
             s.term.resize(vt::TermSize{8, 4});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(30, 4);
        // Lines in the scrollback, then the link on the third row.
        s.term.advance("a\r\nb\r\nc\r\nd\r\ntop\r\nsee https://e.org/x now\r\n");
        LinkHover h;
        rest(s, h, {6, 2});
        const links::Span* link = h.current(s.term);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->uri, "https://e.org/x");
        c.then(s, h);
        // Asked for again after the change, since the earlier answer says nothing about the grid
        // as it is now.
        link = h.current(s.term);
        EXPECT_EQ(link != nullptr, c.kept);
        if (link) {
            EXPECT_EQ(link->uri, "https://e.org/x");
        }
    }
}

TEST(PointerHover, AForgottenLinkIsFoundAgainWhenThePointerMoves) {
    Screen s(30, 4);
    s.term.advance("see https://e.org/x now");
    LinkHover h;
    ASSERT_TRUE(h.rest(mouse::Cell{6, 0}));
    EXPECT_TRUE(h.show(links::span_at(s.term, 6, 0), s.term));
    EXPECT_FALSE(h.rest(mouse::Cell{6, 0})) << "the same cell needs no new look";
    // Back to column 0, erase to the end of the line, then a link of the same length in the same
    // cells: only its text tells it from the old one.
    s.term.advance("\r\x1b[Ksee https://e.org/z now");
    EXPECT_EQ(h.current(s.term), nullptr);
    // Even a move within the cell it rested over looks again.
    ASSERT_TRUE(h.rest(mouse::Cell{6, 0}));
    EXPECT_TRUE(h.show(links::span_at(s.term, 6, 0), s.term));
    ASSERT_NE(h.current(s.term), nullptr);
    EXPECT_EQ(h.current(s.term)->uri, "https://e.org/z");
}

}  // namespace
}  // namespace nuvoterminal::term::pointer
