/*
 * Pins down which settings records validate() accepts, the exact words it refuses the others with,
 * and which refusal comes first when several fields are wrong. A table drives most of it: each row
 * edits a default record, and a shared loop validates the result and compares the message. Smaller
 * tests then call within() directly for range limits and number formatting, and check record
 * equality and the words given for enum values.
 */
#include "src/settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace nuvoterminal::settings {
namespace {

// The table below rests on this: its rows start from the defaults, so a default that failed would
// show up as the wrong message in unrelated rows.
TEST(SettingsValidate, DefaultsPass) { EXPECT_TRUE(Settings{}.validate()); }

TEST(SettingsValidate, EveryMessage) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> edit;
        std::string message;  // empty: passes
    };
    // Limits are tried from both sides: 72 passes and 72.5 fails, 0.3f passes and 0.29f fails. The
    // 1e20f row expects the shortest digits that read back as the same float, written without an
    // exponent, not the exact stored value 100000002004087734272.
    const Case cases[] = {
        {"font size above", [](Settings& s) { s.font_size = 80; }, "font_size is 80, outside 6 to 72"},
        {"font size at the top", [](Settings& s) { s.font_size = 72; }, ""},
        {"font size just above", [](Settings& s) { s.font_size = 72.5f; }, "font_size is 72.5, outside 6 to 72"},
        {"font size infinite", [](Settings& s) { s.font_size = INFINITY; }, "font_size is inf, outside 6 to 72"},
        {"font size NaN", [](Settings& s) { s.font_size = NAN; }, "font_size is NaN, outside 6 to 72"},
        {"line height", [](Settings& s) { s.line_height = 0.5f; }, "line_height is 0.5, outside 1 to 2"},
        {"opacity low", [](Settings& s) { s.background_opacity = 0.2f; },
         "background_opacity is 0.2, outside 0.3 to 1"},
        {"opacity at the bottom", [](Settings& s) { s.background_opacity = 0.3f; }, ""},
        {"opacity just below", [](Settings& s) { s.background_opacity = 0.29f; },
         "background_opacity is 0.29, outside 0.3 to 1"},
        {"padding x", [](Settings& s) { s.padding_x = -1; }, "padding_x is -1, outside 0 to 64"},
        {"padding y", [](Settings& s) { s.padding_y = 64.5f; }, "padding_y is 64.5, outside 0 to 64"},
        {"scrollback", [](Settings& s) { s.scrollback = 100001; }, "scrollback is 100001, outside 0 to 100000"},
        {"scrollback far", [](Settings& s) { s.scrollback = 200000; }, "scrollback is 200000, outside 0 to 100000"},
        {"sessions width", [](Settings& s) { s.sessions_width = 100; }, "sessions_width is 100, outside 160 to 960"},
        {"panel width", [](Settings& s) { s.panel_width = 1000; }, "panel_width is 1000, outside 160 to 960"},
        {"window width", [](Settings& s) { s.window_width = 99; }, "window_width is 99, outside 100 to 16384"},
        {"window height huge", [](Settings& s) { s.window_height = 1e20f; },
         "window_height is 100000000000000000000, outside 100 to 16384"},
        {"companion", [](Settings& s) { s.nuvo_left = -0.5f; }, "nuvo_left is -0.5, outside 0 to 16384"},
        {"theme", [](Settings& s) { s.theme = "solarized"; }, "theme is \"solarized\", no built-in theme"},
        {"theme escaped", [](Settings& s) { s.theme = "a\"b\\c"; }, "theme is \"a\\\"b\\\\c\", no built-in theme"},
        {"dark theme", [](Settings& s) { s.dark_theme = "Dracula"; }, "dark_theme is \"Dracula\", no built-in theme"},
        {"dark theme known", [](Settings& s) { s.dark_theme = "dracula"; }, ""},
        {"font family", [](Settings& s) { s.font_family.clear(); }, "font_family is empty"},
        {"fallbacks",
         [](Settings& s) {
             // The good first entry means the check has to look past the front of the list.
             s.font_fallbacks = {"JetBrainsMono Nerd Font Mono", ""};
         },
         "font_fallbacks holds an empty family"},
        {"shell", [](Settings& s) { s.shell = "bin/zsh"; }, "shell is \"bin/zsh\", which names no program"},
        {"first failure wins",
         [](Settings& s) {
             // Two faults at once: 100 is above 72 and the theme is unknown, yet only the font
             // size may be reported. This row and the next three fix the order as ranges, themes,
             // fonts, shell.
             s.font_size = 100;
             s.theme = "nope";
         },
         "font_size is 100, outside 6 to 72"},
        {"ranges before themes",
         [](Settings& s) {
             s.nuvo_left = 20000;
             s.theme = "nope";
         },
         "nuvo_left is 20000, outside 0 to 16384"},
        {"themes before fonts",
         [](Settings& s) {
             s.dark_theme = "nope";
             s.font_family.clear();
         },
         "dark_theme is \"nope\", no built-in theme"},
        {"fonts before shell",
         [](Settings& s) {
             s.font_fallbacks = {""};
             s.shell = "./zsh";
         },
         "font_fallbacks holds an empty family"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        c.edit(s);
        // Copied after the edit, so the comparison below shows that validate() leaves a bad value
        // in place instead of clamping or resetting it.
        const Settings before = s;
        auto ok = s.validate();
        if (c.message.empty()) {
            EXPECT_TRUE(ok) << ok.error().message();
        } else {
            // An ASSERT leaves the whole test, so error() is not read from a success, but the
            // remaining rows do not run either.
            ASSERT_FALSE(ok);
            EXPECT_EQ(ok.error().alternate(), c.message);
        }
        if (!std::isnan(s.font_size)) {  // NaN never equals itself
            EXPECT_EQ(s, before);
        }
    }
}

