#pragma once
// One grid row: its cells and the side table of their rare data.

#include <cstdint>
#include <span>
#include <vector>

#include "vt/cell.h"
#include "vt/cell_pool.h"
#include "vt/color.h"

namespace vt {

class Row {
public:
    std::vector<Cell, PoolAllocator<Cell>> cells;

    // Fill the row with `columns` copies of `blank` and forget its side table.
    void reset(uint32_t columns, const Cell& blank);
    // Change the width, keeping the cells that still fit.
    void resize(uint32_t columns, const Cell& blank);

    // A scrollback row keeps only its occupied cells: the cells past its end
    // are default blanks, and most output leaves half a row or more unwritten,
    // so a new session's scrollback needs about half the fresh memory.
    //
    // Stores this row at its occupied width. Its full-width storage goes to
    // `next`, a row about to be reset for the screen, which thus blanks only
    // what this row wrote; `next`'s old storage is taken instead when its
    // size fits.
    void pack(Row& next);
    // Back to `columns` cells, for a row that comes back to the screen.
    void unpack(uint32_t columns) {
        if (cells.size() < columns) cells.resize(columns);
    }

    const CellExtra* extra(const Cell& c) const { return c.extra == 0 ? nullptr : &extras_[c.extra - 1u]; }
    // An id for `e`, shared with the last entry when that one holds the same
    // underline colour, hyperlink and prompt region and no zero-width characters.
    uint16_t intern(const CellExtra& e);
    // Append a zero-width character to cell `col`.
    void push_zerowidth(uint32_t col, char32_t c);
    // The id for the spacer of a wide character whose id is `wide`: its link
    // and underline colour, never its zero-width characters (which would be
    // drawn twice) and its prompt region; 0 when nothing else is left.
    uint16_t spacer_extra(uint16_t wide);
    // Side-table entries in use and kept; the invariant check reads this.
    std::size_t extra_count() const { return extras_.size(); }

    bool wrapped() const { return !cells.empty() && cells.back().has(flags::WrapLine); }
    void set_wrapped(bool on) {
        if (cells.empty()) return;
        if (on) {
            cells.back().flags |= flags::WrapLine;
            touch(static_cast<uint32_t>(cells.size()));
        } else {
            cells.back().flags &= static_cast<uint16_t>(~flags::WrapLine);
        }
    }

    // Cells from `occupied()` on are default blanks, so clearing a row for
    // reuse touches only what was written. Every writer calls `touch` with the
    // end of what it wrote.
    void touch(uint32_t end) {
        if (end > occ_) occ_ = end;
    }
    uint32_t occupied() const { return occ_; }

    // The background of the line past this row's right edge: what a wider
    // row shows after these cells, and what a reflow that widens the row
    // spreads across its new cells. An erasure that runs to the end of the
    // line sets it to its own background (a reset with `blank` is one); a
    // reflow gives the row that ends a line the background the line had.
    // Anything else that writes, erases or shifts into the last cell (text,
    // ECH, EL 1, DCH, ICH) ends the line there, with nothing past (`cover`).
    // Meaningless on a row that wraps.
    Color fill() const { return fill_; }
    void set_fill(Color bg) { fill_ = bg; }
    // Cells up to `end` were written or erased. Once that reaches the last
    // cell, the line shows there what the program put last, and past it
    // nothing: a wider row would otherwise bring back a colour the program
    // covered, which no terminal that never resized shows.
    void cover(uint32_t end) {
        if (end >= cells.size()) fill_ = NamedColor::Background;
    }

private:
    // Drop side-table entries no cell refers to; renumbers the cells.
    void compact();

    std::vector<CellExtra> extras_;
    uint32_t occ_ = 0;
    Color fill_ = NamedColor::Background;
};

}  // namespace vt
