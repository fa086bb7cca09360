/*
 * Turns the emulator's visible grid into rows of text and styled runs, plus the cursor's cell.
 * Both frame and Frames::take read the cursor and selection, gather the selection, matches and
 * hovered link into Overlays, and pass each row to build_row. There a cell's colours go through
 * Resolver and style_with, then through the overlays, and the character joins the last run or
 * starts a new one. Frames::take differs in keeping the previous rows and rebuilding just those
 * whose inputs changed. The cursor's cell is styled last, by the same steps as its row.
 */
#include "src/term/paint/frame.h"

#include "common/utf8.h"
#include "src/settings/settings.h"
#include "vt/term.h"

#include <bit>
#include <cstring>

namespace nuvoterminal::term::frame {
namespace {

// Comparing bits makes a NaN equal to itself, which == on floats would not, so an odd colour
// cannot split every run or defeat the row cache. The price is that 0.0 and -0.0 count as
// different.
bool same_bits(const ui::Hsla& a, const ui::Hsla& b) {
    return std::bit_cast<uint32_t>(a.h) == std::bit_cast<uint32_t>(b.h) &&
           std::bit_cast<uint32_t>(a.s) == std::bit_cast<uint32_t>(b.s) &&
           std::bit_cast<uint32_t>(a.l) == std::bit_cast<uint32_t>(b.l) &&
           std::bit_cast<uint32_t>(a.a) == std::bit_cast<uint32_t>(b.a);
}

// Box drawing, blocks, shades and powerline symbols are drawn, not taken from a font.
bool drawn(char32_t c) { return (c >= 0x2500 && c <= 0x259F) || (c >= 0xE0B0 && c <= 0xE0B7); }

bool in(const Highlight& h, vt::Point p) { return h.start <= p && p <= h.end; }

// Runs of cells usually share colours, so the last conversion of each is kept.
struct Resolver {
    const ink::Ink& ink;
    const vt::ColorTable& table;
    // UINT32_MAX stands for nothing converted yet, so it must not be the bits of a real colour:
    // that colour would get the default-made Hsla. The cache is not keyed by ink or table, so a
    // Resolver serves one pair of them only.
    uint32_t fg_bits = UINT32_MAX, bg_bits = UINT32_MAX;
    ui::Hsla fg, bg;

