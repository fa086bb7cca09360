/*
 * Pins down the text form of the settings record through `read` and `write`. Accepted texts are
 * compared as whole records, so a key left out must keep its default. Refused ones must give a
 * path, a message with line and column, and a flag that tells text after a complete record from
 * other failures. The write tests compare against a fixed default text and read results back,
 * which ties the two directions together. Whether a value makes sense is not judged at this level,
 * so an infinite font size is accepted.
 */
#include "src/settings/file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace nuvoterminal::settings {
namespace {

// The tail of the unknown-key messages in the refused table. The keys stand in the same order as
// in `kDefaultText` and in the 28-element array text further down, so a new or moved key has to be
// changed in all three.
const std::string kAllKeys =
    "one of `shell`, `start_in`, `theme`, `dark_theme`, `font_family`, `font_fallbacks`, `font_size`, "
    "`line_height`, `ligatures`, `cursor_style`, `cursor_blink`, `background_opacity`, `background_blur`, "
    "`padding_x`, `padding_y`, `scrollback`, `option_as_alt`, `copy_on_select`, `nuvo`, `nuvo_left`, "
    "`check_updates`, `show_sessions`, `show_panel`, `panel`, `sessions_width`, `panel_width`, "
    "`window_width`, `window_height`";

// What `write` gives for a default record, byte for byte, with no line feed after the last brace.
// Floats keep a fraction even when whole, as in `13.0`.
const char* const kDefaultText = R"({
  "shell": "",
  "start_in": "home",
  "theme": "catppuccin-mocha",
  "dark_theme": null,
  "font_family": "JetBrains Mono",
  "font_fallbacks": [],
  "font_size": 13.0,
  "line_height": 1.2,
  "ligatures": true,
  "cursor_style": "block",
  "cursor_blink": true,
  "background_opacity": 0.88,
  "background_blur": true,
  "padding_x": 10.0,
  "padding_y": 8.0,
  "scrollback": 10000,
  "option_as_alt": "off",
  "copy_on_select": false,
  "nuvo": true,
  "nuvo_left": 140.0,
  "check_updates": true,
  "show_sessions": true,
  "show_panel": true,
  "panel": "git",
  "sessions_width": 240.0,
  "panel_width": 240.0,
  "window_width": 1200.0,
  "window_height": 760.0
})";