// Widened to double, 0.1f would print as 0.10000000149011612; the message has to say 0.1. The last
// line has value and both limits equal to 1, so both ends are inclusive.
TEST(SettingsValidate, WithinShowsShortestFloats) {
    EXPECT_EQ(within("x", 0.1f, 0.3f, 1).error().message(), "x is 0.1, outside 0.3 to 1");
    EXPECT_EQ(within("x", 1e-7f, 1, 2).error().message(), "x is 0.0000001, outside 1 to 2");
    EXPECT_EQ(within("x", -INFINITY, 1, 2).error().message(), "x is -inf, outside 1 to 2");
    EXPECT_TRUE(within("x", 1, 1, 1));
}

TEST(SettingsRecord, EqualityIsFieldByField) {
    Settings a, b;
    EXPECT_EQ(a, b);
    b.font_fallbacks.push_back("X");
    EXPECT_NE(a, b);
    // Starting again from a keeps each difference alone; otherwise the extra fallback would still
    // make the records unequal.
    b = a;
    b.dark_theme = "";
    EXPECT_NE(a, b);
    b = a;
    // The two zeros differ in their sign bit but compare equal, so a bytewise comparison of the
    // records would fail here.
    b.padding_x = -0.0f;
    a.padding_x = 0.0f;
    EXPECT_EQ(a, b);  // numbers by value
}

TEST(SettingsEnums, WordsAndNames) {
    EXPECT_EQ(json_word(CursorStyle::Underline), "underline");
    EXPECT_EQ(name(CursorStyle::Underline), "Underline");
    EXPECT_EQ(json_word(OptionAsAlt::Both), "both");
    EXPECT_EQ(name(StartIn::Session), "Session");
    EXPECT_EQ(json_word(PanelTab::Files), "files");
    // Checked while compiling: moving Hollow from 3 or widening PanelTab past one byte stops the
    // build.
    static_assert(static_cast<int>(CursorStyle::Hollow) == 3 && sizeof(PanelTab) == 1);
}

}  // namespace
}  // namespace nuvoterminal::settings
