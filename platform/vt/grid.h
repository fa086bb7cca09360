#pragma once
// One screen's rows: the visible lines and, for the primary screen, the
// scrollback, kept in a ring so that scrolling moves an index instead of
// copying rows. Line 0 is the top screen line; scrollback lines are negative.

#include <cstdint>
#include <string>
#include <vector>

#include "vt/row.h"

namespace vt {

class Grid {
public:
    Grid(uint32_t columns, uint32_t lines, uint32_t max_history);

    uint32_t columns() const { return columns_; }
    uint32_t lines() const { return lines_; }
    uint32_t history() const { return history_; }
    uint32_t max_history() const { return max_history_; }
    uint32_t display_offset() const { return display_offset_; }

    // `line` in [-history, lines).
    Row& row(int32_t line) { return ring_[index(line)]; }
    const Row& row(int32_t line) const { return ring_[index(line)]; }

    // Scroll the whole screen up by n: the top lines go into the scrollback
    // (the oldest ones drop off once it is full). Returns how many lines were
    // dropped from the top of the scrollback.
    uint32_t scroll_up_into_history(uint32_t n, const Cell& blank);
    // Scroll lines [top, bottom] up or down by n inside the screen.
    void scroll_up(uint32_t top, uint32_t bottom, uint32_t n, const Cell& blank);
    void scroll_down(uint32_t top, uint32_t bottom, uint32_t n, const Cell& blank);

    void clear_history();
    // Change the scrollback bound; returns how many old lines were dropped.
    uint32_t set_max_history(uint32_t max_history);
    void set_display_offset(uint32_t offset) { display_offset_ = offset < history_ ? offset : history_; }

    // Every row, oldest first, leaving the grid empty; and the way back.
    std::vector<Row> take_rows();
    void put_rows(std::vector<Row> rows, uint32_t columns, uint32_t lines, uint32_t history);

    // Rows touched since the last clear (per screen line); a hint for drawing.
    bool dirty(uint32_t screen_line) const { return screen_line < dirty_.size() && dirty_[screen_line] != 0; }
    void mark_dirty(int32_t line) {
        if (line >= 0 && static_cast<uint32_t>(line) < dirty_.size()) dirty_[static_cast<uint32_t>(line)] = 1;
    }
    void mark_all_dirty() { dirty_.assign(lines_, 1); }
    void clear_dirty() { dirty_.assign(lines_, 0); }

    // Empty when the structure holds; otherwise what is broken.
    std::string check() const;

private:
    std::size_t index(int32_t line) const {
        return (head_ + static_cast<std::size_t>(static_cast<int64_t>(history_) + line)) & mask_;
    }
    // Start loading a row the scrollback will soon hand back for reuse.
    void prefetch_recycled() const;
    // Make room for one more row at the end of the ring.
    void grow();

    std::vector<Row> ring_;  // size is a power of two
    std::size_t mask_ = 0;
    std::size_t head_ = 0;  // ring index of the oldest row
    uint32_t columns_;
    uint32_t lines_;
    uint32_t history_ = 0;
    uint32_t max_history_;
    uint32_t display_offset_ = 0;
    std::vector<uint8_t> dirty_;
};

}  // namespace vt
