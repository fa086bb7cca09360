// Cursor movement, erasing, inserting and deleting, scrolling and screen
// switching (xterm ctlseqs: "Functions using CSI").

#include <algorithm>
#include <climits>

#include "vt/term.h"

namespace vt {

// Changes the active grid and cursor in response to control sequences. Most edits follow one path:
// clamp the count to the row or region, repair wide characters cut at the edges, move or fill
// cells with blank_cell(), then drop or shift the selection and mark rows dirty. The margins
// scroll_top_ and scroll_bottom_, zero-based and inclusive, steer cursor moves, line edits and
// scrolling alike. Cursor moves also clear input_needs_wrap, which printing sets after filling the
// last column. Scrolling and screen switches keep last_line_ in step, so that a later combining
// mark finds the right cell or none.
void Term::goto_point(int32_t line, uint32_t col) {
    const Grid& g = grid();
    int32_t top = 0;
    int32_t bottom = static_cast<int32_t>(g.lines()) - 1;
    if (modes_.has(Mode::Origin)) {
        top = static_cast<int32_t>(scroll_top_);
        bottom = static_cast<int32_t>(scroll_bottom_);
        line += top;
    }
    // std::clamp needs top <= bottom; set_scroll_region keeps that by refusing a region whose top
    // is not above its bottom.
    cursor_.line = std::clamp(line, top, bottom);
    cursor_.col = std::min(col, g.columns() - 1);
    // A wrap still pending from the last column would otherwise send the next character to a new
    // line instead of to this position.
    cursor_.input_needs_wrap = false;
}

// Goes through goto_point so that origin mode applies; goto_col needs no such step because the
// margins only bound rows.
void Term::goto_line(int32_t line) { goto_point(line, cursor_.col); }

void Term::goto_col(uint32_t col) {
    cursor_.col = std::min(col, grid().columns() - 1);
    cursor_.input_needs_wrap = false;
}

void Term::move_up(uint32_t n) {
    // The top margin stops only a cursor that starts at or below it. With the margin at row 5,
    // moving up 10 from row 8 ends at 5, but from row 3 it ends at 0.
    const int32_t limit = cursor_.line >= static_cast<int32_t>(scroll_top_) ? static_cast<int32_t>(scroll_top_) : 0;
    // The cap on n keeps the difference within int32_t. Without it, n = 4294967295 from row 3
    // would give -4294967292, which narrows to 4 and moves the cursor down.
    cursor_.line = std::max<int32_t>(
        limit, static_cast<int32_t>(cursor_.line - static_cast<int64_t>(std::min<uint32_t>(n, 1u << 20))));
    cursor_.input_needs_wrap = false;
}

void Term::move_down(uint32_t n) {
    const int32_t last = static_cast<int32_t>(grid().lines()) - 1;
    const int32_t limit =
        cursor_.line <= static_cast<int32_t>(scroll_bottom_) ? static_cast<int32_t>(scroll_bottom_) : last;
    // The minimum is taken in 64 bits, before narrowing, so a huge count ends at the limit without
    // a cap.
    cursor_.line = static_cast<int32_t>(std::min<int64_t>(limit, static_cast<int64_t>(cursor_.line) + n));
    cursor_.input_needs_wrap = false;
}

void Term::move_forward(uint32_t n) {
    cursor_.col =
        static_cast<uint32_t>(std::min<uint64_t>(grid().columns() - 1, static_cast<uint64_t>(cursor_.col) + n));
    cursor_.input_needs_wrap = false;
}

void Term::move_backward(uint32_t n) {
    // The comparison keeps the unsigned subtraction from wrapping round to a huge column.
    cursor_.col = cursor_.col > n ? cursor_.col - n : 0;
    cursor_.input_needs_wrap = false;
}

void Term::erase_cells(Row& row, uint32_t from, uint32_t to, bool keep_protected) {
    if (!keep_protected) {
        erase_run(row, from, to);
        return;
    }
    // Each run of unprotected cells on its own. Both halves of a wide
    // character carry the same protection, so no run cuts a protected one.
    while (from < to) {
        while (from < to && row.cells[from].has(flags::Protected)) ++from;
        // With columns 3 to 5 protected in the range [0, 10), the runs erased are [0, 3) and [6,
        // 10). If the skip above reaches the end, the run is empty and erase_run returns at once.
        uint32_t end = from;
        while (end < to && !row.cells[end].has(flags::Protected)) ++end;
        erase_run(row, from, end);
        from = end;
    }
}

// For erasures that run from a column through the row's end. ED 1, EL 1 and ECH call erase_cells
// directly and so leave the row's fill alone.
void Term::erase_to_end(Row& row, uint32_t from, bool keep_protected) {
    erase_cells(row, from, static_cast<uint32_t>(row.cells.size()), keep_protected);
    // The cells a wider row has past this one hold no protected character:
    // the erasure reaches them whatever the protection.
    row.set_fill(blank_cell().bg);
}

void Term::erase_run(Row& row, uint32_t from, uint32_t to) {
    // [from, to) becomes blank; wide characters cut in half lose both halves.
    if (from >= to) return;
    // The range may start on the second half of a wide character or end on the first half of one.
    // The partner lies just outside the range, where the fill below does not reach it.
    if (row.cells[from].has(flags::WideCharSpacer)) clear_wide_at(row, from);
    if (row.cells[to - 1].has(flags::WideChar)) clear_wide_at(row, to - 1);
    const Cell blank = blank_cell();
    const uint32_t cols = static_cast<uint32_t>(row.cells.size());
    // An erasure that includes the last column ends the soft wrap to the next row; one that stops
    // short of it keeps the flag.
    const uint16_t wrap = to == cols ? 0 : row.cells[cols - 1].flags & flags::WrapLine;
    std::fill(row.cells.begin() + from, row.cells.begin() + to, blank);
    // Cells past the occupied end are taken to be default blanks, as print_wide does. A blank with
    // a background colour is not one, so the occupied part must grow to include it.
    if (!blank.is_default()) row.touch(to);
    row.cover(to);
    if (wrap) row.cells[cols - 1].flags |= wrap;
}

bool Term::erase_keeps_protected(bool selective) const {
    // As xterm: the selective erasures (DECSED, DECSEL) honour protection in
    // either form, the others (ED, EL, ECH) in the ISO form only.
    return protection_ == Protection::Iso || (selective && protection_ == Protection::Dec);
}

void Term::erase_in_display(uint16_t mode, bool keep_protected) {
    Grid& g = grid();
    const int32_t lines = static_cast<int32_t>(g.lines());
    const Cell blank = blank_cell();
    auto erase_line = [&](int32_t l) {
        // Only protection needs the walk over cells; otherwise the whole row is reset at once, to
        // the grid's current width.
        if (keep_protected)
            erase_to_end(g.row(l), 0, true);
        else
            g.row(l).reset(g.columns(), blank);
    };
    auto clear_selection_in = [&](int32_t from, int32_t to) {
        if (!selection_) return;
        for (int32_t l = from; l < to; ++l)
            if (selection_touches(l)) {
                selection_.reset();
                return;
            }
    };
    switch (mode) {
        case 0:  // ED 0: cursor to the end of the screen
            erase_to_end(g.row(cursor_.line), cursor_.col, keep_protected);
            for (int32_t l = cursor_.line + 1; l < lines; ++l) erase_line(l);
            clear_selection_in(cursor_.line, lines);
            for (int32_t l = cursor_.line; l < lines; ++l) g.mark_dirty(l);
            break;
        case 1:  // ED 1: start of the screen to the cursor
            for (int32_t l = 0; l < cursor_.line; ++l) erase_line(l);
            // The cell under the cursor is erased too, hence the + 1, which stays within the row
            // because the cursor column is at most columns - 1.
            erase_cells(g.row(cursor_.line), 0, cursor_.col + 1, keep_protected);
            clear_selection_in(0, cursor_.line + 1);
            for (int32_t l = 0; l <= cursor_.line; ++l) g.mark_dirty(l);
            break;
        case 2:  // ED 2: the whole screen
            for (int32_t l = 0; l < lines; ++l) erase_line(l);
            clear_selection_in(0, lines);
            g.mark_all_dirty();
            break;
        case 3:  // ED 3: the scrollback
            clear_history();
            break;
        default: break;
    }
}

void Term::erase_in_line(uint16_t mode, bool keep_protected) {
    Grid& g = grid();
    Row& row = g.row(cursor_.line);
    switch (mode) {
        case 0: erase_to_end(row, cursor_.col, keep_protected); break;
        case 1: erase_cells(row, 0, cursor_.col + 1, keep_protected); break;
        case 2: erase_to_end(row, 0, keep_protected); break;
        // An unknown mode leaves before the selection is dropped or the row marked dirty.
        default: return;
    }
    if (selection_ && selection_touches(cursor_.line)) selection_.reset();
    g.mark_dirty(cursor_.line);
}

void Term::erase_chars(uint32_t n, bool keep_protected) {
    // ECH
    Grid& g = grid();
    // The sum is made in 64 bits so a huge n cannot wrap. With 80 columns and the cursor at 78, n
    // = 5 gives end = 80.
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(g.columns(), static_cast<uint64_t>(cursor_.col) + n));
    erase_cells(g.row(cursor_.line), cursor_.col, end, keep_protected);
    if (selection_ && selection_touches(cursor_.line)) selection_.reset();
    g.mark_dirty(cursor_.line);
}

