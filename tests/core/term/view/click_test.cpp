// Click to move the cursor, read from the prompt and input regions the engine
// keeps in its rows: the SGR click a shell takes itself, and the arrows
// from the cursor to the click.
#include "src/term/view/click.h"

#include <gtest/gtest.h>

#include "src/term/stream/prompts.h"
#include "vt/term.h"

namespace nuvoterminal::term::click {
namespace {

const std::string A = "\x1b]133;A\x07";
const std::string B = "\x1b]133;B\x07";
const std::string C = "\x1b]133;C\x07";

struct Screen {
    explicit Screen(uint32_t columns = 20, uint32_t lines = 8)
        : term(vt::TermSize{columns, lines}, vt::Options{}, nullptr) {}
    void write(std::string_view bytes) { term.advance(bytes); }
    vt::Term term;
};

TEST(ClickPress, SgrClickOnTheCommandLine) {
    // Four lines of output, a two-line prompt from grid line 4, a command typed on line 5.
    Screen s;
    s.write("1\r\n2\r\n3\r\n4\r\n" + A + "~/dir\r\n$ " + B + "echo hello");
    struct Case {
        const char* name;
        uint32_t column;
        int32_t line;
        bool relative;
        std::optional<std::string> sent;
    };
    const Case cases[] = {
        {"rows from the live screen's top", 9, 5, false, "\x1b[<0;10;6M"},
        {"rows from the prompt's first line", 9, 5, true, "\x1b[<0;10;2M"},
        {"past the typed text on its line", 18, 5, false, "\x1b[<0;19;6M"},
        {"on the prompt's text", 0, 5, false, std::nullopt},
        {"on the prompt's first line", 2, 4, false, std::nullopt},
        {"below the input and the cursor", 3, 6, false, std::nullopt},
        {"above the prompt, in older output", 0, 2, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(press(s.term, c.column, c.line, c.relative), c.sent);
    }
}

TEST(ClickPress, NothingWithoutMarksOrInTheAlternateScreen) {
    Screen plain;
    plain.write("$ echo hello");
    EXPECT_EQ(press(plain.term, 5, 0, false), std::nullopt);

    Screen full;
    full.write(A + "$ " + B + "vim" + C + "\x1b[?1049h");
    EXPECT_EQ(press(full.term, 1, 0, false), std::nullopt);
}

TEST(ClickPress, AnInputWithoutPromptTextIsItsOwnReference) {
    // A prompt that prints nothing: rows count from the input's own line.
    Screen s;
    s.write("out\r\n" + A + B + "typed");
    EXPECT_EQ(press(s.term, 2, 1, true), "\x1b[<0;3;1M");
    EXPECT_EQ(press(s.term, 2, 1, false), "\x1b[<0;3;2M");
    EXPECT_EQ(press(s.term, 1, 0, true), std::nullopt) << "before the input";
}

TEST(ClickArrows, CountsCharactersBetweenTheCursorAndTheClick) {
    struct Case {
        const char* name;
        std::string typed;  // after the prompt "$ "
        uint32_t column;
        int32_t line;
        std::optional<int64_t> arrows;
    };
    const Case cases[] = {
        {"three to the left of the cursor", "abcdef", 5, 0, -3},
        {"on the cursor", "abcdef", 8, 0, 0},
        {"past the end of the text stops at its end", "abcdef\x1b[4D", 15, 0, 4},
        {"trailing blanks are not text", "ab  \x1b[4D", 15, 0, 2},
        {"a wide character counts once", "a日b", 2, 0, -3},
        {"its right half steps back to it", "a日b\x1b[4D", 4, 0, 1},
        {"on the prompt is off the input", "abc", 1, 0, std::nullopt},
        {"on another line is off the input", "abc", 3, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.write(A + "$ " + B + c.typed);
        EXPECT_EQ(arrows(s.term, c.column, c.line), c.arrows);
    }
}

TEST(ClickArrows, WrappedCommandLineIsOneRun) {
    Screen s(10, 5);
    s.write("out\r\n" + A + "$ " + B + "abcdefghijkl");  // wraps from line 1 onto line 2
    EXPECT_EQ(arrows(s.term, 3, 1), -11) << "from line 2 column 4 back to line 1 column 3";
    EXPECT_EQ(arrows(s.term, 0, 0), std::nullopt) << "the output line before the prompt";
    s.write("\x1b[?1049h");
    EXPECT_EQ(arrows(s.term, 3, 1), std::nullopt) << "never in the alternate screen";
}

}  // namespace
}  // namespace nuvoterminal::term::click
