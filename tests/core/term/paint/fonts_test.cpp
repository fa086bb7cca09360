/*
 * Checks how a family name and a size turn into a font the terminal can draw with: loading by
 * name, the check made for settings, and the look with its cell measurements. Fonts have to be
 * registered with a text system before any of these calls. Most tests share one text system
 * through text_system(), while those that need a particular set of installed fonts build their
 * own. Failures come back as results carrying an error, so the tests compare messages.
 */
#include "src/term/paint/fonts.h"

#include "components/assets/assets.h"
#include "src/embedded/app_assets.h"
#include "src/settings/settings.h"
#include "src/settings/store.h"
#include "support/damaged_font.h"
#include "ui/text/text_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace nuvoterminal::term {
namespace {

// Registers the kit's fonts (JetBrains Mono regular among them) and the terminal's four.
void register_fonts(ui::TextSystem& t) {
    EXPECT_TRUE(nuvo_component::assets::load_fonts(t));
    std::vector<ui::AssetBytes> fonts;
    for (const auto& path : embedded::bundle().list("terminal-fonts/")) {
        if (path.ends_with(".ttf")) fonts.push_back(ui::AssetBytes::borrowed(embedded::bundle().get(path)->data));
    }
    // Catches a font that was added to or lost from the bundle, which would otherwise show only as
    // odd results in later tests.
    EXPECT_EQ(fonts.size(), 4u);
    EXPECT_TRUE(t.add_fonts(fonts));
}

ui::TextSystem& text_system() {
    // Built on the first call and never deleted, so the fonts are registered once for all tests
    // that use it, and nothing depends on the order of destruction at exit.
    static ui::TextSystem* text = [] {
        auto* t = new ui::TextSystem();
        register_fonts(*t);
        return t;
    }();
    return *text;
}

TEST(TerminalFonts, LoadFontRefusesAStandIn) {
    ui::Font known;
    known.family = "JetBrains Mono";
    EXPECT_TRUE(fonts::load_font(known, text_system()));
    ui::Font unknown;
    unknown.family = "No Such Family 9";
    auto r = fonts::load_font(unknown, text_system());
    // An unknown family has to be an error, not a quiet switch to some other font.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "the terminal cannot load \"No Such Family 9\"");
    // A family typed into the settings window reaches log lines through this message.
    unknown.family = "Evil\x1b[2J\"Mono";
    auto escaped = fonts::load_font(unknown, text_system());
    ASSERT_FALSE(escaped);
    EXPECT_EQ(escaped.error().message(), "the terminal cannot load \"Evil\\u{1b}[2J\\\"Mono\"");
}

// What the settings store asks of a family: at start that the system lists it,
// for a change that the terminal can draw with it. A family whose file was
// damaged after fontconfig listed it passes the first and fails the second.
TEST(TerminalFonts, TheStoresCheckTellsAListedFamilyFromAUsableOne) {
    using settings::store::FontCheck;
    using settings::store::FontRole;
    test_support::DamagedFont damaged;
    if (!damaged.ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    ASSERT_TRUE(damaged.list());
    // Only after list(), since the family must be known by name while its file can no longer be
    // read.
    damaged.damage();
    // A text system of its own, made after the damage, so it cannot hold anything read from the
    // file while it was whole.
    ui::TextSystem text;
    register_fonts(text);
    // Stops before the error number, and the checks below compare only the start, so the test does
    // not depend on that number.
    const std::string unreadable = "the terminal cannot load \"Nuvo Broken Mono\": text: face 0 of \"" +
                                   damaged.file().string() + "\" is no font FreeType reads (error ";
    struct Case {
        const char* family;
        FontRole role;
        FontCheck check;
        std::string error;  // empty: passes; else the start of the error
    };
    const Case cases[] = {
        {"JetBrains Mono", FontRole::Family, FontCheck::Usable, ""},
        {"JetBrainsMono Nerd Font Mono", FontRole::Fallback, FontCheck::Usable, ""},
        {"Nuvo Broken Mono", FontRole::Family, FontCheck::Listed, ""},
        {"Nuvo Broken Mono", FontRole::Fallback, FontCheck::Listed, ""},
        {"Nuvo Broken Mono", FontRole::Family, FontCheck::Usable, unreadable},
        {"Nuvo Broken Mono", FontRole::Fallback, FontCheck::Usable, unreadable},
        {"No Such Family 9", FontRole::Family, FontCheck::Listed, "the terminal cannot load \"No Such Family 9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.family << " " << int(c.role) << " " << int(c.check));
        auto checked = fonts::check(c.family, c.role, c.check, text);
        if (c.error.empty()) {
            // The streamed part runs only when the expectation fails, so error() is not called on
            // a result that holds none.
            EXPECT_TRUE(checked) << checked.error().alternate();
        } else {
            ASSERT_FALSE(checked);
            // alternate() adds the causes after the message, which is where the damaged file is
            // named; message() gives the first part alone.
            EXPECT_TRUE(checked.error().alternate().starts_with(c.error)) << checked.error().alternate();
        }
    }
    // The look, which every frame makes, fails the same way.
    settings::Settings s;
    // No check comes before this, so look() itself has to find out that the file is unreadable.
    s.font_family = "Nuvo Broken Mono";
    auto look = fonts::look(s, ink::Ink{}, text, 1, 13);
    ASSERT_FALSE(look);
    EXPECT_TRUE(look.error().alternate().starts_with(unreadable)) << look.error().alternate();
}

// A family that loads but has no "M" cannot be the terminal's own font (its
// cells could not be measured); as a fallback it serves.
TEST(TerminalFonts, AFamilyWithoutMServesOnlyAsAFallback) {
    using settings::store::FontCheck;
    using settings::store::FontRole;
    ui::TextSystem text;
    register_fonts(text);
    const std::string emoji = "Noto Color Emoji";
    auto names = text.all_font_names();
    // Skips where the font is missing, as the checks would then fail for a different reason.
    if (std::find(names.begin(), names.end(), emoji) == names.end()) GTEST_SKIP() << emoji << " is not installed";
    EXPECT_TRUE(fonts::check(emoji, FontRole::Fallback, FontCheck::Usable, text));
    // Passes although the next check fails: being listed says nothing about whether M can be
    // measured.
    EXPECT_TRUE(fonts::check(emoji, FontRole::Family, FontCheck::Listed, text));
    auto family = fonts::check(emoji, FontRole::Family, FontCheck::Usable, text);
    ASSERT_FALSE(family);
    EXPECT_TRUE(family.error().alternate().starts_with(
        "the terminal cannot load \"Noto Color Emoji\": Noto Color Emoji cannot measure M: "))
        << family.error().alternate();
}

TEST(TerminalFonts, LookSnapsCellsToDevicePixelsAndCentresTheBaseline) {
    settings::Settings s;
    s.line_height = 1.0f;
    ink::Ink ink;
    for (float scale : {1.0f, 2.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        auto look = fonts::look(s, ink, text_system(), scale, 13);
        ASSERT_TRUE(look) << look.error().alternate();
        // Sizes are in logical pixels, so it is the product with the scale that has to be whole.
        // At scale 1.5 a width of 8 device pixels is 5.33 logical ones, which is not whole in
        // itself.
        EXPECT_EQ(look->cell_width * scale, std::round(look->cell_width * scale));
        EXPECT_EQ(look->line_height * scale, std::round(look->line_height * scale));
        const float ascent = text_system().ascent(look->font_id, 13);
        // The space above the ascent equals the space below the descent. At a line height of 1.0
        // both may be negative, when the glyphs are taller than the line, and they still have to
        // match.
        EXPECT_FLOAT_EQ(look->baseline - ascent, look->line_height - look->baseline - look->descent);
        EXPECT_EQ(look->symbols.family, "JetBrainsMono Nerd Font Mono");
    }
}

TEST(TerminalFonts, ThicknessLigaturesAndFailures) {
    settings::Settings s;
    ink::Ink ink;
    EXPECT_EQ(fonts::look(s, ink, text_system(), 1, 13)->thickness, 1.0f);
    EXPECT_EQ(fonts::look(s, ink, text_system(), 1, 28)->thickness, 2.0f);
    EXPECT_EQ(fonts::look(s, ink, text_system(), 2, 13)->thickness, 1.0f);

    // The settings carry on from here, so the last case runs with ligatures off as well.
    s.ligatures = false;
    auto off = fonts::look(s, ink, text_system(), 1, 13);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->font.features, ui::FontFeatures::disable_ligatures());
    // Turning ligatures off changes the main font only; the symbols font has no feature tags.
    EXPECT_TRUE(off->symbols.features.tags.empty());

    s.font_family = "Nope Mono";
    auto bad = fonts::look(s, ink, text_system(), 1, 13);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "the terminal cannot load \"Nope Mono\"");
}

TEST(TerminalFonts, SizeAddsTheZoomAndStaysBetween6And72) {
    struct Case {
        float setting, enlarged, expected;
    };
    // The zoom is added first and the sum is then limited: 10 - 6 = 4 is raised to 6, and 70 + 10
    // = 80 is cut to 72. The other rows, among them 16 - 10 = 6, land within or exactly on a limit
    // and stay as they are.
    const Case cases[] = {{13, 0, 13}, {13, 3, 16}, {10, -6, 6}, {70, 10, 72}, {6, 0, 6}, {72, 0, 72}, {16, -10, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.setting << " + " << c.enlarged);
        EXPECT_EQ(fonts::size(c.setting, c.enlarged), c.expected);
    }
}

TEST(TerminalFonts, ScaleTwoRoundsCellsToWholeDevicePixels) {
    settings::Settings s;
    ink::Ink ink;
    for (float size : {11.0f, 13.0f, 14.5f, 17.0f}) {
        SCOPED_TRACE(size);
        auto one = fonts::look(s, ink, text_system(), 1, size);
        auto two = fonts::look(s, ink, text_system(), 2, size);
        ASSERT_TRUE(one && two);
        const float advance = text_system().advance(one->font_id, size, U'M')->width;
        // Rounding happens in device pixels and the result is divided back. An advance of 6.6
        // gives round(13.2) / 2 = 6.5 at scale 2 but 7 at scale 1, so the cell width at scale 2
        // cannot be taken from the one at scale 1.
        EXPECT_EQ(two->cell_width, std::round(advance * 2) / 2);
        EXPECT_EQ(one->cell_width, std::round(advance));
        // The line height is the size times the setting, rounded in the same way; the font's own
        // ascent and descent play no part in it.
        EXPECT_EQ(two->line_height, std::round(size * s.line_height * 2) / 2);
    }
}

}  // namespace
}  // namespace nuvoterminal::term
