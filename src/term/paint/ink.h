#pragma once
// The colours a session's grid is painted with: the theme's, overridden by what
// programs set in the emulator's colour table (OSC 4, 10, 11, 12). Rebuilt for
// every frame and every colour query; it keeps no reference to either source.

#include "src/themes/builtin/themes.h"
#include "ui/base/color.h"
#include "vt/color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace nuvoterminal::term::ink {

struct Ink {
    std::optional<ui::Hsla> selection_foreground;
    std::array<ui::Hsla, 16> ansi{};
    ui::Hsla foreground;
    ui::Hsla background;
    ui::Hsla cursor;
    ui::Hsla cursor_text;
    ui::Hsla selection_background;

    static Ink make(const themes::Scheme& scheme, const vt::ColorTable& table);

    // Named colours: 0-15, foreground 256, background 257, cursor 258, dim 259-266,
    // bright foreground 267, dim foreground 268.
    ui::Hsla named(uint16_t number) const;
    ui::Hsla indexed(uint8_t index, const vt::ColorTable& table) const;
    ui::Hsla resolve(vt::Color spec, const vt::ColorTable& table) const;
    // The colour a program's query asks for (OSC 4, 10, 11, 12): 256 the
    // foreground, 257 the background, 258 the cursor, any other index the
    // table's entry, the last one past 255.
    ui::Hsla requested(std::size_t index, const vt::ColorTable& table) const;
};

// An 8-bit RGB triple as an opaque colour.
ui::Hsla from_rgb(vt::Rgb rgb);

}  // namespace nuvoterminal::term::ink
