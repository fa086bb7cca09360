#pragma once
// Measuring how wide a text would be in the window's text style.

#include <string_view>

#include "ui/text/font.h"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace nuvo_component::layout::narrow {

// The width in px of `text` on one line in the window's text style at `weight`,
// at the control text size `size_px` (12, 13 or 14) × the theme's text scale.
float text_width(std::string_view text, float size_px, const ui::Window& window, const ui::App& app,
                 ui::FontWeight weight);

}  // namespace nuvo_component::layout::narrow
