/*
 * Stacks text styles: merge() takes over the fields the upper style sets, and sends the text
 * colour through blend() when both styles have one.
 */
#include "ui/text/highlight_style.h"

namespace ui {

Hsla blend(Hsla under, Hsla over) {
    const Rgba o = over.to_rgba();
    const Rgba u = under.to_rgba();
    if (o.a >= 1) return over;
    if (o.a <= 0) return under;
    const float a = o.a + u.a * (1 - o.a);
    if (a <= 0) return Hsla::transparent();
    // Dividing by the joint alpha undoes the weighting. White at alpha 0.5 over opaque black: a is
    // 1 and each channel is 0.5.
    auto channel = [&](float co, float cu) { return (co * o.a + cu * u.a * (1 - o.a)) / a; };
    return from_rgba({channel(o.r, u.r), channel(o.g, u.g), channel(o.b, u.b), a});
}

void HighlightStyle::merge(const HighlightStyle& over) {
    if (over.color) color = color ? blend(*color, *over.color) : *over.color;
    if (over.background_color) background_color = over.background_color;
    if (over.font_weight) font_weight = over.font_weight;
    if (over.font_style) font_style = over.font_style;
    if (over.underline) underline = over.underline;
    if (over.strikethrough) strikethrough = over.strikethrough;
}

}  // namespace ui
