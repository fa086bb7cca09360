/*
 * Merges one highlight style into another and checks what the receiver holds afterwards. A field
 * the later style sets wins, a field it leaves unset keeps its earlier value, and text colours are
 * blended by alpha.
 */
#include "ui/text/highlight_style.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

// Blending works in floats, so channels are compared within a tolerance.
void expect_near(Rgba a, Rgba b) {
    EXPECT_NEAR(a.r, b.r, 1e-4);
    EXPECT_NEAR(a.g, b.g, 1e-4);
    EXPECT_NEAR(a.b, b.b, 1e-4);
    EXPECT_NEAR(a.a, b.a, 1e-4);
}

TEST(HighlightStyle, LaterFieldsReplaceEarlierOnes) {
    HighlightStyle base{.color = rgb(0xff0000), .font_weight = FontWeight::bold()};
    HighlightStyle over{.background_color = rgb(0x00ff00), .font_style = FontStyle::Italic};
    base.merge(over);
    EXPECT_EQ(base.color, rgb(0xff0000));
    EXPECT_EQ(base.background_color, rgb(0x00ff00));
    EXPECT_EQ(base.font_weight, FontWeight::bold());
    EXPECT_EQ(base.font_style, FontStyle::Italic);
    HighlightStyle bg{.background_color = rgb(0x0000ff)};
    base.merge(bg);
    EXPECT_EQ(base.background_color, rgb(0x0000ff));
}

TEST(HighlightStyle, ColoursBlendByTheLaterAlpha) {
    HighlightStyle base{.color = rgb(0xff0000)};
    base.merge({.color = rgb(0x0000ff)});
    expect_near(base.color->to_rgba(), {0, 0, 1, 1});  // opaque replaces
    HighlightStyle half{.color = rgb(0xff0000)};
    half.merge({.color = rgba(0x0000ff80)});
    // Alpha 0x80 is 128 / 255, about 0.502: blue gets that share, red keeps the other 0.498, and
    // the result stays opaque because the colour below was.
    expect_near(half.color->to_rgba(), {1 - 128 / 255.0f, 0, 128 / 255.0f, 1});
    HighlightStyle none;
    none.merge({.color = rgba(0x0000ff80)});
    EXPECT_EQ(none.color, rgba(0x0000ff80));  // nothing under it: taken as it is
}

}  // namespace
}  // namespace ui
