/*
 * Checks the built-in list of themes and the parser of the texts behind it. build() gets its texts
 * from a function that maps an id to a text, which lets a test swap in a broken one, and its
 * result must equal all(). parse() turns one text into a Scheme or an error. The parser tests
 * derive their input from the bundled dracula text through text_with(), so they also depend on
 * that text being complete.
 */
#include "src/themes/builtin/themes.h"
#include "src/themes/builtin/texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "components/theme/color.h"
#include "components/theme/palette.h"

namespace nuvoterminal::themes {
namespace {

// Leaves alpha out, since the theme texts give colours as #rrggbb; where opacity matters, the
// tests check it separately.
std::string hex_of(ui::Hsla c) {
    const auto r = nuvo_component::theme::to_rgba(c);
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(v * 255.0f)); };
    return fmt::format("#{:02x}{:02x}{:02x}", byte(r.r), byte(r.g), byte(r.b));
}

TEST(Themes, ListOrderAndKitThemes) {
    const auto& list = all();
    // A list of another length stops the test here, before the loop and the fixed indices below
    // read from it.
    ASSERT_EQ(list.size(), 14u);
    const char* ids[] = {"nuvo-dark",
                         "nuvo-light",
                         "catppuccin-mocha",
                         "catppuccin-macchiato",
                         "catppuccin-frappe",
                         "catppuccin-latte",
                         "tokyo-night",
                         "dracula",
                         "nord",
                         "gruvbox-dark",
                         "rose-pine",
                         "solarized-light",
                         "one-light",
                         "kanagawa-wave"};
    for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(list[i].id, ids[i]);
    EXPECT_EQ(list[4].name, "Catppuccin Frappé");
    EXPECT_EQ(list[10].name, "Rosé Pine");

    using nuvo_component::theme::palette::Palette;
    const Palette dark = Palette::dark(false);
    const Scheme& kit = list[0];
    // A kit theme takes its colours from the kit palette instead of a text, and has no selection
    // foreground. The bundled themes are the reverse on both points.
    EXPECT_TRUE(kit.from_kit);
    EXPECT_FALSE(kit.selection_foreground.has_value());
    EXPECT_EQ(kit.background, dark.background);
    EXPECT_EQ(kit.foreground, dark.text);
    EXPECT_EQ(kit.cursor, dark.accent);
    EXPECT_EQ(kit.cursor_text, dark.background);
    EXPECT_EQ(kit.selection_background, dark.accent_soft);  // translucent
    EXPECT_EQ(kit.palette, dark.ansi);
    EXPECT_EQ(list[1].background, Palette::light(false).background);
}

TEST(Themes, ABundledTextThatDoesNotParseStopsTheProgram) {
    // Swaps the text of one theme and passes the others through. The replacement has palette 0 and
    // nothing more, so the first thing missing is palette 1, which the message must name along
    // with the theme.
    auto broken = [](std::string_view id) -> ui::Result<std::string_view> {
        if (id == "nord") return std::string_view("palette = 0=#000000\n");
        return texts::text(id);
    };
    EXPECT_DEATH((void)build(broken), "bundled theme nord: no palette 1");
    // With the real texts the same function must give the very list that the program uses.
    EXPECT_EQ(build(texts::text), all());
}

