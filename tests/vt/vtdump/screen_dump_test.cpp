/*
 * Feeds escape sequences to a small terminal and compares the text dumps made from it: the screen,
 * the scrollback with the screen, the attribute runs of a line, and the names of colours.
 */
#include "vt/vtdump/screen_dump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vt/term.h"

namespace vt {
namespace {

// The default size is 12 columns by 3 rows, which the expected strings below rely on. Each
// terminal must also pass its own consistency check before it is dumped.
std::unique_ptr<Term> fed(std::string_view bytes, TermSize size = {12, 3}) {
    auto term = std::make_unique<Term>(size, Options{}, nullptr);
    term->advance(bytes);
    EXPECT_EQ(term->check(), "");
    return term;
}

TEST(ScreenDump, TextLines) {
    struct Case {
        const char* name;
        const char* input;
        const char* screen;
    };
    // Every row ends in a newline, so each result holds three. Blanks with a background colour are
    // trimmed like plain ones, as the first case shows.
    const Case cases[] = {
        {"trailing blanks trimmed, empty lines kept", "a  \x1b[2;5Hb\x1b[44m   \x1b[0m", "a\n    b\n\n"},
        {"wide characters once", "\xe4\xb8\xad\xe6\x96\x87|", "\xe4\xb8\xad\xe6\x96\x87|\n\n\n"},
        {"wide character pushed to the next line", "abcdefghijk\xe4\xb8\xad", "abcdefghijk\n\xe4\xb8\xad\n\n"},
        {"combining mark after its base", "e\xcc\x81!", "e\xcc\x81!\n\n\n"},
        {"blank line inside text", "x\r\n\r\ny", "x\n\ny\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dump::screen(*fed(c.input)), c.screen);
    }
}

TEST(ScreenDump, ScrollbackComesFirst) {
    const auto term = fed("1\r\n2\r\n3\r\n4\r\n5");
    EXPECT_EQ(dump::screen(*term), "3\n4\n5\n");
    EXPECT_EQ(dump::scrollback_and_screen(*term), "1\n2\n3\n4\n5\n");
}

TEST(ScreenDump, AttributeRuns) {
    // Columns count from 0 and both ends are included. "ab" and "g" have default attributes and
    // get no line, while the inverse blank in column 6 does.
    const auto term = fed("ab\x1b[1;31mcd\x1b[0;4:3;58;2;1;2;3;48;5;200mef\x1b[0m\x1b[7m \x1b[0mg");
    EXPECT_EQ(dump::line_attributes(*term, Line{0}),
              "  2-3 fg=red bold\n"
              "  4-5 bg=idx:200 ul=#010203 undercurl\n"
              "  6-6 inverse\n");
    EXPECT_EQ(dump::line_attributes(*term, Line{1}), "");
}

TEST(ScreenDump, ColorNames) {
    EXPECT_EQ(dump::color_name(NamedColor::BrightCyan), "bright-cyan");
    EXPECT_EQ(dump::color_name(NamedColor::DimRed), "dim-red");
    EXPECT_EQ(dump::color_name(NamedColor::Background), "background");
    EXPECT_EQ(dump::color_name(Color::indexed(7)), "idx:7");
    EXPECT_EQ(dump::color_name(Color::rgb(Rgb{255, 0, 16})), "#ff0010");
}

}  // namespace
}  // namespace vt
