#pragma once
// Pictures of a terminal theme for the settings window: a miniature terminal
// window in the theme's colours (the face of a theme card), and one prompt
// line, "$ ls", with the cursor as the settings draw it.

#include "src/settings/settings.h"
#include "src/themes/builtin/themes.h"
#include "ui/element/div.h"

namespace ui {
class App;
}

namespace nuvoterminal::themes::preview {

// A miniature twice as wide as high: a sidebar of three bars and a main area
// with a prompt, two lines of output and a prompt with the cursor, drawn in
// the scheme's background, foreground, cursor and palette colours 2, 4 and 5.
// Its accessible name is the scheme's name.
ui::Div miniature(const Scheme& scheme, const ui::App& cx);

// The stroke of a bar or underline cursor at a font size: 2 px up to 14 px,
// growing with the size beyond.
float cursor_stroke(float font_size);

// "$ ls" and a cell in the settings' font, size and line height, on the
// scheme's background; the cell carries the cursor in the settings' style
// when `cursor_shown`.
ui::Div prompt(const settings::Settings& settings, const Scheme& scheme, bool cursor_shown, const ui::App& cx);

}  // namespace nuvoterminal::themes::preview