TEST(Themes, KnownIsExactAndCaseSensitive) {
    struct Case {
        const char* id;
        bool known;
    };
    // The rows with a space before or after the id show that ids are not trimmed, and the capital
    // C that case counts.
    const Case cases[] = {{"catppuccin-mocha", true}, {"nuvo-dark", true}, {"Catppuccin-mocha", false}, {"", false},
                          {" dracula", false},        {"dracula ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(known(c.id), c.known);
    }
}

// The six named colours of every bundled theme, as the theme texts must hold them.
TEST(Themes, BundledTextsGiveTheirColours) {
    struct Case {
        const char* id;
        const char* colours[6];  // background, foreground, cursor, cursor text, selection bg, selection fg
        const char* p0;
        const char* p15;
    };
    // Twelve rows: the fourteen themes less the two that come from the kit. Palette entries 0 and
    // 15 are the two ends of the table, so a palette shifted by one entry would show up here.
    const Case cases[] = {
        {"catppuccin-mocha", {"#1e1e2e", "#cdd6f4", "#f5e0dc", "#1e1e2e", "#f5e0dc", "#1e1e2e"}, "#45475a", "#a6adc8"},
        {"catppuccin-macchiato",
         {"#24273a", "#cad3f5", "#f4dbd6", "#24273a", "#f4dbd6", "#24273a"},
         "#494d64",
         "#a5adcb"},
        {"catppuccin-frappe", {"#303446", "#c6d0f5", "#f2d5cf", "#303446", "#f2d5cf", "#303446"}, "#51576d", "#a5adce"},
        {"catppuccin-latte", {"#eff1f5", "#4c4f69", "#dc8a78", "#eff1f5", "#dc8a78", "#eff1f5"}, "#bcc0cc", "#6c6f85"},
        {"tokyo-night", {"#1a1b26", "#c0caf5", "#c0caf5", "#15161e", "#33467c", "#c0caf5"}, "#15161e", "#c0caf5"},
        {"dracula", {"#282a36", "#f8f8f2", "#f8f8f2", "#282a36", "#44475a", "#ffffff"}, "#21222c", "#ffffff"},
        {"nord", {"#2e3440", "#d8dee9", "#eceff4", "#282828", "#eceff4", "#4c566a"}, "#3b4252", "#eceff4"},
        {"gruvbox-dark", {"#282828", "#ebdbb2", "#ebdbb2", "#282828", "#665c54", "#ebdbb2"}, "#282828", "#ebdbb2"},
        {"rose-pine", {"#191724", "#e0def4", "#e0def4", "#191724", "#403d52", "#e0def4"}, "#26233a", "#e0def4"},
        {"solarized-light", {"#fdf6e3", "#657b83", "#657b83", "#eee8d5", "#eee8d5", "#586e75"}, "#073642", "#fdf6e3"},
        {"one-light", {"#f9f9f9", "#2a2c33", "#bbbbbb", "#ffffff", "#d0dffc", "#2a2c33"}, "#000000", "#ffffff"},
        {"kanagawa-wave", {"#1f1f28", "#dcd7ba", "#dcd7ba", "#1f1f28", "#dcd7ba", "#1f1f28"}, "#090618", "#dcd7ba"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Points into the list that all() returns. It stays null if the id is not listed, and the
        // assertion after the loop stops the test before it is used.
        const Scheme* s = nullptr;
        for (const auto& t : all()) {
            if (t.id == c.id) s = &t;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->from_kit);
        ASSERT_TRUE(s->selection_foreground.has_value());
        EXPECT_EQ(hex_of(s->background), c.colours[0]);
        EXPECT_EQ(hex_of(s->foreground), c.colours[1]);
        EXPECT_EQ(hex_of(s->cursor), c.colours[2]);
        EXPECT_EQ(hex_of(s->cursor_text), c.colours[3]);
        EXPECT_EQ(hex_of(s->selection_background), c.colours[4]);
        EXPECT_EQ(hex_of(*s->selection_foreground), c.colours[5]);
        EXPECT_EQ(hex_of(s->palette[0]), c.p0);
        EXPECT_EQ(hex_of(s->palette[15]), c.p15);
        // hex_of() drops alpha, so opacity is checked here on its own.
        for (const auto& col : s->palette) EXPECT_EQ(col.a, 1.0f);
        EXPECT_EQ(s->background.a, 1.0f);
        auto text = texts::text(c.id);
        ASSERT_TRUE(text);
        // A colour is seven characters in any theme, so one size fits all twelve texts. An added
        // or lost byte, such as a stray space or a missing line, fails here even when the text
        // still parses.
        EXPECT_EQ(text->size(), 475u);
    }
}

// Compares all sixteen entries, so two swapped in the middle are found too; the table above looks
// at the first and last alone.
TEST(Themes, DraculaPaletteInFull) {
    const char* want[16] = {"#21222c", "#ff5555", "#50fa7b", "#f1fa8c", "#bd93f9", "#ff79c6", "#8be9fd", "#f8f8f2",
                            "#6272a4", "#ff6e6e", "#69ff94", "#ffffa5", "#d6acff", "#ff92df", "#a4ffff", "#ffffff"};
    for (const auto& t : all()) {
        if (t.id != "dracula") continue;
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(hex_of(t.palette[i]), want[i]) << i;
    }
}

// A complete text with one line replaced or dropped.
std::string text_with(std::string_view drop_prefix, std::string_view extra = {}) {
    std::string out;
    auto text = texts::text("dracula");
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        // A last line without a line feed leaves rest empty, which ends the loop; otherwise the
        // next round starts just past the line feed.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        // The check for an empty prefix is needed because every string starts with the empty one,
        // and all lines would be dropped.
        if (!drop_prefix.empty() && line.starts_with(drop_prefix)) continue;
        out += line;
        // Each kept line gets its line feed back, so extra starts on a line of its own.
        out += '\n';
    }
    out += extra;
    return out;
}

TEST(ThemeText, ErrorsInOrder) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;  // message and causes joined by ": "
    };
    // The bad line is added to a text that is complete, so nothing but that line can cause the
    // error. The background rows show that a repeated key has its value checked although the first
    // one wins. In `palette = =#ffffff` the index is the empty string before the second equals
    // sign. The last rows drop a line instead and expect the name of what is missing.
    const Case cases[] = {
        {"line without equals", text_with("", "just words\n"), "no `=` in `just words`"},
        {"palette without index", text_with("", "palette = #ffffff\n"), "no index in `palette = #ffffff`"},
        {"index 16", text_with("", "palette = 16=#ffffff\n"), "palette index 16 past 15"},
        {"index x", text_with("", "palette = x=#ffffff\n"), "`palette = x=#ffffff`: invalid digit found in string"},
        {"empty index", text_with("", "palette = =#ffffff\n"),
         "`palette = =#ffffff`: cannot parse integer from empty string"},
        {"huge index", text_with("", "palette = 99999999999999999999=#ffffff\n"),
         "`palette = 99999999999999999999=#ffffff`: number too large to fit in target type"},
        {"short colour", text_with("", "background = #FFF\n"), "`#FFF` is not #rrggbb"},
        {"no hash", text_with("", "background = ffffff\n"), "`ffffff` is not #rrggbb"},
        {"bad digit", text_with("", "background = #12345g\n"), "`#12345g`: invalid digit found in string"},
        {"unused key still a colour", text_with("", "bold = red\n"), "`red` is not #rrggbb"},
        {"missing cursor-text", text_with("cursor-text"), "no `cursor-text`"},
        {"missing selection-foreground", text_with("selection-foreground"), "no `selection-foreground`"},
        {"missing palette 3", text_with("palette = 3="), "no palette 3"},
        {"empty text", "", "no palette 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = parse("x", "X", c.text);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().alternate(), c.want);
    }
    // Palette first, then the keys: a text missing both reports the palette.
    std::string both = text_with("cursor-text");
    const auto at = both.find("palette = 3=");
    // The length runs from the start of the line through its line feed: position of the feed, plus
    // 1, less at. No blank line is left behind.
    both.erase(at, both.find('\n', at) + 1 - at);
    EXPECT_EQ(parse("x", "X", both).error().alternate(), "no palette 3");
}

