/*
 * Works out the colour to paint for each way a cell can name one. make merges theme and emulator
 * table into an Ink, a set table entry winning; resolve then sends a colour to named, indexed or
 * from_rgb by its kind. named reads only what make stored, while indexed looks at the table again,
 * so both should be given the same table state or a frame mixes old and new colours.
 */
#include "src/term/paint/ink.h"

#include <algorithm>

#include "components/theme/color.h"

namespace nuvoterminal::term::ink {
namespace {

// Dim colours keep their hue and fade; so does the dim foreground.
constexpr float kDimAlpha = 0.66f;

ui::Hsla dimmed(ui::Hsla c) { return {c.h, c.s, c.l, c.a * kDimAlpha}; }

// The six steps of a cube channel are 0, 95, 135, 175, 215 and 255; the first gap is wider than
// the rest.
uint8_t cube_level(int level) { return level == 0 ? 0 : static_cast<uint8_t>(55 + 40 * level); }

}  // namespace

ui::Hsla from_rgb(vt::Rgb rgb) {
    return nuvo_component::theme::hex_rgb(uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b);
}

Ink Ink::make(const themes::Scheme& scheme, const vt::ColorTable& table) {
    Ink ink;
    for (size_t i = 0; i < 16; ++i) ink.ansi[i] = table[i] ? from_rgb(*table[i]) : scheme.palette[i];
    ink.foreground = table[256] ? from_rgb(*table[256]) : scheme.foreground;
    ink.background = table[257] ? from_rgb(*table[257]) : scheme.background;
    ink.cursor = table[258] ? from_rgb(*table[258]) : scheme.cursor;
    // The cursor's text and the selection have no table entry here, so they come from the theme
    // alone.
    ink.cursor_text = scheme.cursor_text;
    ink.selection_background = scheme.selection_background;
    ink.selection_foreground = scheme.selection_foreground;
    return ink;
}

ui::Hsla Ink::named(uint16_t n) const {
    if (n < 16) return ansi[n];
    switch (n) {
        case 256: return foreground;
        case 257: return background;
        case 258: return cursor;
        case 267: return foreground;
        case 268: return dimmed(foreground);
        default: break;
    }
    // The dim numbers map onto the first eight colours: 260 gives ansi[1] at 0.66 of its alpha.
    if (n >= 259 && n <= 266) return dimmed(ansi[n - 259]);
    return foreground;
}

ui::Hsla Ink::indexed(uint8_t index, const vt::ColorTable& table) const {
    if (auto set = table[index]) return from_rgb(*set);
    if (index < 16) return ansi[index];
    if (index <= 231) {
        // Index 110 gives n = 94, so the steps are 2, 3 and 4 and the colour is 135, 175, 215.
        int n = index - 16;
        return from_rgb({cube_level(n / 36), cube_level((n / 6) % 6), cube_level(n % 6)});
    }
    // The 24 greys run from 8 at index 232 to 238 at index 255.
    auto grey = static_cast<uint8_t>(8 + 10 * (index - 232));
    return from_rgb({grey, grey, grey});
}

ui::Hsla Ink::resolve(vt::Color spec, const vt::ColorTable& table) const {
    switch (spec.kind()) {
        case vt::Color::Kind::Named: return named(static_cast<uint16_t>(spec.named()));
        case vt::Color::Kind::Indexed: return indexed(spec.index(), table);
        case vt::Color::Kind::Rgb: return from_rgb(spec.as_rgb());
    }
    return foreground;
}

ui::Hsla Ink::requested(std::size_t index, const vt::ColorTable& table) const {
    switch (index) {
        case 256: return foreground;
        case 257: return background;
        case 258: return cursor;
        // Capped before the cast, which would otherwise wrap: 300 would turn into 44 instead of
        // 255.
        default: return indexed(static_cast<uint8_t>(std::min<std::size_t>(index, 255)), table);
    }
}

}  // namespace nuvoterminal::term::ink
