#include "vt/grid.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace vt {

namespace {
std::size_t ring_size_for(std::size_t rows) { return std::bit_ceil(std::max<std::size_t>(rows, 2)); }
}  // namespace

Grid::Grid(uint32_t columns, uint32_t lines, uint32_t max_history)
    : columns_(columns), lines_(lines), max_history_(max_history) {
    ring_.resize(ring_size_for(lines));
    mask_ = ring_.size() - 1;
    for (uint32_t i = 0; i < lines; ++i) ring_[i].reset(columns, Cell{});
    mark_all_dirty();
}

void Grid::grow() {
    // Linearise the ring, then double it; new slots hold empty rows that get
    // their cells when they come into use.
    std::rotate(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(head_), ring_.end());
    head_ = 0;
    ring_.resize(ring_.size() * 2);
    mask_ = ring_.size() - 1;
}

uint32_t Grid::scroll_up_into_history(uint32_t n, const Cell& blank) {
    n = std::min(n, lines_ + max_history_);
    uint32_t dropped = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const std::size_t used = static_cast<std::size_t>(history_) + lines_;
        if (history_ < max_history_) {
            if (used == ring_.size()) grow();
            ++history_;
            if (display_offset_ != 0) display_offset_ = std::min(display_offset_ + 1, history_);
        } else {
            // Scrollback full (or none): the oldest row is recycled as the new bottom.
            std::size_t slot = (head_ + used) & mask_;
            if (slot != head_) std::swap(ring_[slot], ring_[head_]);
            head_ = (head_ + 1) & mask_;
            if (max_history_ != 0) ++dropped;
            // The view keeps its content until that content reaches the top of the
            // scrollback and drops off.
            if (display_offset_ != 0) display_offset_ = std::min(display_offset_ + 1, history_);
        }
        Row& bottom = row(static_cast<int32_t>(lines_) - 1);
        if (max_history_ != 0) row(-1).pack(bottom);
        bottom.reset(columns_, blank);
    }
    if (history_ == max_history_ && max_history_ != 0) prefetch_recycled();
    mark_all_dirty();
    return dropped;
}

void Grid::prefetch_recycled() const {
    // With the scrollback full, the next rows to scroll in are the oldest ones,
    // written some ten thousand lines ago and long gone from the cache. Ask for
    // them a few lines early so their cells arrive while this line is written.
    constexpr std::size_t kAhead = 1;
    const Row& r = ring_[(head_ + kAhead) & mask_];
    const char* p = reinterpret_cast<const char*>(r.cells.data());
    const std::size_t bytes = r.cells.size() * sizeof(Cell);
    for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at, 1, 3);
}

void Grid::scroll_up(uint32_t top, uint32_t bottom, uint32_t n, const Cell& blank) {
    if (top > bottom || bottom >= lines_) return;
    const uint32_t height = bottom - top + 1;
    n = std::min(n, height);
    for (uint32_t i = top; i + n <= bottom; ++i)
        std::swap(row(static_cast<int32_t>(i)), row(static_cast<int32_t>(i + n)));
    for (uint32_t i = bottom + 1 - n; i <= bottom; ++i) row(static_cast<int32_t>(i)).reset(columns_, blank);
    for (uint32_t i = top; i <= bottom; ++i) dirty_[i] = 1;
}

void Grid::scroll_down(uint32_t top, uint32_t bottom, uint32_t n, const Cell& blank) {
    if (top > bottom || bottom >= lines_) return;
    const uint32_t height = bottom - top + 1;
    n = std::min(n, height);
    for (uint32_t i = bottom; i >= top + n; --i)
        std::swap(row(static_cast<int32_t>(i)), row(static_cast<int32_t>(i - n)));
    for (uint32_t i = top; i < top + n; ++i) row(static_cast<int32_t>(i)).reset(columns_, blank);
    for (uint32_t i = top; i <= bottom; ++i) dirty_[i] = 1;
}

void Grid::clear_history() {
    for (int32_t l = -static_cast<int32_t>(history_); l < 0; ++l) {
        row(l).cells.clear();
        row(l).cells.shrink_to_fit();
        row(l).reset(0, Cell{});
    }
    head_ = (head_ + history_) & mask_;
    history_ = 0;
    display_offset_ = 0;
}

