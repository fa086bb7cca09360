#pragma once
// Painting a session's grid: the canvas that measures how many cells fit, tells
// its host, and draws each row's backgrounds, text (shaped on the cell grid),
// the cells painted alone (drawn box glyphs, symbols), underlines and
// strikeouts, then the cursor or the input method's composition.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/paint/frame.h"
#include "src/term/paint/look.h"
#include "ui/element/element.h"
#include "ui/text/line_layout.h"

namespace ui {
class App;
class Window;
}  // namespace ui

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

// What a grid shows: the snapshot, and the cursor as the caret draws it now
// (none while the caret is off).
struct Picture {
    frame::Frame frame;
    std::optional<Cursor> cursor;
};

// The session a grid is painted for, as painting sees it.
class Host {
public:
    virtual ~Host() = default;
    // Layout left room for `columns` by `lines` cells: the host fits the
    // session's grid to it. When that changed the grid's size, the host
    // returns a picture at the new size, which is painted instead of the one
    // the grid was made with, so a resize takes one frame, not two.
    virtual std::optional<Picture> fit(std::size_t columns, std::size_t lines, ui::App& app) = 0;
    // Where the grid is drawn, its cell size and the caret's rectangle (none
    // when the cursor is out of view): the pointer and the input method work
    // from them.
    virtual void placed(ui::Point origin, ui::Size cell, std::optional<ui::Bounds> caret, ui::App& app) = 0;
    // While the grid paints: the host hands the window its handler of typed text.
    virtual void take_input(ui::Window& window, ui::App& app) = 0;
};

ui::AnyElement grid(std::shared_ptr<Host> host, Picture picture, std::optional<std::string> composition, Look look);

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
