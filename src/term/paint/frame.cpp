#include "src/term/paint/frame.h"

#include "common/utf8.h"
#include "src/settings/settings.h"
#include "vt/term.h"

#include <bit>

namespace nuvoterminal::term::frame {
namespace {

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
    if (cell.has(Inverse)) std::swap(fg, bg);
    if (cell.has(Dim)) fg.a *= 0.66f;
    const bool hidden = cell.has(Hidden);
    if (hidden) {
        fg = bg;
        s.underline = frame::Underline::None;
    } else if (cell.has(DoubleUnderline)) {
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
    s.has_background = !same_bits(bg, r.ink.background);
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
    Resolver r{ink, table};
    return style_with(cell, underline_color, r);
}

void push(Row& row, char32_t ch, const Style& style) {
    const size_t before = row.text.size();
    common::utf8::append(row.text, ch);
    const size_t len = row.text.size() - before;
    if (!row.runs.empty() && row.runs.back().style == style) {
        row.runs.back().bytes += len;
    } else {
        row.runs.push_back(Run{len, style});
    }
}

Frame frame(const vt::Term& term, const ink::Ink& ink, std::span<const Highlight> highlights,
            std::optional<Underlined> underlined) {
    using namespace vt::flags;
    Frame out;
    const uint32_t lines = term.screen_lines();
    const uint32_t columns = term.columns();
    const auto offset = static_cast<int32_t>(term.display_offset());
    out.rows.resize(lines);

    vt::RenderCursor cursor = term.render_cursor();
    if (cursor.point.column.value > 0 && term.cell(cursor.point).has(WideCharSpacer)) {
        cursor.point.column = cursor.point.column - 1;
    }
    out.cursor_shape = cursor.shape;
    const int32_t caret_row = cursor.point.line.value + offset;
    if (caret_row >= 0 && caret_row < static_cast<int32_t>(lines)) {
        out.caret = Caret{static_cast<uint32_t>(caret_row), cursor.point.column.value};
    }
    const bool cursor_shown = cursor.shape != vt::CursorShape::Hidden;

    const std::optional<vt::SelectionRange> selection = term.selection_range();
    Resolver resolver{ink, term.colors()};

    for (uint32_t row_index = 0; row_index < lines; ++row_index) {
        const vt::Line line{static_cast<int32_t>(row_index) - offset};
        Row& row = out.rows[row_index];
        row.text.reserve(columns);
        const std::span<const vt::Cell> cells = term.row(line);
        for (uint32_t col = 0; col < columns && col < cells.size(); ++col) {
            const vt::Cell& cell = cells[col];
            const vt::Point point{line, vt::Column{col}};
            const vt::CellExtra* extra = cell.extra ? term.extra(point) : nullptr;

            Style s = style_with(cell, extra ? extra->underline_color : std::nullopt, resolver);

            const bool wide = cell.has(WideChar);
            const bool spacer = cell.has(WideCharSpacer);
            auto covered = [&](auto&& contains) {
                return contains(point) || (wide && contains(vt::Point{line, vt::Column{col + 1}})) ||
                       (spacer && col > 0 && contains(vt::Point{line, vt::Column{col - 1}}));
            };
            if (selection && covered([&](vt::Point p) { return selection->contains(p); })) {
                s.has_background = true;
                s.background = ink.selection_background;
                if (ink.selection_foreground) s.foreground = *ink.selection_foreground;
            } else {
                for (const Highlight& h : highlights) {
                    if (covered([&](vt::Point p) { return in(h, p); })) {
                        s.background = h.color;
                        s.has_background = true;
                        break;
                    }
                }
            }

            if (underlined && s.underline == Underline::None &&
                covered([&](vt::Point p) { return underlined->first <= p && p <= underlined->last; })) {
                s.underline = Underline::Single;
                s.underline_color = s.foreground;
            }

            const bool hidden = cell.has(Hidden);
            std::optional<std::string> own;
            if (!hidden && ((extra && !extra->zerowidth.empty()) || drawn(cell.ch))) {
                own.emplace();
                common::utf8::append(*own, cell.ch);
                if (extra) {
                    for (char32_t z : extra->zerowidth) common::utf8::append(*own, z);
                }
            }
            const bool blank = spacer || cell.has(LeadingWideCharSpacer) || hidden || own.has_value();
            const char32_t ch = blank ? U' ' : cell.ch;
            push(row, ch, s);

            if (cursor_shown && point.line == cursor.point.line && point.column == cursor.point.column) {
                if (own) {
                    out.cursor_text = *own;
                } else {
                    out.cursor_text.emplace();
                    common::utf8::append(*out.cursor_text, ch);
                }
                out.cursor_style = s;
                out.cursor_row = row_index;
                out.cursor_column = col;
                out.cursor_wide = wide;
            }
            if (own) row.alone.push_back(Alone{col, std::move(*own), s});
        }
    }
    return out;
}

vt::Options emulator_options(const settings::Settings& settings) {
    vt::Options options;
    options.scrollback_lines = settings.scrollback;
    vt::CursorShape shape = vt::CursorShape::Block;
    switch (settings.cursor_style) {
        case settings::CursorStyle::Block: shape = vt::CursorShape::Block; break;
        case settings::CursorStyle::Bar: shape = vt::CursorShape::Beam; break;
        case settings::CursorStyle::Underline: shape = vt::CursorShape::Underline; break;
        case settings::CursorStyle::Hollow: shape = vt::CursorShape::HollowBlock; break;
    }
    options.default_cursor_style = vt::CursorStyle{shape, settings.cursor_blink};
    options.kitty_keyboard = true;
    return options;
}

}  // namespace nuvoterminal::term::frame