TEST(ThemeText, AcceptsBlankLinesCarriageReturnsPlusSignsAndLaterLines) {
    std::string text = "\r\n\n" + text_with("") + "  palette = +1=#ABCDEF  \r\n   \n";
    // Puts a carriage return before each line feed. After the insertion the return is at pos and
    // the feed at pos + 1, so adding 2 moves past both; a smaller step would find the same feed
    // again. A line that already ended in a return now has two.
    for (std::size_t pos = 0; (pos = text.find('\n', pos)) != std::string::npos; pos += 2) text.insert(pos, "\r");
    auto s = parse("x", "X", text);
    ASSERT_TRUE(s) << s.error().alternate();
    // The text gives index 1 twice: dracula's own #ff5555 and the added line. That line also has
    // spaces around it, a plus sign and capital digits, all of which parse() must take.
    EXPECT_EQ(s->palette[1], *hex("#abcdef"));  // the later line for an index wins
    EXPECT_EQ(*hex("#ABCDEF"), *hex("#abcdef"));
    EXPECT_EQ(s->id, "x");
    EXPECT_EQ(s->name, "X");
}

// Named keys go the other way from palette entries: dracula's own background comes first and beats
// the white one added at the end.
TEST(ThemeText, FirstPairOfAKeyWins) {
    auto s = parse("x", "X", text_with("", "background = #ffffff\n"));
    ASSERT_TRUE(s);
    EXPECT_EQ(hex_of(s->background), "#282a36");
}

}  // namespace
}  // namespace nuvoterminal::themes