void Term::insert_blank(uint32_t n) {
    // ICH
    Grid& g = grid();
    Row& row = g.row(cursor_.line);
    const uint32_t cols = g.columns();
    const uint32_t col = cursor_.col;
    n = std::min(n, cols - col);
    if (row.cells[col].has(flags::WideCharSpacer)) {
        // The blanks split the character from its spacer: both halves go.
        clear_wide_at(row, col);
        // clear_wide_at repairs only the other half, so this cell has to be turned into a plain
        // space here before it moves right.
        row.cells[col].ch = U' ';
        row.cells[col].flags &= static_cast<uint16_t>(~flags::WideCharSpacer);
    }
    // A wide character pushed across the right edge loses both halves.
    if (n < cols - col && row.cells[cols - n - 1].has(flags::WideChar)) {
        clear_wide_at(row, cols - n - 1);
        row.cells[cols - n - 1].ch = U' ';
        row.cells[cols - n - 1].flags &= static_cast<uint16_t>(~flags::WideChar);
    }
    // The wrap flag belongs to the last column, not to the character there. It is taken off before
    // the shift and put back afterwards, on whatever cell ends up last.
    const uint16_t wrap = row.cells[cols - 1].flags & flags::WrapLine;
    row.cells[cols - 1].flags &= static_cast<uint16_t>(~flags::WrapLine);
    // Source and target overlap and the cells go right, so copying must start from the end. With
    // 10 columns, col = 2 and n = 3, cells 2 to 6 go to 5 to 9 and blanks fill 2 to 4.
    std::move_backward(row.cells.begin() + col, row.cells.end() - n, row.cells.end());
    std::fill(row.cells.begin() + col, row.cells.begin() + col + n, blank_cell());
    row.touch(cols);
    if (n > 0) row.cover(cols);
    row.cells[cols - 1].flags |= wrap;
    if (row.cells[cols - 1].has(flags::LeadingWideCharSpacer) && n > 0)
        row.cells[cols - 1].flags &= static_cast<uint16_t>(~flags::LeadingWideCharSpacer);
    cursor_.input_needs_wrap = false;
    g.mark_dirty(cursor_.line);
}

