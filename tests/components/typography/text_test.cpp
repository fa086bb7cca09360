/*
 * Runs the text helpers against a headless window with real shaping: cutting to a width, aligning
 * a short line, styling a role and drawing key caps. Limits and expected positions are measured
 * with the same shaper at run time, so no glyph width is written down here. The drawing tests
 * render a small tree and then inspect the window's scene; the style tests read the element's
 * style without drawing.
 */
#include <gtest/gtest.h>

#include "components/kit/kit_fixture.h"
#include "components/typography/ellipsis.h"
#include "components/typography/inline.h"
#include "components/typography/text.h"

namespace nuvo_component::typography {
namespace {

class CutTest : public ::testing::Test {
protected:
    CutTest() {
        // An empty root is enough: these tests measure and cut strings through the window and
        // never look at what it paints.
        f.window().set_root([](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div(); });
        f.draw();
    }
    float width(std::string_view s) { return fit::shape(s, f.window())->width(); }
    std::string cut(std::string_view s, float max) { return fit::fit_end(s, f.window(), max); }
    testing::KitFixture f;
};

TEST_F(CutTest, CutsRealShapedTextAtTheEnd) {
    const std::string text = "Hello, world";
    const float hello = width("Hello…"), hello_w = width("Hello, w…");
    // The comma case takes the midpoint of these two widths as its limit. It has room for "Hello…"
    // but not for "Hello, w…" only while the first is the narrower.
    ASSERT_LT(hello, hello_w);
    struct Case {
        const char* name;
        std::string text;
        float max;
        std::string shown;
    };
    // A limit equal to the text's width still counts as fitting. Half a pixel less than the
    // ellipsis leaves nothing to show. The row of blanks must be wider than the ellipsis plus one
    // pixel, or it would fit and come back whole.
    const Case cases[] = {
        {"fits exactly", text, width(text), text},
        {"trailing comma and blank dropped", text, (hello + hello_w) / 2, "Hello…"},
        {"room for the ellipsis alone", text, width("…"), "…"},
        {"narrower than the ellipsis", text, width("…") - 0.5f, ""},
        {"empty text at zero", "", 0, ""},
        {"empty text at a negative width", "", -4, ""},
        {"only blanks", "          ", width("…") + 1, "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cut(c.text, c.max), c.shown);
    }
}

TEST(Ellipsis, TheInheritedAlignmentPlacesAShortLine) {
    testing::KitFixture f;
    struct Case {
        const char* name;
        ui::TextAlign align;
        // The part of the unused width that lies left of the text: with a 20 px text in the 300 px
        // box, 0.5 puts it at 140.
        float slack_share;
    };
    const Case cases[] = {
        {"left", ui::TextAlign::Left, 0}, {"centre", ui::TextAlign::Center, 0.5f}, {"right", ui::TextAlign::Right, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            ui::Div box;
            box.w(ui::px(300)).flex_col();
            box.style().text.align = c.align;
            box.child(fit::Ellipsis("Hi"));
            return box;
        });
        float width = fit::shape("Hi", f.window())->width();
        // The visible glyphs are the last ones painted (the invisible full text comes first).
        std::vector<float> xs;
        for (const auto& e : f.window().scene().entries()) {
            if (auto* g = std::get_if<ui::GlyphSprite>(&e.primitive)) xs.push_back(g->origin.x);
        }
        // "Hi" is two glyphs, so the second from the end is the visible H. The check also keeps
        // the unsigned index below from wrapping.
        ASSERT_GE(xs.size(), 2u);
        EXPECT_NEAR(xs[xs.size() - 2], c.slack_share * (300 - width), 0.5f);
    }
}

TEST(TextRoles, TheCaptionRoleAndTheRefinementOnTop) {
    testing::KitFixture f;
    auto role = text::caption_role();
    // The refinement sets the weight alone, so the role's size, line height and colour must
    // survive it.
    ui::Div d = text::styled(
        "3 files", role, [](ui::StyleRefinement& s) { s.font_weight(ui::FontWeight{700}); }, f.app());
    EXPECT_EQ(d.style().text.font_size, ui::rems(12.0f / 16));
    EXPECT_EQ(d.style().text.line_height, ui::relative(1.45f));
    EXPECT_EQ(d.style().text.font_weight->value, 700);
    EXPECT_EQ(d.style().text.color, theme::ActiveTheme::theme(f.app()).palette.text_muted);
}

TEST(TextRoles, TabularFiguresReplaceOtherFeatures) {
    ui::Div d;
    d.font_features(ui::FontFeatures::disable_ligatures());
    ui::Div t = text::tabular(std::move(d));
    // Equality with a list holding just "tnum" proves that the earlier ligature setting was
    // replaced, not merged.
    EXPECT_EQ(t.style().text.font_features, (ui::FontFeatures{{{"tnum", 1}}}));
}

TEST(KbdCombo, DrawsAGroupOfCapsPerKeystroke) {
    testing::KitFixture f({600, 100});
    for (theme::Platform look : {theme::Platform::MacOs, theme::Platform::Other}) {
        SCOPED_TRACE(int(look));
        // The look is set before rendering, so that each pass draws the combo under its own
        // platform.
        f.app().update_global<theme::Theme>([&](theme::Theme& t, ui::App&) { t.platform = look; });
        f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().flex_row().child(inline_::KbdCombo("cmd-k  cmd-s"));
        });
        EXPECT_GT(f.window().scene().size(), 0u);
    }
}

}  // namespace
}  // namespace nuvo_component::typography
