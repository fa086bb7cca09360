// The program's own fonts, read from the asset tree: family names as the kit
// and the terminal ask for them, weights, and the symbols font behind
// private-use characters.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/utf8.h"
#include "ui/text/font_files.h"
#include "ui/text/text_system.h"

namespace ui {
namespace {

// Every test runs on its own TextSystem holding nine font files from the asset tree. SetUp skips
// the test as soon as one of them is missing, so a checkout without assets reports skips, not
// failures, and the bodies may count on every face listed here.
class EmbeddedFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string root = NUVO_SOURCE_DIR;
        const char* files[] = {"fonts/Inter-Regular.ttf",
                               "fonts/Inter-Medium.ttf",
                               "fonts/Inter-SemiBold.ttf",
                               "fonts/Inter-Italic.ttf",
                               "fonts/JetBrainsMono-Regular.ttf",
                               "fonts/JetBrainsMono-Medium.ttf",
                               "fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf",
                               "terminal-fonts/JetBrainsMono-Bold.ttf",
                               "terminal-fonts/JetBrainsMonoNerdFontMono-Regular.ttf"};
        std::vector<AssetBytes> blobs;
        for (const char* f : files) {
            auto bytes = test::read_font(root + "/assets/" + f);
            if (!bytes) GTEST_SKIP() << "the asset tree has no " << f;
            blobs.push_back(*bytes);
        }
        // The blobs are registered in one call after all have been read, so a skip never leaves a
        // test with half the set.
        ASSERT_TRUE(text.add_fonts(blobs));
    }
    TextSystem text;
};

TEST_F(EmbeddedFontsTest, FamiliesUseTypographicNames) {
    auto names = text.all_font_names();
    for (const char* family : {"Inter", "JetBrains Mono", "IBM Plex Sans", "JetBrainsMono Nerd Font Mono"}) {
        SCOPED_TRACE(family);
        EXPECT_NE(std::ranges::find(names, family), names.end());
        // Unlike resolve_font, font_id does not substitute another family, so success here means
        // the name itself was matched.
        EXPECT_TRUE(text.font_id(Font{.family = family}));
    }
    // "Inter Medium" is only the legacy family name of one face.
    FontId medium = text.resolve_font(Font{.family = "Inter", .weight = FontWeight::medium()});
    EXPECT_EQ(text.font(medium)->family, "Inter");
    EXPECT_EQ(text.font(medium)->weight.value, 500);
}

TEST_F(EmbeddedFontsTest, WeightsAndStylesPickTheirFaces) {
    struct Case {
        FontWeight weight;
        FontStyle style;
        float expected_weight;
        FontStyle expected_style;
    };
    // Inter is registered in weights 400, 500 and 600 plus an italic. Bold asks for 700 and takes
    // the 600 face, which is one step of 100 short; light asks for 300 and takes 400. The reported
    // weight is that of the face, not the one asked for.
    const Case cases[] = {
        {FontWeight::normal(), FontStyle::Normal, 400, FontStyle::Normal},
        {FontWeight::semibold(), FontStyle::Normal, 600, FontStyle::Normal},
        {FontWeight::bold(), FontStyle::Normal, 600, FontStyle::Normal},  // the heaviest there is
        {FontWeight::light(), FontStyle::Normal, 400, FontStyle::Normal},
        {FontWeight::normal(), FontStyle::Italic, 400, FontStyle::Italic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight.value);
        auto f = text.font(text.resolve_font(Font{.family = "Inter", .weight = c.weight, .style = c.style}));
        // Stops here when no face came back, since the checks below dereference it.
        ASSERT_TRUE(f);
        EXPECT_EQ(f->weight.value, c.expected_weight);
        EXPECT_EQ(f->style, c.expected_style);
    }
}

TEST_F(EmbeddedFontsTest, PrivateUseSymbolsComeFromTheNerdFont) {
    FontId mono = text.resolve_font(Font{.family = "JetBrains Mono"});
    FontId symbols = text.resolve_font(Font{.family = "JetBrainsMono Nerd Font Mono"});
    // A symbol of the nerd font's own that the terminal font lacks.
    char32_t symbol = 0;
    // Walks the private use area of the basic plane and stops at the first character that only the
    // symbols font has. The symbol is searched for, not fixed, so a font update that moves glyphs
    // does not break the test; zero afterwards means that none was found.
    for (char32_t c = 0xE000; c <= 0xF8FF && !symbol; ++c)
        if (text.glyph_for_char(symbols, c) && !text.glyph_for_char(mono, c)) symbol = c;
    ASSERT_NE(symbol, 0u);
    // Asking one face for an advance does not reach into other faces; only shaping falls back.
    EXPECT_FALSE(text.advance(mono, 14, symbol));
    ASSERT_TRUE(text.advance(symbols, 14, symbol));
    // Both are monospaced with the same cell.
    EXPECT_FLOAT_EQ(text.advance(mono, 14, U'M')->width, text.advance(symbols, 14, U'M')->width);

    std::string s = "ab";
    common::utf8::append(s, symbol);
    s += "c";
    TextRun run{.len = s.size(), .font = Font{.family = "JetBrains Mono"}};
    // With cells forced to 8 wide, the text "ab", symbol, "c" becomes three runs, as only the
    // symbol changes face. It is the third character and starts at 2 * 8 = 16; "c" follows at 24.
    // Positions count characters, not bytes: the symbol alone takes three bytes.
    ShapedLine line = text.shape_line(s, 14, std::span(&run, 1), 8.0f);
    ASSERT_EQ(line.layout().runs.size(), 3u);
    EXPECT_EQ(line.layout().runs[1].font_id, symbols);
    EXPECT_FLOAT_EQ(line.layout().runs[1].glyphs[0].position.x, 16);
    EXPECT_FLOAT_EQ(line.layout().runs[2].glyphs[0].position.x, 24);
}

TEST_F(EmbeddedFontsTest, ProgrammingLigaturesFollowTheFeatureSet) {
    Font on{.family = "JetBrains Mono"};
    Font off{.family = "JetBrains Mono", .features = FontFeatures::disable_ligatures()};
    std::string s = "a->b!=c";
    TextRun r1{.len = s.size(), .font = on}, r2{.len = s.size(), .font = off};
    // Flattens a line to its glyph ids in run order, which makes two shapings of the same text
    // comparable.
    auto glyph_ids = [](const ShapedLine& l) {
        std::vector<uint32_t> ids;
        for (const auto& r : l.layout().runs)
            for (const auto& g : r.glyphs) ids.push_back(g.id.value);
        return ids;
    };
    auto with = glyph_ids(text.shape_line(s, 14, std::span(&r1, 1)));
    // Same text, size and family as above; only the features differ, so a difference in ids can
    // come only from the ligatures.
    auto without = glyph_ids(text.shape_line(s, 14, std::span(&r2, 1)));
    EXPECT_EQ(with.size(), without.size());  // the font's ligatures keep one glyph per character
    EXPECT_NE(with, without);
}

}  // namespace
}  // namespace ui