void Term::delete_chars(uint32_t n) {
    // DCH
    Grid& g = grid();
    Row& row = g.row(cursor_.line);
    const uint32_t cols = g.columns();
    const uint32_t col = cursor_.col;
    n = std::min(n, cols - col);
    // Deleting from a spacer leaves the first half in place just before the cursor; it becomes a
    // space.
    if (row.cells[col].has(flags::WideCharSpacer)) clear_wide_at(row, col);
    if (row.cells[col + n - 1].has(flags::WideChar)) clear_wide_at(row, col + n - 1);
    const uint16_t wrap = row.cells[cols - 1].flags & flags::WrapLine;
    // The placeholder of a wide character moved to the next row means nothing
    // once it leaves the last column.
    row.cells[cols - 1].flags &= static_cast<uint16_t>(~(flags::WrapLine | flags::LeadingWideCharSpacer));
    // Cells go left here, so a forward move is right for the overlap. With 10 columns, col = 2 and
    // n = 3, cells 5 to 9 go to 2 to 6 and 7 to 9 become blank.
    std::move(row.cells.begin() + col + n, row.cells.end(), row.cells.begin() + col);
    std::fill(row.cells.end() - n, row.cells.end(), blank_cell());
    if (!blank_cell().is_default()) row.touch(cols);
    if (n > 0) row.cover(cols);
    row.cells[cols - 1].flags |= wrap;
    cursor_.input_needs_wrap = false;
    g.mark_dirty(cursor_.line);
}

