#include "src/term/paint/fonts.h"

#include "components/assets/assets.h"
#include "src/embedded/app_assets.h"
#include "src/settings/settings.h"
#include "ui/text/text_system.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nuvoterminal::term {
namespace {

// The kit's fonts (JetBrains Mono regular among them) and the terminal's four.
ui::TextSystem& text_system() {
    static ui::TextSystem* text = [] {
        auto* t = new ui::TextSystem();
        EXPECT_TRUE(nuvo_component::assets::load_fonts(*t));
        std::vector<ui::AssetBytes> fonts;
        for (const auto& path : embedded::bundle().list("terminal-fonts/")) {
            if (path.ends_with(".ttf")) fonts.push_back(ui::AssetBytes::borrowed(embedded::bundle().get(path)->data));
        }
        EXPECT_EQ(fonts.size(), 4u);
        EXPECT_TRUE(t->add_fonts(fonts));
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
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "the terminal cannot load \"No Such Family 9\"");
    // A family typed into the settings window reaches log lines through this message.
    unknown.family = "Evil\x1b[2J\"Mono";
    auto escaped = fonts::load_font(unknown, text_system());
    ASSERT_FALSE(escaped);
    EXPECT_EQ(escaped.error().message(), "the terminal cannot load \"Evil\\u{1b}[2J\\\"Mono\"");
}

TEST(TerminalFonts, LookSnapsCellsToDevicePixelsAndCentresTheBaseline) {
    settings::Settings s;
    s.line_height = 1.0f;
    ink::Ink ink;
    for (float scale : {1.0f, 2.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        auto look = fonts::look(s, ink, text_system(), scale, 13);
        ASSERT_TRUE(look) << look.error().alternate();
        EXPECT_EQ(look->cell_width * scale, std::round(look->cell_width * scale));
        EXPECT_EQ(look->line_height * scale, std::round(look->line_height * scale));
        const float ascent = text_system().ascent(look->font_id, 13);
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

    s.ligatures = false;
    auto off = fonts::look(s, ink, text_system(), 1, 13);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->font.features, ui::FontFeatures::disable_ligatures());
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
        EXPECT_EQ(two->cell_width, std::round(advance * 2) / 2);
        EXPECT_EQ(one->cell_width, std::round(advance));
        EXPECT_EQ(two->line_height, std::round(size * s.line_height * 2) / 2);
    }
}

}  // namespace
}  // namespace nuvoterminal::term
