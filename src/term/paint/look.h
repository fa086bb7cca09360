#pragma once
// The look a grid is painted with: fonts, cell size, baseline and line thickness
// for the frame's size and scale, and four colours of the frame's ink.

#include "ui/base/color.h"
#include "ui/text/font.h"

namespace nuvoterminal::term::paint {

struct Look {
    ui::Hsla cursor;
    ui::Hsla cursor_text;
    ui::Hsla foreground;
    ui::Hsla background;
    ui::FontId font_id;
    float cell_width = 0;   // points; whole device pixels
    float line_height = 0;  // points; whole device pixels
    ui::Font font;          // the terminal font
    ui::Font symbols;       // the nerd-font symbols
    float font_size = 0;    // points
    float baseline = 0;     // from the cell's top, points
    float descent = 0;      // positive, points
    float thickness = 0;    // underlines, strikeouts, cursor bars and drawn lines, points
};

}  // namespace nuvoterminal::term::paint