void Term::insert_lines(uint32_t n) {
    // IL: only inside the scroll region
    const auto line = static_cast<uint32_t>(cursor_.line);
    if (line < scroll_top_ || line > scroll_bottom_) return;
    grid().scroll_down(line, scroll_bottom_, n, blank_cell());
    // The selection shifts by the lines that really move: with the cursor on row 7 and the bottom
    // margin at 9, at most 3. A positive count is downward.
    rotate_selection(static_cast<int32_t>(std::min(n, scroll_bottom_ - line + 1)), cursor_.line,
                     static_cast<int32_t>(scroll_bottom_));
    cursor_.col = 0;
    cursor_.input_needs_wrap = false;
}

void Term::delete_lines(uint32_t n) {
    // DL
    const auto line = static_cast<uint32_t>(cursor_.line);
    if (line < scroll_top_ || line > scroll_bottom_) return;
    // Deleted lines take the plain region scroll, not scroll_up_into_history, even when the region
    // is the whole screen.
    grid().scroll_up(line, scroll_bottom_, n, blank_cell());
    // The cast comes before the minus sign; negating the unsigned count would wrap instead of
    // giving an upward shift.
    rotate_selection(-static_cast<int32_t>(std::min(n, scroll_bottom_ - line + 1)), cursor_.line,
                     static_cast<int32_t>(scroll_bottom_));
    cursor_.col = 0;
    cursor_.input_needs_wrap = false;
}

void Term::scroll_up(uint32_t n) {
    Grid& g = grid();
    n = std::min(n, scroll_bottom_ - scroll_top_ + 1);
    if (n == 0) return;
    // Only a region covering the whole screen feeds the history; with narrower margins the scroll
    // stays inside them.
    if (scroll_top_ == 0 && scroll_bottom_ + 1 == g.lines()) {
        g.scroll_up_into_history(n, blank_cell());
        if (alt_active_) {
            rotate_selection(-static_cast<int32_t>(n), 0, static_cast<int32_t>(scroll_bottom_));
        } else {
            // Lines scrolled off the top stay in the scrollback; only those that
            // drop off its end are lost.
            rotate_selection(-static_cast<int32_t>(n), INT32_MIN / 2, static_cast<int32_t>(scroll_bottom_));
            clamp_selection_to_history();
        }
        // The last printed character has moved up with its row. Once it leaves the screen the
        // value is negative, and cluster_column then refuses to join a mark to it.
        last_line_ -= static_cast<int32_t>(n);
    } else {
        g.scroll_up(scroll_top_, scroll_bottom_, n, blank_cell());
        rotate_selection(-static_cast<int32_t>(n), static_cast<int32_t>(scroll_top_),
                         static_cast<int32_t>(scroll_bottom_));
    }
}

void Term::scroll_down(uint32_t n) {
    Grid& g = grid();
    n = std::min(n, scroll_bottom_ - scroll_top_ + 1);
    if (n == 0) return;
    g.scroll_down(scroll_top_, scroll_bottom_, n, blank_cell());
    rotate_selection(static_cast<int32_t>(n), static_cast<int32_t>(scroll_top_), static_cast<int32_t>(scroll_bottom_));
}