uint32_t Grid::set_max_history(uint32_t max_history) {
    max_history_ = max_history;
    uint32_t dropped = 0;
    if (history_ > max_history_) {
        dropped = history_ - max_history_;
        for (uint32_t i = 0; i < dropped; ++i) {
            Row& r = ring_[head_];
            r.cells.clear();
            r.cells.shrink_to_fit();
            r.reset(0, Cell{});
            head_ = (head_ + 1) & mask_;
        }
        history_ = max_history_;
        display_offset_ = std::min(display_offset_, history_);
    }
    return dropped;
}

std::vector<Row> Grid::take_rows() {
    std::vector<Row> rows;
    const std::size_t used = static_cast<std::size_t>(history_) + lines_;
    rows.reserve(used);
    for (std::size_t i = 0; i < used; ++i) rows.push_back(std::move(ring_[(head_ + i) & mask_]));
    ring_.clear();
    ring_.resize(2);
    mask_ = 1;
    head_ = 0;
    history_ = 0;
    return rows;
}

void Grid::put_rows(std::vector<Row> rows, uint32_t columns, uint32_t lines, uint32_t history) {
    columns_ = columns;
    lines_ = lines;
    history_ = history;
    ring_ = std::move(rows);
    ring_.resize(ring_size_for(ring_.size()));
    mask_ = ring_.size() - 1;
    head_ = 0;
    for (uint32_t l = 0; l < lines_; ++l) row(static_cast<int32_t>(l)).unpack(columns_);
    display_offset_ = std::min(display_offset_, history_);
    mark_all_dirty();
}

std::string Grid::check() const {
    if (ring_.size() < 2 || (ring_.size() & mask_) != 0 || mask_ + 1 != ring_.size())
        return "ring size is no power of two";
    if (static_cast<std::size_t>(history_) + lines_ > ring_.size()) return "ring holds fewer rows than history + lines";
    if (history_ > max_history_) return "history over its bound";
    if (display_offset_ > history_) return "display offset past the history";
    if (dirty_.size() != lines_) return "dirty bits do not match the lines";
    for (int32_t l = -static_cast<int32_t>(history_); l < static_cast<int32_t>(lines_); ++l) {
        const Row& r = row(l);
        const std::string at = " at line " + std::to_string(l);
        const auto width = static_cast<uint32_t>(r.cells.size());
        // Scrollback rows may keep only their occupied cells.
        if (l >= 0 ? width != columns_ : width > columns_ || width < r.occupied())
            return "row width differs from the columns" + at;
        // A row is stored short only when nothing lies past its occupied
        // end, not even a background kept past its edge: a reflow reads the
        // cells it lacks as default blanks that end the line.
        if (width < columns_ && r.fill() != Color(NamedColor::Background))
            return "background kept past a row stored short" + at;
        for (uint32_t c = r.occupied(); c < width; ++c)
            if (!r.cells[c].is_default())
                return "written cell past the row's occupied end" + at + " column " + std::to_string(c);
        for (uint32_t c = 0; c < width; ++c) {
            const Cell& cell = r.cells[c];
            if (cell.extra > r.extra_count()) return "cell extra out of range" + at;
            if (cell.has(flags::WideChar) && (c + 1 >= width || !r.cells[c + 1].has(flags::WideCharSpacer)))
                return "wide char without its spacer" + at + " column " + std::to_string(c);
            if (cell.has(flags::WideCharSpacer) && (c == 0 || !r.cells[c - 1].has(flags::WideChar)))
                return "spacer without its wide char" + at + " column " + std::to_string(c);
            // A cluster's zero-width characters belong to its first cell; on a
            // spacer they would be drawn again as a cluster of their own.
            if (cell.has(flags::WideCharSpacer | flags::LeadingWideCharSpacer) && r.extra(cell) &&
                !r.extra(cell)->zerowidth.empty())
                return "zero-width characters on a spacer" + at + " column " + std::to_string(c);
            if (cell.has(flags::LeadingWideCharSpacer) && c + 1 != columns_)
                return "leading spacer before the last column" + at;
            if (cell.has(flags::WrapLine) && c + 1 != columns_) return "wrap flag before the last column" + at;
        }
    }
    return {};
}

}  // namespace vt
