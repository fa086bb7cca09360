#pragma once
// Horizontal tab stops (HTS, TBC, HT, CHT, CBT); every 8 columns by default.

#include <cstdint>
#include <vector>

namespace vt {

class TabStops {
public:
    explicit TabStops(uint32_t columns) { reset(columns); }

    void reset(uint32_t columns) {
        stops_.assign(columns, 0);
        for (uint32_t c = 0; c < columns; c += 8) stops_[c] = 1;
    }
    // New columns get the default stops; existing ones keep theirs.
    void resize(uint32_t columns) {
        const auto old = static_cast<uint32_t>(stops_.size());
        stops_.resize(columns, 0);
        for (uint32_t c = old; c < columns; ++c) stops_[c] = c % 8 == 0 ? 1 : 0;
    }
    void set(uint32_t col) {
        if (col < stops_.size()) stops_[col] = 1;
    }
    void clear(uint32_t col) {
        if (col < stops_.size()) stops_[col] = 0;
    }
    void clear_all() { stops_.assign(stops_.size(), 0); }
    uint32_t columns() const { return static_cast<uint32_t>(stops_.size()); }

    // The n-th stop after `col`, or the last column.
    uint32_t next(uint32_t col, uint32_t n) const {
        const auto last = static_cast<uint32_t>(stops_.size()) - 1;
        for (uint32_t i = 0; i < n && col < last; ++i) {
            do ++col;
            while (col < last && stops_[col] == 0);
        }
        return col;
    }
    // The n-th stop before `col`, or column 0.
    uint32_t previous(uint32_t col, uint32_t n) const {
        for (uint32_t i = 0; i < n && col > 0; ++i) {
            do --col;
            while (col > 0 && stops_[col] == 0);
        }
        return col;
    }

private:
    std::vector<uint8_t> stops_;
};

}  // namespace vt