void Term::set_column_mode(bool on) {
    // DECCOLM, honoured only while mode 40 allows it (xterm). The width stays
    // the window's, but the rest of the switch happens whether or not the
    // width would change: the margins reset, the screen clears, the cursor homes.
    if (!modes_.has(Mode::AllowColumnMode)) return;
    modes_.set(Mode::ColumnMode, on);
    // The margins are reset before goto_point, so even in origin mode the cursor homes to the
    // first row of the screen. The erase passes false and clears protected cells as well.
    scroll_top_ = 0;
    scroll_bottom_ = grid().lines() - 1;
    erase_in_display(2, false);
    goto_point(0, 0);
}

void Term::set_scroll_region(uint32_t top, uint32_t bottom) {
    // DECSTBM, one-based and inclusive; a region of fewer than two lines is refused.
    const uint32_t lines = grid().lines();
    if (top == 0) top = 1;
    if (bottom == 0 || bottom > lines) bottom = lines;
    // A refused region changes neither the margins nor the cursor. With 24 lines, 0 and 0 select
    // rows 0 to 23, 3 and 10 select rows 2 to 9, and 5 and 5 are refused.
    if (top >= bottom) return;
    scroll_top_ = top - 1;
    scroll_bottom_ = bottom - 1;
    goto_point(0, 0);
}

void Term::enter_alt_screen(bool save, bool clear) {
    if (alt_active_) return;
    // Saving comes before alt_active_ is set, and leave_alt_screen restores after clearing it, so
    // both run with the primary screen active.
    if (save) save_cursor();
    // Selected rows are positions on one screen; after the switch they would cover unrelated text.
    selection_.reset();
    alt_active_ = true;
    modes_.set(Mode::AltScreen, true);
    if (clear) {
        const Cell blank = blank_cell();
        for (uint32_t l = 0; l < alt_.lines(); ++l) alt_.row(static_cast<int32_t>(l)).reset(alt_.columns(), blank);
    }
    alt_.mark_all_dirty();
    // No row matches -1, so a combining mark arriving next cannot join a cell of the other screen.
    // Leaving does the same.
    last_line_ = -1;
}

void Term::leave_alt_screen(bool restore, bool clear) {
    if (!alt_active_) return;
    if (clear) {
        // Leaving clears to default cells, whereas entering clears with the current background
        // colour.
        for (uint32_t l = 0; l < alt_.lines(); ++l) alt_.row(static_cast<int32_t>(l)).reset(alt_.columns(), Cell{});
    }
    selection_.reset();
    alt_active_ = false;
    modes_.set(Mode::AltScreen, false);
    if (restore) restore_cursor();
    primary_.mark_all_dirty();
    last_line_ = -1;
}

void Term::clear_history() {
    primary_.clear_history();
    // Only the primary screen has scrollback, so a selection made on the alternate screen has
    // nothing to be clamped to.
    if (!alt_active_) clamp_selection_to_history();
}

void Term::set_cursor_blink(bool on) {
    const CursorStyle before = cursor_style();
    modes_.set(Mode::CursorBlink, on);
    // The shape in force now is stored along with the new blink setting, so toggling the blink
    // does not alter the shape.
    program_cursor_style_ = CursorStyle{before.shape, on};
    cursor_style_changed(before);
}

void Term::set_cursor_style(uint16_t ps) {
    // DECSCUSR
    const CursorStyle before = cursor_style();
    switch (ps) {
        case 0: program_cursor_style_.reset(); break;
        case 1:
        case 2: program_cursor_style_ = CursorStyle{CursorShape::Block, ps == 1}; break;
        case 3:
        case 4: program_cursor_style_ = CursorStyle{CursorShape::Underline, ps == 3}; break;
        case 5:
        case 6: program_cursor_style_ = CursorStyle{CursorShape::Beam, ps == 5}; break;
        default: return;
    }
    // The mode is read back from the resulting style, which also covers ps = 0, where the
    // program's own style has just been dropped.
    modes_.set(Mode::CursorBlink, cursor_style().blinking);
    cursor_style_changed(before);
}

}  // namespace vt
