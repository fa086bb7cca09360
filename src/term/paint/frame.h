#pragma once
// The snapshot of a session's visible grid, taken under the emulator lock once per
// rendered frame: rows of text cut into runs of equal style, the cells painted on
// their own, and the cursor. Colours are final (selection and find highlights
// applied), so the painter needs nothing else and the lock is released first.

#include "src/term/paint/ink.h"
#include "ui/base/color.h"
#include "vt/cell.h"
#include "vt/options.h"
#include "vt/point.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vt {
class Term;
}
namespace nuvoterminal::settings {
struct Settings;
}

namespace nuvoterminal::term::frame {

// How a cell is underlined (SGR 4 and its sub-parameters, SGR 21).
enum class Underline : uint8_t { None, Single, Double, Curly, Dotted, Dashed };

struct Style {
    bool has_background = false;  // differs from the ink's background: paint a rectangle
    ui::Hsla background;
    ui::Hsla foreground;
    ui::Hsla underline_color;
    bool bold = false;
    bool italic = false;
    bool strikeout = false;
    Underline underline = Underline::None;

    // Colours compare bit for bit; the background only counts when it is painted.
    friend bool operator==(const Style& a, const Style& b);
};

struct Run {
    size_t bytes = 0;
    Style style;
    uint32_t cells = 0;  // one character each
};

struct Alone {
    uint32_t column = 0;
    std::string text;
    Style style;
};

struct Row {
    std::string text;  // one character per cell
    std::vector<Run> runs;
    std::vector<Alone> alone;
};

struct Caret {
    uint32_t row = 0;
    uint32_t column = 0;
    friend bool operator==(const Caret&, const Caret&) = default;
};

struct Frame {
    std::optional<Caret> caret;
    std::vector<Row> rows;
    std::optional<std::string> cursor_text;
    Style cursor_style;
    uint32_t cursor_row = 0;
    uint32_t cursor_column = 0;
    bool cursor_wide = false;
    vt::CursorShape cursor_shape = vt::CursorShape::Block;
};

// A find match in view: inclusive from start to end, in the order of the matches.
struct Highlight {
    vt::Point start;
    vt::Point end;
    ui::Hsla color;
};

// Cells drawn underlined whatever their own style: the link under the pointer,
// inclusive from first to last in reading order.
struct Underlined {
    vt::Point first;
    vt::Point last;
};

// The caller holds the emulator lock for the duration of the call.
Frame frame(const vt::Term& term, const ink::Ink& ink, std::span<const Highlight> highlights,
            std::optional<Underlined> underlined = std::nullopt);

// Frames of one session's grid taken one after another. A key changes a row
// or two of the screen, so a row whose cells, colours and table are those of
// the last frame, and which no selection, find match or hovered link crosses
// now or crossed then, is copied from the last frame instead of being styled
// cell by cell again. The result is always what `frame` returns.
class Frames {
public:
    // The caller holds the emulator lock for the duration of the call.
    Frame take(const vt::Term& term, const ink::Ink& ink, std::span<const Highlight> highlights,
               std::optional<Underlined> underlined = std::nullopt);

private:
    // A row as the last frame saw it and what it made of it.
    struct Kept {
        std::vector<vt::Cell> cells;
        // What of the row's side table shows: zero-width characters and underline colours.
        std::u32string extras;
        // A selection, match or hovered link crossed the row.
        bool overlaid = false;
        Row row;
    };

    std::vector<Kept> kept_;
    uint32_t columns_ = 0;
    std::optional<ink::Ink> ink_;
    vt::ColorTable table_;
};

// The resolved look of one cell.
Style style(const vt::Cell& cell, std::optional<vt::Color> underline_color, const ink::Ink& ink,
            const vt::ColorTable& table);

// Appends one character to a row, growing the last run when the style matches.
void push(Row& row, char32_t ch, const Style& style);

// The emulator options the settings ask for; everything else at the engine's default.
vt::Options emulator_options(const settings::Settings& settings);

}  // namespace nuvoterminal::term::frame
