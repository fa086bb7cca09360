#pragma once
// Painting a session's grid: the canvas that measures how many cells fit, tells
// the view, and draws each row's backgrounds, text (shaped on the cell grid),
// the cells painted alone (drawn box glyphs, symbols), underlines and
// strikeouts, then the cursor or the input method's composition.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/paint/frame.h"
#include "src/term/paint/look.h"
#include "ui/app/entity.h"
#include "ui/element/element.h"
#include "ui/text/line_layout.h"

namespace ui {
class Window;
}

namespace nuvoterminal::term::view {
class TerminalView;
}

namespace nuvoterminal::term::paint {

// The cursor as the render prepared it from the frame.
struct Cursor {
    std::optional<std::string> text;
    frame::Style style;
    uint32_t row = 0;
    uint32_t column = 0;
    bool wide = false;
    vt::CursorShape shape = vt::CursorShape::Block;  // Hidden draws nothing
};

ui::AnyElement grid(ui::Entity<view::TerminalView> view, frame::Frame frame, std::optional<Cursor> cursor,
                    std::optional<std::string> composition, Look look);

// Text runs for one piece of text: the look's font at the style's weight and
// slant, private-use symbols the font lacks from the symbols font.
std::vector<ui::TextRun> runs(std::string_view text, const frame::Style& style, ui::Hsla colour, const Look& look,
                              ui::Window& window);
// Shapes and paints one line of text with its top-left at (x, y).
void draw(std::string_view text, std::span<const ui::TextRun> runs, bool force_cell, ui::Window& window, float x,
          float y, float cell_width, float font_size, float baseline);
void text(std::string_view text, ui::Hsla colour, const frame::Style& style, const Look& look, ui::Window& window,
          float x, float y);
// One cell's own text: drawn geometry for box, block and powerline glyphs.
void paint_alone(std::string_view text, ui::Hsla colour, const frame::Style& style, const Look& look,
                 ui::Window& window, float x, float y);
void decorate(const frame::Style& style, const Look& look, ui::Window& window, float x, float y, float width);

// Whether the character is drawn as geometry rather than taken from a font.
bool drawn(char32_t c);

}  // namespace nuvoterminal::term::paint
