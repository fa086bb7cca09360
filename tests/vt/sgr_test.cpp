// Character attributes and colours written by SGR.

#include <gtest/gtest.h>

#include "term_fixture.h"

namespace vt::test {
namespace {

// Feeds SGR sequences and compares the attributes and colours that end up in the cells. In the
// table test the X printed after each sequence takes on the state the sequence left, and a new
// terminal per case keeps one case from colouring the next. Expected fields left out of a case
// stand for the defaults, so it also fails when a sequence changes something it should not. The
// later tests look at what erasing leaves behind and at colours carried through wrapping and
// scrolling.
struct SgrCase {
    const char* name;
    std::string sgr;  // parameters between CSI and m
    uint16_t flags;
    Color fg = NamedColor::Foreground;
    Color bg = NamedColor::Background;
    std::optional<Color> underline = std::nullopt;
};

TEST(Sgr, SetsAttributesAndColours) {
    // Colons keep values inside one parameter, so 4:0 removes the underline, while 4;0 would
    // underline and then reset everything. In 38;2;1;2;3;1 the colour takes three channels and the
    // final 1 is bold. The empty place in 38:2::10:20:30 is the colour space, which must not be
    // read as the red channel. In "resets", bold survives because 22 is not among the codes.
    const SgrCase cases[] = {
        {"bold", "1", flags::Bold},
        {"dim italic", "2;3", flags::Dim | flags::Italic},
        {"inverse hidden strike", "7;8;9", flags::Inverse | flags::Hidden | flags::Strikeout},
        {"underline", "4", flags::Underline},
        {"underline 4:1", "4:1", flags::Underline},
        {"double underline 21", "21", flags::DoubleUnderline},
        {"double underline 4:2", "4:2", flags::DoubleUnderline},
        {"curly", "4:3", flags::Undercurl},
        {"dotted", "4:4", flags::DottedUnderline},
        {"dashed", "4:5", flags::DashedUnderline},
        {"4:0 removes underline", "4;4:0", 0},
        {"kinds replace each other", "4:3;21", flags::DoubleUnderline},
        {"22 clears bold and dim", "1;2;22", 0},
        {"resets", "1;3;4;7;8;9;23;24;27;28;29", flags::Bold},
        {"reset all", "1;31;44;0", 0},
        {"named fg bg", "31;42", 0, NamedColor::Red, NamedColor::Green},
        {"bright fg bg", "91;102", 0, NamedColor::BrightRed, NamedColor::BrightGreen},
        {"default fg bg", "31;42;39;49", 0},
        {"indexed semicolon", "38;5;196;48;5;21", 0, Color::indexed(196), Color::indexed(21)},
        {"rgb semicolon", "38;2;1;2;3", 0, Color::rgb({1, 2, 3})},
        {"rgb colon with colour space", "38:2::10:20:30", 0, Color::rgb({10, 20, 30})},
        {"rgb colon without colour space", "48:2:10:20:30", 0, NamedColor::Foreground, Color::rgb({10, 20, 30})},
        {"indexed colon", "38:5:7", 0, Color::indexed(7)},
        {"colour then attribute", "38;2;1;2;3;1", flags::Bold, Color::rgb({1, 2, 3})},
        {"colon colour then attribute", "38:5:9;3", flags::Italic, Color::indexed(9)},
        {"channel clamped", "38;2;300;2;3", 0, Color::rgb({255, 2, 3})},
        {"truncated extended colour is dropped", "1;38;2;5", flags::Bold},
        {"underline colour", "4;58:2::1:2:3", flags::Underline, NamedColor::Foreground, NamedColor::Background,
         Color::rgb({1, 2, 3})},
        {"underline colour reset", "58;5;3;59", 0},
    };
    for (const SgrCase& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f;
        f.feed("\x1b[" + c.sgr + "mX");
        const Cell& cell = f.term.cell(pt(0, 0));
        EXPECT_EQ(cell.ch, U'X');
        // The whole flag value is compared, so an extra attribute fails as surely as a missing
        // one.
        EXPECT_EQ(cell.flags, c.flags);
        EXPECT_EQ(cell.fg, c.fg);
        EXPECT_EQ(cell.bg, c.bg);
        EXPECT_EQ(f.term.underline_color(pt(0, 0)), c.underline);
    }
}

TEST(Sgr, ErasedCellsTakeOnlyTheBackground) {
    TermFixture f;
    // The text is written before the colours are set, so the blue found in column 0 can only come
    // from the erase, which covers the whole line wherever the cursor is.
    f.feed("abc\x1b[1;4;31;44m\x1b[2K");
    const Cell& c = f.term.cell(pt(0, 0));
    EXPECT_EQ(c.ch, U' ');
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.fg, Color(NamedColor::Foreground));
    EXPECT_EQ(c.bg, Color(NamedColor::Blue));
}

TEST(Sgr, AttributesFollowTextAcrossWrapAndScroll) {
    TermFixture f({4, 2});
    // Ten letters in four columns need three rows, so abcd scrolls away and leaves efgh above ij.
    f.feed("\x1b[32mabcdefghij");
    // Only columns 0 and 1 are checked, since the last row has just two letters.
    for (int32_t l = 0; l < 2; ++l)
        for (uint32_t c = 0; c < 2; ++c) EXPECT_EQ(f.term.cell(pt(l, c)).fg, Color(NamedColor::Green));
    EXPECT_EQ(f.screen(), "efgh\nij");
}

}  // namespace
}  // namespace vt::test
