// A system font whose file is damaged: before the text system first loads it
// (fontconfig still lists it), and while a loaded face is in use. Neither may
// take the process down; both make the face fail to load, with the reason.
#include <gtest/gtest.h>

#include <string>

#include "support/damaged_font.h"
#include "ui/text/text_system.h"

namespace ui {
namespace {

using test_support::DamagedFont;

class DamagedSystemFont : public ::testing::Test {
protected:
    void SetUp() override {
        if (!font.ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
        ASSERT_TRUE(font.list());
    }
    // The id of the listed face, found by its family.
    FontId face(TextSystem& text) {
        auto id = text.font_id(Font{.family = DamagedFont::kFamily});
        EXPECT_TRUE(id) << "fontconfig does not list " << DamagedFont::kFamily;
        return id.value_or(FontId{});
    }
    Result<RasterizedGlyph> draw(TextSystem& text, FontId id, char32_t c) {
        const auto glyph = text.glyph_for_char(id, c);
        return text.rasterize_glyph({id, glyph.value_or(GlyphId{}), 16, 1, 0, false});
    }

    DamagedFont font;
};

TEST_F(DamagedSystemFont, AFileDamagedBeforeItLoadsIsListedButFailsToLoad) {
    font.damage();
    TextSystem text;
    const FontId id = face(text);
    EXPECT_EQ(text.font(id)->family, DamagedFont::kFamily);
    auto loaded = text.load(id);
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().message().starts_with("text: face 0 of \"" + font.file().string() +
                                                     "\" is no font FreeType reads (error "))
        << loaded.error().message();
    EXPECT_FALSE(text.advance(id, 13, U'M'));
    // Text asked of it is shaped from other faces, or not at all; nothing breaks.
    (void)text.shape_line("abc", 13, std::vector<TextRun>{{.len = 3, .font = Font{.family = DamagedFont::kFamily}}});
}

TEST_F(DamagedSystemFont, AFileCutShortWhileItsFaceIsInUseStopsTheFaceNotTheProcess) {
    TextSystem text;
    const FontId id = face(text);
    ASSERT_TRUE(text.load(id));
    ASSERT_TRUE(text.advance(id, 13, U'M'));
    auto before = draw(text, id, U'A');
    ASSERT_TRUE(before) << before.error().alternate();
    EXPECT_GT(before->width, 0u);

    font.damage();
    // A mapped file cut short faults the first look past its new end; read
    // through its descriptor, the glyphs not drawn yet fail instead.
    for (char32_t c : std::u32string(U"QWERTYqwerty{}[]|~0987")) {
        auto after = draw(text, id, c);
        EXPECT_FALSE(after && after->width > 0) << "glyph of U+" << uint32_t(c) << " drawn from a damaged file";
    }
    auto loaded = text.load(id);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "text: \"" + font.file().string() +
                                            "\" changed after it was opened; \"Nuvo Broken Mono\" no longer reads "
                                            "from it");
    EXPECT_FALSE(text.advance(id, 13, U'M'));
}

}  // namespace
}  // namespace ui