TEST(SettingsRead, AcceptedTexts) {
    struct Case {
        const char* name;
        std::string text;
        Settings want;
    };
    // Applies an edit to a fresh default record, so a row names just the fields its text sets and
    // the rest are compared with their defaults.
    auto with = [](auto edit) {
        Settings s;
        edit(s);
        return s;
    };
    // 4294967295 is the largest 32-bit unsigned number, and an empty string in the fallbacks is
    // kept as an element. In the array form, elements go to fields by position: in the last row
    // index 2 is the theme, index 4 the font family and index 5 the fallbacks.
    const Case cases[] = {
        {"empty object", "{}", Settings{}},
        {"white space around", " \t\r\n{}\n\n  ", Settings{}},
        {"one key", R"({"font_size": 14})", with([](Settings& s) { s.font_size = 14; })},
        {"any order, fractions and integers",
         R"({"window_height": 800, "line_height": 1.5, "scrollback": 0, "shell": "zsh"})", with([](Settings& s) {
             s.window_height = 800;
             s.line_height = 1.5f;
             s.scrollback = 0;
             s.shell = "zsh";
         })},
        {"null dark theme", R"({"dark_theme": null})", Settings{}},
        {"dark theme", R"({"dark_theme": "dracula"})", with([](Settings& s) { s.dark_theme = "dracula"; })},
        {"enum words",
         R"({"cursor_style": "hollow", "option_as_alt": "both", "start_in": "session", "panel": "files"})",
         with([](Settings& s) {
             s.cursor_style = CursorStyle::Hollow;
             s.option_as_alt = OptionAsAlt::Both;
             s.start_in = StartIn::Session;
             s.panel = PanelTab::Files;
         })},
        {"fallbacks", R"({"font_fallbacks": ["A", "", "C"]})", with([](Settings& s) {
             s.font_fallbacks = {"A", "", "C"};
         })},
        {"largest scrollback", R"({"scrollback": 4294967295})", with([](Settings& s) { s.scrollback = 4294967295u; })},
        {"escapes", R"({"shell": "a\"b\\c\u00e9\n"})", with([](Settings& s) { s.shell = "a\"b\\c\xc3\xa9\n"; })},
        {"array form, missing elements default", R"(["fish", "session"])", with([](Settings& s) {
             s.shell = "fish";
             s.start_in = StartIn::Session;
         })},
        {"empty array", "[]", Settings{}},
        {"array form with fallbacks", R"(["", "home", "nord", null, "Mono", ["X"]])", with([](Settings& s) {
             s.theme = "nord";
             s.font_family = "Mono";
             s.font_fallbacks = {"X"};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = read(c.text);
        ASSERT_TRUE(got) << got.error().path << ": " << got.error().message;
        EXPECT_EQ(*got, c.want);
    }
}

// The largest finite 32-bit float is about 3.4028235e38. 1e39 fits a 64-bit double but not a
// float, so it becomes infinity with its sign kept; 1e400 in the refused table overflows the
// double itself and is an error.
TEST(SettingsRead, FloatsTakeTheNearest32BitValueAndOverflowToInfinity) {
    auto got = read(R"({"font_size": 1e39, "line_height": 0.1, "padding_x": -1e39, "padding_y": 3.4028235e38})");
    ASSERT_TRUE(got);
    EXPECT_TRUE(std::isinf(got->font_size) && got->font_size > 0);
    EXPECT_EQ(got->line_height, 0.1f);
    EXPECT_TRUE(std::isinf(got->padding_x) && got->padding_x < 0);
    EXPECT_EQ(got->padding_y, 3.4028235e38f);
}

TEST(SettingsRead, RefusedTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::string path;
        std::string message;
    };
    // Columns count from 1 and point at the last character of the refused token. In the first row
    // the key takes columns 2 to 12 and the string 15 to 18, hence 18; a map or list is refused at
    // its opening bracket. An unknown key is reported under its own name, a repeated one under
    // `.`. For `scrollback`, 100.0 is refused although it is whole, because the written form of
    // the number decides.
    const Case cases[] = {
        {"string for a float", R"({"font_size": "14"})", "font_size",
         "invalid type: string \"14\", expected f32 at line 1 column 18"},
        {"capitalised enum word", R"({"cursor_style": "Block"})", "cursor_style",
         "unknown variant `Block`, expected one of `block`, `bar`, `underline`, `hollow` at line 1 column 24"},
        {"two-word enum", R"({"panel": "Git"})", "panel",
         "unknown variant `Git`, expected one of `git`, `files` at line 1 column 15"},
        {"unknown key", R"({"fontsize": 14})", "fontsize",
         "unknown field `fontsize`, expected " + kAllKeys + " at line 1 column 11"},
        {"wrong-case key", R"({"Font_size": 14})", "Font_size",
         "unknown field `Font_size`, expected " + kAllKeys + " at line 1 column 12"},
        {"repeated key", R"({"font_size": 1, "font_size": 2})", ".", "duplicate field `font_size` at line 1 column 28"},
        {"negative scrollback", R"({"scrollback": -1})", "scrollback",
         "invalid value: integer `-1`, expected u32 at line 1 column 17"},
        {"fractional scrollback", R"({"scrollback": 1.5})", "scrollback",
         "invalid type: floating point `1.5`, expected u32 at line 1 column 18"},
        {"whole float scrollback", R"({"scrollback": 100.0})", "scrollback",
         "invalid type: floating point `100.0`, expected u32 at line 1 column 20"},
        {"scrollback past 32 bits", R"({"scrollback": 4294967296})", "scrollback",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 25"},
        {"number for a boolean", R"({"ligatures": 1})", "ligatures",
         "invalid type: integer `1`, expected a boolean at line 1 column 15"},
        {"null for a string", R"({"shell": null})", "shell",
         "invalid type: null, expected a string at line 1 column 14"},
        {"map for a string", R"({"shell": {}})", "shell", "invalid type: map, expected a string at line 1 column 11"},
        {"number for dark theme", R"({"dark_theme": 5})", "dark_theme",
         "invalid type: integer `5`, expected a string at line 1 column 16"},
        {"string for the list", R"({"font_fallbacks": "A"})", "font_fallbacks",
         "invalid type: string \"A\", expected a sequence at line 1 column 22"},
        {"number in the list", R"({"font_fallbacks": ["A", 5]})", "font_fallbacks[1]",
         "invalid type: integer `5`, expected a string at line 1 column 26"},
        {"list in the list", R"({"font_fallbacks": [[]]})", "font_fallbacks[0]",
         "invalid type: sequence, expected a string at line 1 column 21"},
        {"number for an enum", R"({"panel": 1})", "panel",
         "invalid type: integer `1`, expected enum PanelTab at line 1 column 11"},
        {"boolean text", "true", ".", "invalid type: boolean `true`, expected struct Settings at line 1 column 4"},
        {"number text", "5", ".", "invalid type: integer `5`, expected struct Settings at line 1 column 1"},
        {"string text", R"("x")", ".", "invalid type: string \"x\", expected struct Settings at line 1 column 3"},
        {"array element", R"([5])", "[0]", "invalid type: integer `5`, expected a string at line 1 column 2"},
        {"line and column", "{\n  \"font_size\": 13,\n  \"ligatures\": \"yes\"\n}", "ligatures",
         "invalid type: string \"yes\", expected a boolean at line 3 column 20"},
        {"float overflowing 64 bits", R"({"font_size": 1e400})", "font_size",
         "number overflow parsing '1e400' at line 1 column 19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = read(c.text);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().path, c.path);
        EXPECT_EQ(got.error().message, c.message);
        EXPECT_FALSE(got.error().trailing);
    }
}

TEST(SettingsRead, SyntaxErrorsCarryThePathAndPosition) {
    struct Case {
        const char* name;
        std::string text;
        std::string path;
        // Just the end of the message is compared, so the parser's wording ahead of the position
        // may change without breaking the table.
        std::string at;
    };
    const Case cases[] = {
        {"not JSON", "hello", ".", "at line 1 column 1"},
        {"empty text", "", ".", "at line 1 column 0"},
        {"unterminated object", "{\"font_size\": 14", ".", "at line 1 column 16"},
        {"unterminated after a line feed", "{\n", ".", "at line 1 column 2"},
        {"missing value", "{\"font_size\": }", "font_size", "at line 1 column 15"},
        {"bad list element", "{\"font_fallbacks\": [\"a\", x]}", "font_fallbacks[1]", "at line 1 column 26"},
        {"second line", "{\n  \"shell\": tru\n}", "shell", "at line 2 column 15"},
        {"comment", "{ // no\n}", ".", "at line 1 column 3"},
        {"control character in string", "{\"shell\": \"a\tb\"}", "shell", "at line 1 column 13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = read(c.text);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().path, c.path);
        EXPECT_TRUE(got.error().message.ends_with(c.at)) << got.error().message;
        EXPECT_FALSE(got.error().trailing);
    }
}

TEST(SettingsRead, TrailingCharactersAreTheirOwnFailure) {
    // Each text starts with a complete record, in object or array form, so what follows it is the
    // one thing wrong.
    for (const char* text : {"{} x", "{}{}", "[] 5", "{}\n,"}) {
        SCOPED_TRACE(text);
        auto got = read(text);
        ASSERT_FALSE(got);
        EXPECT_TRUE(got.error().trailing);
        EXPECT_TRUE(got.error().message.starts_with("trailing characters at line ")) << got.error().message;
    }
}

TEST(SettingsRead, MoreThan28ElementsAreRefused) {
    // One valid value per key, in key order, and then a 29th element, so the length is the one
    // reason to refuse it.
    std::string text = R"(["", "home", "nord", null, "Mono", [], 13, 1.2, true, "block", true, 0.88, true, 10, 8,
        10000, "off", false, true, 140, true, true, true, "git", 240, 240, 1200, 760, 1])";
    auto got = read(text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().path, ".");
    EXPECT_TRUE(got.error().message.starts_with("invalid length 29, expected struct Settings with 28 elements"))
        << got.error().message;
    // Removes three characters and leaves the closing bracket. With exactly 28 elements the same
    // text must pass, which proves that the extra one was the cause.
    text.erase(text.rfind(", 1]"), 3);
    EXPECT_TRUE(read(text));
}

TEST(SettingsRead, DeepNestingStopsAtTheFirstBracketThatDoesNotFit) {
    // Some ten million open brackets could exhaust the stack of a reader that recursed before
    // checking types. The first opens the record in array form; the second stands where `shell`
    // wants a string, so reading ends at column 2.
    const std::string deep_array(10 * 1024 * 1024, '[');
    auto got = read(deep_array);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().path, "[0]");
    EXPECT_EQ(got.error().message, "invalid type: sequence, expected a string at line 1 column 2");

    // A list is allowed here, so one more bracket is accepted: column 20 opens the fallbacks, and
    // their element 0 is refused.
    const std::string deep_list = "{\"font_fallbacks\": " + std::string(10 * 1024 * 1024, '[');
    got = read(deep_list);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().path, "font_fallbacks[0]");

    const std::string deep_object = "{\"shell\": " + std::string(1000, '{');
    got = read(deep_object);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, "invalid type: map, expected a string at line 1 column 11");
}

