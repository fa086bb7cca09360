// Resizing: the primary screen re-wraps its logical lines (a row and the
// rows it wraps into) to the new width and carries tracked points (cursor,
// saved cursor, selection ends, top of the view) through; the alternate
// screen is cut or padded.

#include <algorithm>
#include <climits>

#include "vt/term.h"

namespace vt {

namespace {

struct Tracked {
    int64_t row = 0;  // index into the list of all rows, oldest first
    uint32_t col = 0;
    bool valid = false;
    // The point lies between cells (the cursor, which stands where the next
    // character goes): it keeps the blanks before it but not the one under it,
    // so at the end of the text it stays at the end, even at a row's edge.
    bool between = false;
};

// A blank as an erasure leaves it: no character, no attributes, the
// background the erasure had (xterm's BCE).
bool is_erased(const Cell& c) {
    return c.ch == U' ' && (c.flags & ~flags::WrapLine) == 0 && c.extra == 0 && c.fg == Color(NamedColor::Foreground);
}

bool is_default_blank(const Cell& c) { return is_erased(c) && c.bg == Color(NamedColor::Background); }

bool row_blank(const Row& r) {
    // A background kept past its end is something a wider row shows.
    if (r.fill() != Color(NamedColor::Background)) return false;
    return std::all_of(r.cells.begin(), r.cells.end(),
                       [](const Cell& c) { return is_default_blank(c) && !c.has(flags::WrapLine); });
}

struct Piece {
    Cell cell;
    const CellExtra* extra;
};

// Re-wraps `rows` to `columns`, moving every tracked point along.
std::vector<Row> rewrap(std::vector<Row>& rows, uint32_t old_columns, uint32_t columns, std::vector<Tracked*>& points) {
    std::vector<Row> out;
    // Where each point was before; points are rewritten as lines are laid out.
    std::vector<int64_t> source_row;
    for (Tracked* t : points) source_row.push_back(t->valid ? t->row : -1);
    std::vector<Piece> line;
    std::vector<std::pair<Tracked*, std::size_t>> line_points;  // point, offset in `line`
    std::size_t i = 0;
    while (i < rows.size()) {
        line.clear();
        line_points.clear();
        // Gather one logical line.
        std::size_t j = i;
        // The background past the end of its last row (see Row::fill).
        Color tail = NamedColor::Background;
        for (;; ++j) {
            Row& r = rows[j];
            const bool wraps = r.wrapped() && j + 1 < rows.size();
            const std::size_t base = line.size();
            bool tracked = false;
            for (std::size_t k = 0; k < points.size(); ++k)
                if (points[k]->valid && source_row[k] == static_cast<int64_t>(j)) {
                    line_points.emplace_back(points[k], base + points[k]->col);
                    tracked = true;
                }
            for (std::size_t c = 0; c < r.cells.size(); ++c) {
                Cell cell = r.cells[c];
                if (wraps && c + 1 == r.cells.size() && cell.has(flags::LeadingWideCharSpacer)) continue;
                cell.flags &= static_cast<uint16_t>(~(flags::WrapLine | flags::LeadingWideCharSpacer));
                line.push_back(Piece{cell, r.extra(r.cells[c])});
            }
            // A scrollback row kept at its occupied width: the blanks under a
            // tracked point count as they would in the full row.
            if (tracked)
                for (std::size_t c = r.cells.size(); c < old_columns; ++c) line.push_back(Piece{Cell{}, nullptr});
            if (!wraps) {
                tail = r.fill();
                break;
            }
        }
        // Trailing blanks in the line's background past its end are no text,
        // except under a tracked point: they go, and the line's last row takes
        // that background across its new width instead (`fill`), so an erased
        // line stays one row and keeps its colour. Blanks erased in another
        // background (ECH, EL 1, DCH) stay cells where they were. A row stored
        // short (a scrollback row) ends in default blanks and never has a
        // kept background other than the default (Grid::check).
        std::size_t keep = line.size();
        Cell fill;
        fill.bg = tail;
        while (keep > 0 && is_erased(line[keep - 1].cell) && line[keep - 1].cell.bg == fill.bg) --keep;
        for (auto& [t, off] : line_points) keep = std::max(keep, std::min(off + (t->between ? 0 : 1), line.size()));
        line.resize(keep);

        // Lay it out again.
        const std::size_t first_row = out.size();
        out.emplace_back();
        out.back().reset(columns, Cell{});
        uint32_t pos = 0;
        std::vector<std::pair<std::size_t, uint32_t>> where(line.size() + 1);  // offset -> (row, col)
        for (std::size_t k = 0; k < line.size(); ++k) {
            Piece p = line[k];
            const bool wide =
                p.cell.has(flags::WideChar) && k + 1 < line.size() && line[k + 1].cell.has(flags::WideCharSpacer);
            uint32_t width = wide ? 2 : 1;
            if (p.cell.has(flags::WideCharSpacer)) {
                // Spacer without its wide character (cut off): a blank.
                p.cell.flags &= static_cast<uint16_t>(~flags::WideCharSpacer);
                p.cell.ch = U' ';
            }
            if (wide && columns < 2) {
                p.cell.flags &= static_cast<uint16_t>(~flags::WideChar);
                width = 1;
            } else if (!wide) {
                p.cell.flags &= static_cast<uint16_t>(~flags::WideChar);
            }
            if (pos + width > columns) {
                Row& full = out.back();
                if (pos < columns) {
                    Cell lead;
                    lead.flags = flags::LeadingWideCharSpacer;
                    full.cells[pos] = lead;
                    full.touch(pos + 1);
                }
                full.set_wrapped(true);
                out.emplace_back();
                out.back().reset(columns, Cell{});
                pos = 0;
            }
            Row& r = out.back();
            where[k] = {out.size() - 1, pos};
            Cell c = p.cell;
            c.extra = p.extra ? r.intern(*p.extra) : 0;
            r.cells[pos] = c;
            ++pos;
            r.touch(pos);
            if (width == 2) {
                // The spacer shares the character's link and underline colour,
                // never its zero-width characters (a flag's second indicator,
                // a combining mark): those stay with the cluster's first cell.
                Cell s = line[k + 1].cell;
                s.extra = r.spacer_extra(r.cells[pos - 1].extra);
                r.cells[pos] = s;
                where[k + 1] = {out.size() - 1, pos};
                ++pos;
                r.touch(pos);
                ++k;
            } else if (wide) {
                ++k;  // the spacer of a wide character laid out narrow
                where[k] = where[k - 1];
            }
        }
        where[line.size()] = {out.size() - 1, pos};
        if (!fill.is_default()) {
            Row& last = out.back();
            if (pos < columns) {
                std::fill(last.cells.begin() + pos, last.cells.end(), fill);
                last.touch(columns);
            }
            // Kept beside the cells too: with no cell left to show it, or
            // once a write covers those that do, the next reflow to a wider
            // row would lose it for good.
            last.set_fill(fill.bg);
        }
        for (auto& [t, off] : line_points) {
            if (off < line.size()) {
                t->row = static_cast<int64_t>(where[off].first);
                t->col = where[off].second;
            } else {
                // Past the end of the text: the same distance after it.
                const std::size_t extra = off - line.size();
                uint64_t col = where[line.size()].second + extra;
                std::size_t row = where[line.size()].first;
                t->row = static_cast<int64_t>(row);
                t->col = static_cast<uint32_t>(std::min<uint64_t>(col, columns));
            }
        }
        (void)first_row;
        i = j + 1;
    }
    return out;
}

}  // namespace

void Term::resize(TermSize size) {
    const TermSize clamped = clamp_size(size);
    const uint32_t cols = clamped.columns;
    const uint32_t lines = clamped.lines;
    if (cols == primary_.columns() && lines == primary_.lines()) return;
    const uint32_t old_cols = primary_.columns();

    // --- primary screen ---
    {
        const int64_t history = primary_.history();
        Cursor& pc = alt_active_ ? saved_[0].cursor : cursor_;
        Tracked cursor{history + pc.line, pc.col + (pc.input_needs_wrap ? 1u : 0u), true, true};
        Tracked saved{history + saved_[0].cursor.line, saved_[0].cursor.col, !alt_active_};
        Tracked view{history - primary_.display_offset(), 0, primary_.display_offset() != 0};
        Tracked sel_a, sel_b;
        if (selection_ && !alt_active_) {
            sel_a = Tracked{history + selection_->start.point.line.value, selection_->start.point.column.value, true};
            sel_b = Tracked{history + selection_->end.point.line.value, selection_->end.point.column.value, true};
        }
        std::vector<Tracked*> points{&cursor, &saved, &view, &sel_a, &sel_b};
        std::vector<Row> rows = primary_.take_rows();
        // Same width: rows stay as they are and only the screen's window moves.
        std::vector<Row> out = cols == old_cols ? std::move(rows) : rewrap(rows, old_cols, cols, points);

        // Blank rows under the cursor are not worth pushing content into the scrollback.
        while (out.size() > static_cast<std::size_t>(cursor.row) + 1 && row_blank(out.back())) out.pop_back();
        while (out.size() < lines) {
            out.emplace_back();
            out.back().reset(cols, Cell{});
        }
        int64_t new_history = static_cast<int64_t>(out.size()) - lines;
        const int64_t max_history = primary_.max_history();
        if (new_history > max_history) {
            const int64_t drop = new_history - max_history;
            out.erase(out.begin(), out.begin() + drop);
            for (Tracked* t : points) t->row -= drop;
            new_history = max_history;
        }
        primary_.put_rows(std::move(out), cols, lines, static_cast<uint32_t>(new_history));

        const auto screen_line = [&](const Tracked& t) {
            return static_cast<int32_t>(std::clamp<int64_t>(t.row - new_history, 0, lines - 1));
        };
        pc.line = screen_line(cursor);
        // The cursor stays after the same character. Where that is past a row's
        // last column it waits to wrap there, as it would had the text been
        // written at this width, so a shell redrawing its line after the resize
        // starts where it believes the cursor is.
        pc.col = std::min(cursor.col, cols - 1);
        pc.input_needs_wrap = cursor.col >= cols;
        if (saved.valid) {
            saved_[0].cursor.line = screen_line(saved);
            saved_[0].cursor.col = std::min(saved.col, cols - 1);
        }
        primary_.set_display_offset(
            view.valid ? static_cast<uint32_t>(std::clamp<int64_t>(new_history - view.row, 0, new_history)) : 0);
        if (sel_a.valid) {
            if (sel_a.row < 0 && sel_b.row < 0) {
                selection_.reset();
            } else {
                auto place = [&](Anchor& an, const Tracked& t) {
                    if (t.row < 0) an = Anchor{Point{Line{-static_cast<int32_t>(new_history)}, Column{0}}, Side::Left};
                    // An end on a blank row that was dropped under the cursor stays on the last line.
                    else
                        an.point = Point{Line{static_cast<int32_t>(std::min<int64_t>(t.row - new_history, lines - 1))},
                                         Column{std::min(t.col, cols - 1)}};
                };
                place(selection_->start, sel_a);
                place(selection_->end, sel_b);
            }
        }
    }

    // --- alternate screen: cut or padded, never re-wrapped ---
    {
        Cursor& ac = alt_active_ ? cursor_ : saved_[1].cursor;
        std::vector<Row> rows = alt_.take_rows();
        for (Row& r : rows) {
            r.set_wrapped(false);
            r.resize(cols, Cell{});
            if (cols < old_cols) {
                Cell& last = r.cells[cols - 1];
                if (last.has(flags::WideChar)) {
                    last.ch = U' ';
                    last.flags &= static_cast<uint16_t>(~flags::WideChar);
                }
            }
            for (Cell& c : r.cells) c.flags &= static_cast<uint16_t>(~flags::LeadingWideCharSpacer);
        }
        if (lines < rows.size()) {
            const std::size_t excess = rows.size() - lines;
            const std::size_t from_top =
                ac.line >= static_cast<int32_t>(lines) ? std::min<std::size_t>(excess, ac.line - lines + 1) : 0;
            rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(from_top));
            rows.resize(lines);
            ac.line -= static_cast<int32_t>(from_top);
        }
        while (rows.size() < lines) {
            rows.emplace_back();
            rows.back().reset(cols, Cell{});
        }
        alt_.put_rows(std::move(rows), cols, lines, 0);
        ac.line = std::clamp<int32_t>(ac.line, 0, static_cast<int32_t>(lines) - 1);
        ac.col = std::min(ac.col, cols - 1);
        if (alt_active_) {
            ac.input_needs_wrap = false;
            saved_[0].cursor.line = std::clamp<int32_t>(saved_[0].cursor.line, 0, static_cast<int32_t>(lines) - 1);
            saved_[0].cursor.col = std::min(saved_[0].cursor.col, cols - 1);
            if (selection_) selection_.reset();
        }
    }
    saved_[1].cursor.line = std::clamp<int32_t>(saved_[1].cursor.line, 0, static_cast<int32_t>(lines) - 1);
    saved_[1].cursor.col = std::min(saved_[1].cursor.col, cols - 1);

    // Scroll region and tab stops follow the new size.
    scroll_top_ = 0;
    scroll_bottom_ = lines - 1;
    tabs_.resize(cols);
    last_line_ = -1;
}

}  // namespace vt
