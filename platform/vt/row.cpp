#include "vt/row.h"

#include <algorithm>

namespace vt {

void Row::reset(uint32_t columns, const Cell& blank) {
    if (blank.is_default() && cells.size() == columns) {
        std::fill(cells.begin(), cells.begin() + std::min<std::size_t>(occ_, columns), blank);
        occ_ = 0;
    } else {
        cells.assign(columns, blank);
        occ_ = blank.is_default() ? 0 : columns;
    }
    extras_.clear();
    fill_ = blank.bg;
}

void Row::resize(uint32_t columns, const Cell& blank) {
    cells.resize(columns, blank);
    if (!blank.is_default()) occ_ = columns;
    occ_ = std::min(occ_, columns);
    if (extras_.empty()) return;
    compact();
}

namespace {
// Packed rows are sized in steps of an eighth of the row, so that the sizes a
// scrollback holds, and the pool's lists of freed rows kept by size, stay few.
std::size_t packed_capacity(std::size_t occupied, std::size_t width) {
    const std::size_t step = std::max<std::size_t>(1, width / 8);
    return (occupied + step - 1) / step * step;
}
}  // namespace

void Row::pack(Row& next) {
    const std::size_t width = cells.size();
    const std::size_t room = packed_capacity(occ_, width);
    if (room >= width) return;
    auto spare = std::move(next.cells);
    if (spare.capacity() < occ_ || spare.capacity() > room) {
        spare = decltype(spare)();
        spare.reserve(room);
    }
    spare.assign(cells.begin(), cells.begin() + occ_);
    next.cells = std::move(cells);
    next.occ_ = occ_;
    cells = std::move(spare);
}

uint16_t Row::intern(const CellExtra& e) {
    if (!extras_.empty()) {
        const CellExtra& last = extras_.back();
        if (last.zerowidth.empty() && last.underline_color == e.underline_color && last.hyperlink == e.hyperlink &&
            last.region == e.region && e.zerowidth.empty())
            return static_cast<uint16_t>(extras_.size());
    }
    // Overwritten cells leave unused entries behind; sweep them before the
    // table outgrows what the row's cells can refer to.
    if (extras_.size() >= std::max<std::size_t>(64, cells.size() * 2) || extras_.size() >= 0xFFFE) compact();
    extras_.push_back(e);
    return static_cast<uint16_t>(extras_.size());
}

void Row::push_zerowidth(uint32_t col, char32_t c) {
    if (col >= cells.size()) return;
    touch(col + 1);
    Cell& cell = cells[col];
    // A cluster's zero-width characters are bounded so one cell cannot hold an
    // endless stream of combining marks.
    constexpr std::size_t kMaxZeroWidth = 32;
    if (cell.extra != 0) {
        CellExtra& e = extras_[cell.extra - 1u];
        if (e.zerowidth.size() >= kMaxZeroWidth) return;
        // The entry may be shared with neighbours; give this cell its own copy.
        bool shared = false;
        for (std::size_t i = 0; i < cells.size() && !shared; ++i) shared = i != col && cells[i].extra == cell.extra;
        if (!shared) {
            e.zerowidth.push_back(c);
            return;
        }
        CellExtra copy = e;
        copy.zerowidth.push_back(c);
        uint16_t id = intern(copy);
        cells[col].extra = id;
        return;
    }
    CellExtra e;
    e.zerowidth.push_back(c);
    uint16_t id = intern(e);
    cells[col].extra = id;
}

uint16_t Row::spacer_extra(uint16_t wide) {
    if (wide == 0 || wide > extras_.size()) return 0;
    const CellExtra& e = extras_[wide - 1u];
    if (e.zerowidth.empty()) return wide;
    if (!e.underline_color && !e.hyperlink && e.region.kind == PromptRegion::Kind::None) return 0;
    CellExtra shared{{}, e.underline_color, e.hyperlink, e.region};
    return intern(shared);
}

void Row::compact() {
    std::vector<uint16_t> remap(extras_.size() + 1, 0);
    for (const Cell& c : cells)
        if (c.extra != 0 && c.extra <= extras_.size()) remap[c.extra] = 1;
    std::vector<CellExtra> kept;
    for (std::size_t i = 1; i < remap.size(); ++i) {
        if (remap[i] == 0) continue;
        kept.push_back(std::move(extras_[i - 1]));
        remap[i] = static_cast<uint16_t>(kept.size());
    }
    for (Cell& c : cells) c.extra = c.extra <= extras_.size() ? remap[c.extra] : 0;
    extras_ = std::move(kept);
}

}  // namespace vt