TEST(SettingsRead, NestingLimit) {
    // The second argument limits the nesting depth. The record takes one level and the list
    // another, even when empty, so a limit of 1 fails at the list's bracket in column 20 and 2 is
    // enough.
    auto got = read(R"({"font_fallbacks": []})", 1);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().path, "font_fallbacks");
    EXPECT_EQ(got.error().message, "recursion limit exceeded at line 1 column 20");
    EXPECT_TRUE(read(R"({"font_fallbacks": []})", 2));
}

TEST(SettingsRead, InvalidUtf8IsASyntaxErrorWithReadableMessage) {
    auto got = read("{\"shell\": \"\xff\"}");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().path, "shell");
    EXPECT_EQ(got.error().message.find('\xff'), std::string::npos);
}

TEST(SettingsWrite, DefaultRecordIsThirtyLinesWithTheStoresLineFeed) {
    const std::string text = write(Settings{});
    EXPECT_EQ(text, kDefaultText);
    const std::string file = text + "\n";
    // 28 keys and two braces make 30 lines. `write` leaves out the last line feed, so whoever
    // stores the text adds it.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 30);
    auto back = read(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Settings{});
}

TEST(SettingsWrite, OneKeyFileIsWrittenBackWithAllKeys) {
    auto got = read(R"({"font_size": 14})");
    ASSERT_TRUE(got);
    std::string want = kDefaultText;
    want.replace(want.find("13.0"), 4, "14.0");
    EXPECT_EQ(write(*got), want);
}

