// Writing characters into the grid: the bulk ASCII path and the general
// path with widths, wide characters, zero-width characters and clusters.

#include <algorithm>

#include "vt/term.h"
#include "vt/width.h"

namespace vt {

Cell Term::blank_cell() const {
    // Erased cells keep only the current background (xterm's BCE).
    Cell c;
    c.bg = cursor_.tmpl.bg;
    return c;
}

void Term::clear_wide_at(Row& row, uint32_t col) {
    const uint32_t cols = static_cast<uint32_t>(row.cells.size());
    Cell& c = row.cells[col];
    if (c.has(flags::WideChar) && col + 1 < cols) {
        Cell& spacer = row.cells[col + 1];
        spacer.ch = U' ';
        spacer.flags &= static_cast<uint16_t>(~flags::WideCharSpacer);
    } else if (c.has(flags::WideCharSpacer) && col > 0) {
        Cell& wide = row.cells[col - 1];
        wide.ch = U' ';
        wide.flags &= static_cast<uint16_t>(~flags::WideChar);
    }
}

void Term::write_cell(Row& row, uint32_t col, char32_t c, uint16_t extra_flags, uint16_t extra_id) {
    Cell& cell = row.cells[col];
    const uint16_t wrap = cell.flags & flags::WrapLine;
    cell = cursor_.tmpl;
    cell.ch = c;
    cell.flags = static_cast<uint16_t>(cursor_.tmpl.flags | extra_flags | wrap);
    cell.extra = extra_id;
    row.touch(col + 1);
    row.cover(col + 1);
}

void Term::wrap_line() {
    Grid& g = grid();
    g.row(cursor_.line).set_wrapped(true);
    if (static_cast<uint32_t>(cursor_.line) == scroll_bottom_)
        scroll_up(1);
    else if (static_cast<uint32_t>(cursor_.line) + 1 < g.lines())
        ++cursor_.line;
    cursor_.col = 0;
    cursor_.input_needs_wrap = false;
}

void Term::print_ascii(const uint8_t* p, std::size_t n) {
    // Charset translation and insert mode need the general path.
    if (cursor_.charsets.active() != Charset::Ascii || modes_.has(Mode::Insert)) {
        for (std::size_t i = 0; i < n; ++i) print(p[i]);
        return;
    }
    after_zwj_ = false;
    last_ri_single_ = false;
    Grid& g = grid();
    const uint32_t cols = g.columns();
    if (selection_ && selection_touches(cursor_.line)) selection_.reset();
    while (n > 0) {
        if (cursor_.input_needs_wrap) {
            if (modes_.has(Mode::AutoWrap)) {
                wrap_line();
                if (selection_ && selection_touches(cursor_.line)) selection_.reset();
            } else {
                // Without autowrap every further character lands in the last column.
                p += n - 1;
                n = 1;
                cursor_.input_needs_wrap = false;
            }
        }
        Row& row = g.row(cursor_.line);
        const uint32_t col = cursor_.col;
        const uint32_t k = static_cast<uint32_t>(std::min<std::size_t>(n, cols - col));
        if (row.cells[col].has(flags::AnyWide)) clear_wide_at(row, col);
        if (row.cells[col + k - 1].has(flags::AnyWide)) clear_wide_at(row, col + k - 1);
        const uint16_t extra = cursor_.has_extra() ? row.intern(cursor_.tmpl_extra) : 0;
        Cell c = cursor_.tmpl;
        c.extra = extra;
        const uint16_t last_wrap = col + k == cols ? row.cells[cols - 1].flags & flags::WrapLine : 0;
        Cell* dst = row.cells.data() + col;
        for (uint32_t i = 0; i < k; ++i) {
            c.ch = p[i];
            dst[i] = c;
        }
        if (last_wrap) row.cells[cols - 1].flags |= last_wrap;
        row.touch(col + k);
        row.cover(col + k);
        g.mark_dirty(cursor_.line);
        last_char_ = p[k - 1];
        repeat_char_ = last_char_;
        repeatable_ = true;
        last_line_ = cursor_.line;
        last_col_ = col + k - 1;
        p += k;
        n -= k;
        if (col + k >= cols) {
            cursor_.col = cols - 1;
            cursor_.input_needs_wrap = true;
        } else {
            cursor_.col = col + k;
        }
    }
}

std::optional<uint32_t> Term::cluster_column() const {
    // The last character printed, while the cursor still stands right after it
    // on its line: a carriage return, a line feed, a cursor move or an erase
    // in between leaves nothing for a mark to join.
    const Grid& g = grid();
    if (last_line_ != cursor_.line || last_line_ < 0 || last_line_ >= static_cast<int32_t>(g.lines())) return {};
    const uint32_t cols = g.columns();
    if (last_col_ >= cols) return {};
    const Cell& cell = g.row(last_line_).cells[last_col_];
    if (cell.ch != last_char_ || cell.has(flags::WideCharSpacer | flags::LeadingWideCharSpacer)) return {};
    const uint32_t after = last_col_ + (cell.has(flags::WideChar) ? 2u : 1u);
    const bool adjacent = cursor_.input_needs_wrap ? after >= cols && cursor_.col == cols - 1 : cursor_.col == after;
    if (!adjacent) return {};
    return last_col_;
}

bool Term::room_to_widen() const {
    const std::optional<uint32_t> at = cluster_column();
    return at && !cursor_.input_needs_wrap && *at + 1 < grid().columns() &&
           !grid().row(last_line_).cells[*at].has(flags::WideChar);
}

void Term::join_cluster(char32_t c) {
    Grid& g = grid();
    const uint32_t cols = g.columns();
    const bool regional = unicode::is_regional_indicator(c) && char_width(c) != 0;
    after_zwj_ = c == unicode::kZwj;
    last_ri_single_ = false;
    if (char_width(c) != 0) {
        repeat_char_ = c;
        repeatable_ = true;
    } else if (unicode::is_invisible_format(c)) {
        repeatable_ = false;
    }
    const std::optional<uint32_t> at = cluster_column();
    if (!at) return;
    const uint32_t col = *at;
    Row& row = g.row(last_line_);
    row.push_zerowidth(col, c);
    g.mark_dirty(last_line_);
    // A flag is two indicators of one cell each: the pair takes two cells as one
    // cluster. With grapheme clustering on, emoji presentation (VS16) makes an
    // emoji two cells wide too.
    const bool widen =
        regional || (c == unicode::kVs16 && modes_.has(Mode::GraphemeCluster) && unicode::is_emoji(row.cells[col].ch));
    if (!widen || row.cells[col].has(flags::WideChar) || cursor_.input_needs_wrap || col + 1 >= cols) return;
    if (row.cells[col + 1].has(flags::AnyWide)) clear_wide_at(row, col + 1);
    row.cells[col].flags |= flags::WideChar;
    Cell spacer = row.cells[col];
    spacer.ch = U' ';
    spacer.flags = static_cast<uint16_t>((spacer.flags & ~(flags::WideChar | flags::WrapLine)) | flags::WideCharSpacer |
                                         (row.cells[col + 1].flags & flags::WrapLine));
    spacer.extra = row.spacer_extra(row.cells[col].extra);
    row.cells[col + 1] = spacer;
    row.touch(col + 2);
    row.cover(col + 2);
    if (col + 2 >= cols) {
        cursor_.col = cols - 1;
        cursor_.input_needs_wrap = true;
    } else {
        cursor_.col = col + 2;
    }
}

void Term::print(char32_t c) {
    if (c < 0x80) c = translate(cursor_.charsets.active(), c);
    const int width = char_width(c);
    Grid& g = grid();
    const uint32_t cols = g.columns();

    // Zero-width characters join the cluster before them. So does the second
    // regional indicator of a flag, and, when the program asked for grapheme
    // clusters (mode 2027), an emoji after a zero-width joiner. Otherwise every
    // character takes its own width, as the system's wcwidth counts it.
    const bool pairs_flag = unicode::is_regional_indicator(c) && last_ri_single_;
    const bool joins_zwj = after_zwj_ && unicode::is_emoji(c) && modes_.has(Mode::GraphemeCluster);
    if (pairs_flag && !room_to_widen()) {
        // The first indicator cannot take its pair in its row (it waits at the
        // edge, or the cursor moved on): this one stands alone, where a
        // program counting one column for it expects it.
    } else if (width == 0 || pairs_flag || joins_zwj) {
        join_cluster(c);
        return;
    }
    after_zwj_ = false;
    last_ri_single_ = unicode::is_regional_indicator(c);
    if (width == 2 && cols >= 2) {
        print_wide(c);
        return;
    }

    if (selection_ && selection_touches(cursor_.line)) selection_.reset();
    if (cursor_.input_needs_wrap && modes_.has(Mode::AutoWrap)) wrap_line();
    cursor_.input_needs_wrap = false;
    Row& row = g.row(cursor_.line);
    if (modes_.has(Mode::Insert)) insert_blank(1);
    clear_wide_at(row, cursor_.col);
    const uint16_t extra = cursor_.has_extra() ? row.intern(cursor_.tmpl_extra) : 0;
    write_cell(row, cursor_.col, c, 0, extra);
    g.mark_dirty(cursor_.line);
    last_char_ = c;
    repeat_char_ = c;
    repeatable_ = true;
    last_line_ = cursor_.line;
    last_col_ = cursor_.col;
    if (cursor_.col + 1 < cols)
        ++cursor_.col;
    else
        cursor_.input_needs_wrap = true;
}

void Term::print_wide(char32_t c) {
    Grid& g = grid();
    const uint32_t cols = g.columns();
    if (selection_ && selection_touches(cursor_.line)) selection_.reset();
    if (cursor_.input_needs_wrap && modes_.has(Mode::AutoWrap)) wrap_line();
    cursor_.input_needs_wrap = false;
    if (cursor_.col + 1 >= cols) {
        if (modes_.has(Mode::AutoWrap)) {
            // No room for both halves: a placeholder here, the character on the next row.
            Row& row = g.row(cursor_.line);
            clear_wide_at(row, cursor_.col);
            Cell lead = blank_cell();
            lead.flags =
                static_cast<uint16_t>(flags::LeadingWideCharSpacer | (row.cells[cursor_.col].flags & flags::WrapLine));
            row.cells[cursor_.col] = lead;
            row.touch(cursor_.col + 1);
            row.cover(cursor_.col + 1);
            wrap_line();
        } else {
            // No room and no wrapping: the character is dropped, as in xterm,
            // rather than written over the one before the last column.
            return;
        }
    }
    Row& row = g.row(cursor_.line);
    if (modes_.has(Mode::Insert)) insert_blank(2);
    const uint32_t col = cursor_.col;
    // Past the row's occupied end the cells are default blanks: nothing to cut
    // and no wrap flag to keep (only the last column carries one).
    const uint32_t occupied = row.occupied();
    if (col < occupied) {
        clear_wide_at(row, col);
        clear_wide_at(row, col + 1);
    }
    const uint16_t extra = cursor_.has_extra() ? row.intern(cursor_.tmpl_extra) : 0;
    Cell* dst = row.cells.data() + col;
    const uint16_t wrap = col + 2 == cols && occupied == cols ? dst[1].flags & flags::WrapLine : 0;
    Cell cell = cursor_.tmpl;
    cell.extra = extra;
    cell.ch = c;
    cell.flags = static_cast<uint16_t>(cursor_.tmpl.flags | flags::WideChar);
    dst[0] = cell;
    cell.ch = U' ';
    cell.flags = static_cast<uint16_t>(cursor_.tmpl.flags | flags::WideCharSpacer | wrap);
    dst[1] = cell;
    row.touch(col + 2);
    row.cover(col + 2);
    g.mark_dirty(cursor_.line);
    last_char_ = c;
    repeat_char_ = c;
    repeatable_ = true;
    last_line_ = cursor_.line;
    last_col_ = col;
    if (col + 2 >= cols) {
        cursor_.col = cols - 1;
        cursor_.input_needs_wrap = true;
    } else {
        cursor_.col = col + 2;
    }
}

void Term::repeat_last(uint32_t n) {
    if (repeat_char_ == 0 || char_width(repeat_char_) == 0) return;
    // Bounded by the screen: more repeats than cells change nothing further
    // that the screen's worth would not.
    const uint64_t cap = static_cast<uint64_t>(grid().columns()) * grid().lines();
    n = static_cast<uint32_t>(std::min<uint64_t>(n, cap));
    const char32_t c = repeat_char_;
    for (uint32_t i = 0; i < n; ++i) print(c);
}

}  // namespace vt
