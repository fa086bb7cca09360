/*
 * Checks the bytes that encode() makes of a mouse report for each pairing of format and tracking
 * mode in one table. The tracking mode decides whether a report is sent at all and the format how
 * it is written; an empty result means nothing is sent.
 */
#include "src/term/stream/mouse.h"

#include <gtest/gtest.h>

#include <string>

namespace nuvoterminal::term::mouse {
namespace {

// Positions count from zero here, while the encoded ones count from one.
Report press(Button b, uint32_t col, uint32_t line) { return Report{b, Gesture::Press, {col, line}}; }

struct Case {
    const char* name;
    Report report;
    Format format;
    Tracking tracking;
    std::optional<std::string> expected;
};

TEST(MouseEncode, Reports) {
    // SGR keeps the button's code on release and ends in a small m; the other formats send code 3
    // in its place.
    Report release_left{Button::Left, Gesture::Release, {0, 0}};
    // 64 for the wheel and 16 for ctrl make the 80 expected below.
    Report wheel_ctrl{Button::WheelUp, Gesture::Press, {9, 4}, false, false, true};
    Report drag_left{Button::Left, Gesture::Motion, {2, 3}};
    // Motion adds 32, and having no button counts as 3, which gives 35.
    Report hover{std::nullopt, Gesture::Motion, {0, 0}};
    // The right button is 2 and the three modifiers add 4, 8 and 16, giving 30; X10 tracking
    // leaves just the 2.
    Report mods{Button::Right, Gesture::Press, {0, 0}, true, true, true};
    // X10 and UTF-8 write a position as itself plus 33. Column 222 gives 255, the last that fits a
    // byte, so 223 is not sent. In UTF-8, 94 gives 127 in one byte, 95 gives 128 in two, and 2014
    // gives 2047, the last that two can hold. Urxvt adds 32 to the code, so a hover's 35 becomes
    // 67.
    const Case cases[] = {
        {"left press sgr", press(Button::Left, 0, 0), Format::Sgr, Tracking::Normal, "\x1b[<0;1;1M"},
        {"left press x10", press(Button::Left, 0, 0), Format::X10, Tracking::Normal, "\x1b[M\x20\x21\x21"},
        {"release sgr keeps code", release_left, Format::Sgr, Tracking::Normal, "\x1b[<0;1;1m"},
        {"release x10 uses 3", release_left, Format::X10, Tracking::Normal, "\x1b[M\x23\x21\x21"},
        {"release utf8 uses 3", release_left, Format::Utf8, Tracking::Normal, "\x1b[M\x23\x21\x21"},
        {"wheel with ctrl", wheel_ctrl, Format::Sgr, Tracking::Normal, "\x1b[<80;10;5M"},
        {"drag under button", drag_left, Format::Sgr, Tracking::Button, "\x1b[<32;3;4M"},
        {"drag under normal", drag_left, Format::Sgr, Tracking::Normal, std::nullopt},
        {"hover under any", hover, Format::Sgr, Tracking::Any, "\x1b[<35;1;1M"},
        {"hover under button", hover, Format::Sgr, Tracking::Button, std::nullopt},
        {"all modifiers", mods, Format::Sgr, Tracking::Normal, "\x1b[<30;1;1M"},
        {"x10 tracking drops modifiers", mods, Format::Sgr, Tracking::X10, "\x1b[<2;1;1M"},
        {"x10 tracking ignores release", release_left, Format::Sgr, Tracking::X10, std::nullopt},
        {"x10 tracking ignores wheel", wheel_ctrl, Format::Sgr, Tracking::X10, std::nullopt},
        {"x10 tracking ignores motion", drag_left, Format::Sgr, Tracking::X10, std::nullopt},
        {"off", press(Button::Left, 0, 0), Format::Sgr, Tracking::Off, std::nullopt},
        {"x10 last column", press(Button::Left, 222, 0), Format::X10, Tracking::Normal, "\x1b[M\x20\xff\x21"},
        {"x10 past last column", press(Button::Left, 223, 0), Format::X10, Tracking::Normal, std::nullopt},
        {"x10 past last line", press(Button::Left, 0, 223), Format::X10, Tracking::Normal, std::nullopt},
        {"utf8 one byte below 128", press(Button::Left, 94, 0), Format::Utf8, Tracking::Normal, "\x1b[M\x20\x7f\x21"},
        {"utf8 two bytes from column 96", press(Button::Left, 95, 0), Format::Utf8, Tracking::Normal,
         "\x1b[M\x20\xc2\x80\x21"},
        {"utf8 last column", press(Button::Left, 2014, 0), Format::Utf8, Tracking::Normal, "\x1b[M\x20\xdf\xbf\x21"},
        {"utf8 past last column", press(Button::Left, 2015, 0), Format::Utf8, Tracking::Normal, std::nullopt},
        {"sgr has no limit", press(Button::Middle, 4999, 2999), Format::Sgr, Tracking::Normal, "\x1b[<1;5000;3000M"},
        {"left press urxvt", press(Button::Left, 0, 0), Format::Urxvt, Tracking::Normal, "\x1b[32;1;1M"},
        {"release urxvt uses 3", release_left, Format::Urxvt, Tracking::Normal, "\x1b[35;1;1M"},
        {"hover urxvt", hover, Format::Urxvt, Tracking::Any, "\x1b[67;1;1M"},
        {"urxvt has no limit", press(Button::Middle, 4999, 2999), Format::Urxvt, Tracking::Normal,
         "\x1b[33;5000;3000M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.report, c.format, c.tracking), c.expected);
    }
}

}  // namespace
}  // namespace nuvoterminal::term::mouse