TEST(SettingsWrite, ListsStringsAndFloatsRoundTrip) {
    Settings s;
    s.shell = "/bin/\"odd\" \\ path\n\t\x01 é";
    s.start_in = StartIn::Session;
    s.dark_theme = "tokyo-night";
    s.font_fallbacks = {"JetBrainsMono Nerd Font Mono", "Noto Color Emoji"};
    s.font_size = 0.1f;
    // A third has no short decimal form, so `write` must give enough digits for `read` to land on
    // the same float, while 0.1f still has to come out as plain `0.1`.
    s.line_height = 1.0f / 3.0f;
    s.padding_x = 1e-10f;
    s.padding_y = 0.0f;
    s.background_opacity = 16384.5f;
    s.scrollback = 4294967295u;
    s.cursor_style = CursorStyle::Underline;
    s.option_as_alt = OptionAsAlt::Right;
    s.panel = PanelTab::Files;
    s.nuvo_left = 3.4028235e38f;
    const std::string text = write(s);
    EXPECT_NE(
        text.find("  \"font_fallbacks\": [\n    \"JetBrainsMono Nerd Font Mono\",\n    \"Noto Color Emoji\"\n  ],\n"),
        std::string::npos);
    EXPECT_NE(text.find("\"dark_theme\": \"tokyo-night\""), std::string::npos);
    EXPECT_NE(text.find("\"shell\": \"/bin/\\\"odd\\\" \\\\ path\\n\\t\\u0001 é\""), std::string::npos);
    EXPECT_NE(text.find("\"font_size\": 0.1,"), std::string::npos);
    EXPECT_NE(text.find("\"padding_y\": 0.0,"), std::string::npos);
    EXPECT_NE(text.find("\"scrollback\": 4294967295,"), std::string::npos);
    auto back = read(text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, s);
}

}  // namespace
}  // namespace nuvoterminal::settings