    ui::Hsla foreground(vt::Color c) {
        if (c.bits() != fg_bits) fg = ink.resolve(c, table), fg_bits = c.bits();
        return fg;
    }
    ui::Hsla background(vt::Color c) {
        if (c.bits() != bg_bits) bg = ink.resolve(c, table), bg_bits = c.bits();
        return bg;
    }
};

Style style_with(const vt::Cell& cell, std::optional<vt::Color> underline_color, Resolver& r) {
    using namespace vt::flags;
    Style s;
    ui::Hsla fg = r.foreground(cell.fg);
    ui::Hsla bg = r.background(cell.bg);
    // The order matters. Inverse swaps first, so Dim fades whatever is now the text colour and
    // leaves the background alone. Hidden comes after both and overrides them by giving the text
    // its background's colour.
    if (cell.has(Inverse)) std::swap(fg, bg);
    if (cell.has(Dim)) fg.a *= 0.66f;
    const bool hidden = cell.has(Hidden);
    if (hidden) {
        fg = bg;
        s.underline = frame::Underline::None;
    } else if (cell.has(DoubleUnderline)) {
        // A cell with several underline flags gets the first match in this chain, so double wins
        // over curly and a single underline comes last.
        s.underline = frame::Underline::Double;
    } else if (cell.has(Undercurl)) {
        s.underline = frame::Underline::Curly;
    } else if (cell.has(DottedUnderline)) {
        s.underline = frame::Underline::Dotted;
    } else if (cell.has(DashedUnderline)) {
        s.underline = frame::Underline::Dashed;
    } else if (cell.has(vt::flags::Underline)) {
        s.underline = frame::Underline::Single;
    }
    s.foreground = fg;
    s.background = bg;
    // Tested after the swap, so an inverse cell in default colours does get its background
    // painted.
    s.has_background = !same_bits(bg, r.ink.background);
    // Without a colour of its own the underline follows the text as finally shown, swapped, dimmed
    // or hidden.
    s.underline_color = underline_color ? r.ink.resolve(*underline_color, r.table) : fg;
    s.bold = cell.has(Bold);
    s.italic = cell.has(Italic);
    s.strikeout = cell.has(Strikeout) && !hidden;
    return s;
}

}  // namespace

bool operator==(const Style& a, const Style& b) {
    if (a.has_background != b.has_background) return false;
    if (a.has_background && !same_bits(a.background, b.background)) return false;
    return same_bits(a.foreground, b.foreground) && same_bits(a.underline_color, b.underline_color) &&
           a.bold == b.bold && a.italic == b.italic && a.strikeout == b.strikeout && a.underline == b.underline;
}

Style style(const vt::Cell& cell, std::optional<vt::Color> underline_color, const ink::Ink& ink,
            const vt::ColorTable& table) {
    // The Resolver lives for this one call, so nothing is reused between cells; whole rows go
    // through build_row, which shares one.
    Resolver r{ink, table};
    return style_with(cell, underline_color, r);
}

void push(Row& row, char32_t ch, const Style& style) {
    const size_t before = row.text.size();
    common::utf8::append(row.text, ch);
    // Runs count UTF-8 bytes and cells apart: U+00E9 adds 2 bytes and 1 cell.
    const size_t len = row.text.size() - before;
    if (!row.runs.empty() && row.runs.back().style == style) {
        row.runs.back().bytes += len;
        row.runs.back().cells += 1;
    } else {
        row.runs.push_back(Run{len, style, 1});
    }
}

namespace {

// The flags that style_with reads. build_row compares just these to decide whether the previous
// style still holds, so a flag newly read there must be added here, or cells would take over a
// neighbour's look. The wide character flags are left out because they change the text and not the
// style.
constexpr uint16_t kStyleFlags = vt::flags::Inverse | vt::flags::Bold | vt::flags::Italic | vt::flags::Dim |
                                 vt::flags::Hidden | vt::flags::Strikeout | vt::flags::AllUnderlines;

// Kept rows hold finished colours, so a colour that goes into them has to be compared here, or
// Frames::take would go on showing the old one.
bool same_ink(const ink::Ink& a, const ink::Ink& b) {
    if (a.selection_foreground.has_value() != b.selection_foreground.has_value()) return false;
    if (a.selection_foreground && !same_bits(*a.selection_foreground, *b.selection_foreground)) return false;
    for (size_t i = 0; i < a.ansi.size(); ++i) {
        if (!same_bits(a.ansi[i], b.ansi[i])) return false;
    }
    return same_bits(a.foreground, b.foreground) && same_bits(a.background, b.background) &&
           same_bits(a.cursor, b.cursor) && same_bits(a.cursor_text, b.cursor_text) &&
           same_bits(a.selection_background, b.selection_background);
}

// A changed table can alter what a cell's colour resolves to while the cell's bytes stay the same,
// so comparing cells would not notice it.
bool same_table(const vt::ColorTable& a, const vt::ColorTable& b) {
    for (size_t i = 0; i < vt::kColorTableSize; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// What the frame draws over the cells' own look, for the length of one frame.
struct Overlays {
    const ink::Ink& ink;
    const std::optional<vt::SelectionRange>& selection;
    std::span<const Highlight> highlights;
    const std::optional<Underlined>& underlined;

    // Whether any of them reaches into `line`.
    bool cross(vt::Line line) const {
        auto spans = [&](vt::Point a, vt::Point b) { return a.line <= line && line <= b.line; };
        if (selection && spans(selection->start, selection->end)) return true;
        if (underlined && spans(underlined->first, underlined->last)) return true;
        for (const Highlight& h : highlights) {
            if (spans(h.start, h.end)) return true;
        }
        return false;
    }

    // The cell's style with the selection or the first match over it, and the hovered link's underline.
    void apply(Style& s, const vt::Cell& cell, vt::Point point) const {
        const bool wide = cell.has(vt::flags::WideChar);
        const bool spacer = cell.has(vt::flags::WideCharSpacer);
        const vt::Line line = point.line;
        const uint32_t col = point.column.value;
        // Both halves of a wide character count as covered when either one is. With the character
        // in column 4 and its spacer in 5, a selection starting at 5 also colours 4, and one
        // ending at 4 also colours 5. The col > 0 test keeps the unsigned column from wrapping.
        auto covered = [&](auto&& contains) {
            return contains(point) || (wide && contains(vt::Point{line, vt::Column{col + 1}})) ||
                   (spacer && col > 0 && contains(vt::Point{line, vt::Column{col - 1}}));
        };
        // The selection hides any match beneath it. A match changes the background and leaves the
        // text colour as it was.
        if (selection && covered([&](vt::Point p) { return selection->contains(p); })) {
            s.has_background = true;
            s.background = ink.selection_background;
            if (ink.selection_foreground) s.foreground = *ink.selection_foreground;
        } else {
            for (const Highlight& h : highlights) {
                if (covered([&](vt::Point p) { return in(h, p); })) {
                    s.background = h.color;
                    s.has_background = true;
                    // Where matches overlap, the first in the list wins.
                    break;
                }
            }
        }
        // This runs after the selection, so the link's underline takes the selected text's colour.
        // A cell already underlined keeps its own kind and colour.
        if (underlined && s.underline == Underline::None &&
            covered([&](vt::Point p) { return underlined->first <= p && p <= underlined->last; })) {
            s.underline = Underline::Single;
            s.underline_color = s.foreground;
        }
    }
};

// A cell's text when it is painted alone: drawn glyphs and characters with
// zero-width marks; none for the rest, which the row's text holds.
std::optional<std::string> own_text(const vt::Cell& cell, const vt::CellExtra* extra) {
    // Hidden is tested first, so a concealed cell does not give its marks or box glyph away by
    // being painted alone.
    if (cell.has(vt::flags::Hidden) || !((extra && !extra->zerowidth.empty()) || drawn(cell.ch))) return std::nullopt;
    std::string own;
    common::utf8::append(own, cell.ch);
    if (extra) {
        for (char32_t z : extra->zerowidth) common::utf8::append(own, z);
    }
    return own;
}

// The character the row's text holds for a cell.
char32_t shown(const vt::Cell& cell, bool own) {
    using namespace vt::flags;
    // Every column puts exactly one character into the text, which keeps characters and columns in
    // step: U+6F22 and its spacer become the character and a space. Hidden cells are blanked as
    // well as recoloured, since a selection or match may change the background afterwards and make
    // the text visible.
    const bool blank = cell.has(WideCharSpacer) || cell.has(LeadingWideCharSpacer) || cell.has(Hidden) || own;
    return blank ? U' ' : cell.ch;
}

// What of the row's side table the frame shows, to tell a row that kept its
// cells but changed its marks or underline colours.
std::u32string extras_of(const vt::Term& term, vt::Line line, std::span<const vt::Cell> cells) {
    std::u32string out;
    for (uint32_t col = 0; col < cells.size(); ++col) {
        if (!cells[col].extra) continue;
        const vt::CellExtra* extra = term.extra(vt::Point{line, vt::Column{col}});
        if (!extra) continue;
        // Each entry is the column, the underline colour or UINT32_MAX for none, the number of
        // marks, then the marks. Column 3 with one U+0301 and no colour gives 3, UINT32_MAX, 1,
        // 0x301. The count keeps marks from being read as the next entry.
        out.push_back(col);
        out.push_back(extra->underline_color ? extra->underline_color->bits() : UINT32_MAX);
        out.push_back(static_cast<char32_t>(extra->zerowidth.size()));
        out.append(extra->zerowidth);
    }
    return out;
}

// The emptiness test keeps memcmp from being handed the null pointer an empty span may hold. Equal
// bytes say nothing about the side table, which is why extras are compared separately.
bool same_cells(std::span<const vt::Cell> a, std::span<const vt::Cell> b) {
    // Cells are trivially copyable without padding: equal bytes are equal cells.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

void build_row(Row& row, const vt::Term& term, vt::Line line, std::span<const vt::Cell> cells, uint32_t columns,
               bool overlaid, const Overlays& overlays, Resolver& resolver) {
    // Frames::take passes in the row it kept, so the old contents must go first; clearing usually
    // lets the buffers be used again.
    row.text.clear();
    row.runs.clear();
    row.alone.clear();
    row.text.reserve(columns);
    // Cells in a row mostly repeat the look of the one before: while the
    // colours and attributes stay the same, so does the style, and the run grows.
    bool repeat = false;
    uint32_t last_fg = 0, last_bg = 0;
    uint16_t last_flags = 0;
    Style s;
    // A scrollback row may stop short of the columns; the rest are default
    // blanks, drawn like any other so a selection or a match covers them.
    static constexpr vt::Cell kBlank{};
    for (uint32_t col = 0; col < columns; ++col) {
        const vt::Cell& cell = col < cells.size() ? cells[col] : kBlank;
        const vt::Point point{line, vt::Column{col}};
        const vt::CellExtra* extra = cell.extra ? term.extra(point) : nullptr;
        const uint16_t look = cell.flags & kStyleFlags;
        // A cell with side-table data or a drawn glyph takes the slow path, since it may need an
        // entry in row.alone. When this is true an earlier cell has already been pushed, so
        // row.runs.back() exists.
        const bool same = repeat && !extra && cell.fg.bits() == last_fg && cell.bg.bits() == last_bg &&
                          look == last_flags && !drawn(cell.ch);
        if (!same) {
            s = style_with(cell, extra ? extra->underline_color : std::nullopt, resolver);
            if (overlaid) overlays.apply(s, cell, point);
        }
        std::optional<std::string> own = same ? std::nullopt : own_text(cell, extra);
        const char32_t ch = shown(cell, own.has_value());
        // The style is known to match the last run, so the run grows directly without the
        // comparison push would make. Both branches must count bytes and cells alike.
        if (same) {
            const size_t before = row.text.size();
            common::utf8::append(row.text, ch);
            row.runs.back().bytes += row.text.size() - before;
            row.runs.back().cells += 1;
        } else {
            push(row, ch, s);
        }
        if (own) row.alone.push_back(Alone{col, std::move(*own), s});
        // Only a plain cell's style stands for the next one's: an overlay or a
        // side-table entry may have changed it.
        repeat = !overlaid && !extra;
        last_fg = cell.fg.bits();
        last_bg = cell.bg.bits();
        last_flags = look;
    }
}

// The cursor as the render sees it: on the first cell of a wide character.
vt::RenderCursor render_cursor(const vt::Term& term) {
    vt::RenderCursor cursor = term.render_cursor();
    // The column is tested first, so stepping back from a spacer cannot go below 0.
    if (cursor.point.column.value > 0 && term.cell(cursor.point).has(vt::flags::WideCharSpacer)) {
        cursor.point.column = cursor.point.column - 1;
    }
    return cursor;
}

// A frame of the grid's size, its rows still empty, with the caret.
Frame begin(const vt::Term& term, const vt::RenderCursor& cursor) {
    Frame out;
    const uint32_t lines = term.screen_lines();
    out.rows.resize(lines);
    out.cursor_shape = cursor.shape;
    const int32_t caret_row = cursor.point.line.value + static_cast<int32_t>(term.display_offset());
    if (caret_row >= 0 && caret_row < static_cast<int32_t>(lines)) {
        out.caret = Caret{static_cast<uint32_t>(caret_row), cursor.point.column.value};
    }
    return out;
}

// The cursor's cell as its row draws it.
void place_cursor(Frame& out, const vt::Term& term, const vt::RenderCursor& cursor, const Overlays& overlays,
                  Resolver& resolver) {
    // begin must have set the caret already: without one the cursor is scrolled out of view. In
    // either case the cursor fields keep their defaults and cursor_text stays empty.
    if (cursor.shape == vt::CursorShape::Hidden || !out.caret) return;
    const vt::Point point = cursor.point;
    const std::span<const vt::Cell> cells = term.row(point.line);
    const uint32_t col = point.column.value;
    // A row may hold fewer cells than the terminal has columns, so the span's size is checked
    // before it is indexed.
    if (col >= term.columns() || col >= cells.size()) return;
    const vt::Cell& cell = cells[col];
    const vt::CellExtra* extra = cell.extra ? term.extra(point) : nullptr;
    Style s = style_with(cell, extra ? extra->underline_color : std::nullopt, resolver);
    // Overlays apply here too, so a cursor on selected text carries the same colours as its row.
    overlays.apply(s, cell, point);
    std::optional<std::string> own = own_text(cell, extra);
    if (own) {
        out.cursor_text = std::move(own);
    } else {
        out.cursor_text.emplace();
        // Passing false is right because own is empty here; a hidden cell or a spacer still gives
        // a space, so the text is not empty.
        common::utf8::append(*out.cursor_text, shown(cell, false));
    }
    out.cursor_style = s;
    out.cursor_row = out.caret->row;
    out.cursor_column = col;
    out.cursor_wide = cell.has(vt::flags::WideChar);
}

vt::Line line_of(const vt::Term& term, uint32_t row_index) {
    // The reverse of the sum in begin: with an offset of 10, row 0 shows line -10, which is in the
    // scrollback. Both operands are made signed first, as unsigned subtraction would wrap.
    return vt::Line{static_cast<int32_t>(row_index) - static_cast<int32_t>(term.display_offset())};
}

}  // namespace

Frame frame(const vt::Term& term, const ink::Ink& ink, std::span<const Highlight> highlights,
            std::optional<Underlined> underlined) {
    const vt::RenderCursor cursor = render_cursor(term);
    Frame out = begin(term, cursor);
    // Overlays keeps a reference to this, so it must stay a named local that lives until
    // place_cursor is done.
    const std::optional<vt::SelectionRange> selection = term.selection_range();
    const Overlays overlays{ink, selection, highlights, underlined};
    Resolver resolver{ink, term.colors()};
    for (uint32_t row_index = 0; row_index < out.rows.size(); ++row_index) {
        const vt::Line line = line_of(term, row_index);
        build_row(out.rows[row_index], term, line, term.row(line), term.columns(), overlays.cross(line), overlays,
                  resolver);
    }
    place_cursor(out, term, cursor, overlays, resolver);
    return out;
}

Frame Frames::take(const vt::Term& term, const ink::Ink& ink, std::span<const Highlight> highlights,
                   std::optional<Underlined> underlined) {
    const vt::RenderCursor cursor = render_cursor(term);
    Frame out = begin(term, cursor);
    const std::optional<vt::SelectionRange> selection = term.selection_range();
    const Overlays overlays{ink, selection, highlights, underlined};
    Resolver resolver{ink, term.colors()};

    // Colours or a width unlike the last frame's leave nothing to keep.
    const uint32_t columns = term.columns();
    // Width matters even when the cells are equal, because build_row pads a short row with blanks
    // up to the columns.
    if (columns != columns_ || !ink_ || !same_ink(*ink_, ink) || !same_table(table_, term.colors())) {
        // Clearing before the resize below leaves each entry newly made, with no cells, and so
        // forces every row to be built again.
        kept_.clear();
        columns_ = columns;
        ink_ = ink;
        table_ = term.colors();
    }
    // When only the height changes, the rows that remain keep their entries; added ones start
    // empty and are built below.
    kept_.resize(out.rows.size());

    for (uint32_t row_index = 0; row_index < out.rows.size(); ++row_index) {
        const vt::Line line = line_of(term, row_index);
        const std::span<const vt::Cell> cells = term.row(line);
        Kept& kept = kept_[row_index];
        const bool overlaid = overlays.cross(line);
        std::u32string extras = extras_of(term, line, cells);
        // A kept row with no cells counts as not built yet, or an empty grid row would match a new
        // entry and come out without its blanks. The kept.overlaid test gives a row one more
        // rebuild after a selection leaves it, which removes the old highlight. The line number
        // needs no comparison, as it affects a row only through overlays and extras.
        const bool keep = !overlaid && !kept.overlaid && !kept.cells.empty() && same_cells(kept.cells, cells) &&
                          kept.extras == extras;
        if (!keep) {
            build_row(kept.row, term, line, cells, columns, overlaid, overlays, resolver);
            // The cells are copied because the span points at the terminal's own row, which may
            // change before the next frame.
            kept.cells.assign(cells.begin(), cells.end());
            kept.extras = std::move(extras);
            kept.overlaid = overlaid;
        }
        // A copy and not a move: the next call may need the kept row again.
        out.rows[row_index] = kept.row;
    }
    place_cursor(out, term, cursor, overlays, resolver);
    return out;
}

vt::Options emulator_options(const settings::Settings& settings) {
    vt::Options options;
    options.scrollback_lines = settings.scrollback;
    // Block also serves for a setting that matches no case below.
    vt::CursorShape shape = vt::CursorShape::Block;
    switch (settings.cursor_style) {
        case settings::CursorStyle::Block: shape = vt::CursorShape::Block; break;
        case settings::CursorStyle::Bar: shape = vt::CursorShape::Beam; break;
        case settings::CursorStyle::Underline: shape = vt::CursorShape::Underline; break;
        case settings::CursorStyle::Hollow: shape = vt::CursorShape::HollowBlock; break;
    }
    options.default_cursor_style = vt::CursorStyle{shape, settings.cursor_blink};
    // Switched on whatever the settings say; only the scrollback and the cursor come from them.
    options.kitty_keyboard = true;
    return options;
}

}  // namespace nuvoterminal::term::frame
