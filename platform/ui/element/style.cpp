/*
 * Turns a resolved text style into the numbers and runs that text layout takes, and layers
 * refinements over it. Line height builds on the font size, which builds on the rem passed in.
 * Refinements can be merged with each other first or applied straight to a style; either way the
 * one that comes later wins in each field it sets.
 */
#include "ui/element/style.h"

namespace ui {

float TextStyle::font_size_px(float rem) const {
    switch (font_size.kind) {
        case Length::Kind::Px: return font_size.value;
        case Length::Kind::Rem: return font_size.value * rem;
        // With no parent font size at hand, a fraction counts against the rem: 0.5 with a rem of
        // 16 gives 8.
        case Length::Kind::Fraction: return font_size.value * rem;
        case Length::Kind::Auto: return rem;
    }
    return rem;
}

float TextStyle::line_height_px(float rem) const {
    float size = font_size_px(rem);
    switch (line_height.kind) {
        case Length::Kind::Px: return line_height.value;
        case Length::Kind::Rem: return line_height.value * rem;
        // The fraction is of this style's own font size: 1.5 at 14 px gives 21.
        case Length::Kind::Fraction: return line_height.value * size;
        case Length::Kind::Auto: return size * 1.3f;
    }
    return size;
}

TextRun TextStyle::to_run(size_t len) const {
    TextRun r;
    r.len = len;
    r.font = font();
    r.color = color.to_rgba();
    // Without a background the run keeps its default one.
    if (background) r.background = background->to_rgba();
    r.underline = underline;
    r.strikethrough = strikethrough;
    return r;
}

bool TextStyleRefinement::empty() const {
    // A field set to an empty list or to zero still counts as set, since only the optionals'
    // presence is tested.
    return !font_family && !font_features && !font_fallbacks && !font_weight && !font_style && !font_size &&
           !line_height && !color && !background && !underline && !strikethrough && !align && !white_space;
}

void TextStyleRefinement::apply_to(TextStyle& s) const {
    if (font_family) s.font_family = *font_family;
    if (font_features) s.font_features = *font_features;
    if (font_fallbacks) s.font_fallbacks = *font_fallbacks;
    if (font_weight) s.font_weight = *font_weight;
    if (font_style) s.font_style = *font_style;
    if (font_size) s.font_size = *font_size;
    if (line_height) s.line_height = *line_height;
    if (color) s.color = *color;
    if (background) s.background = *background;
    if (underline) s.underline = *underline;
    if (strikethrough) s.strikethrough = *strikethrough;
    if (align) s.align = *align;
    if (white_space) s.white_space = *white_space;
}

void TextStyleRefinement::merge(const TextStyleRefinement& o) {
    // Tests presence, not value, so a field unset in `o` never erases one set here.
    if (o.font_family) font_family = o.font_family;
    if (o.font_features) font_features = o.font_features;
    if (o.font_fallbacks) font_fallbacks = o.font_fallbacks;
    if (o.font_weight) font_weight = o.font_weight;
    if (o.font_style) font_style = o.font_style;
    if (o.font_size) font_size = o.font_size;
    if (o.line_height) line_height = o.line_height;
    if (o.color) color = o.color;
    if (o.background) background = o.background;
    if (o.underline) underline = o.underline;
    if (o.strikethrough) strikethrough = o.strikethrough;
    if (o.align) align = o.align;
    if (o.white_space) white_space = o.white_space;
}

}  // namespace ui
