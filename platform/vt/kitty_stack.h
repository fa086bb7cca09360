#pragma once
// The kitty keyboard protocol's flag stack for one screen: CSI > u pushes,
// CSI < u pops, CSI = u changes the top, and the top is the flags in force.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "vt/modes.h"

namespace vt {

class KittyStack {
public:
    // Bounded so a program cannot grow it; a push onto a full stack evicts the
    // oldest entry, as the protocol asks.
    static constexpr std::size_t kMax = 16;

    uint8_t flags() const { return size_ == 0 ? 0 : entries_[size_ - 1]; }
    std::size_t size() const { return size_; }

    void push(uint8_t flags) {
        if (size_ == kMax) {
            std::copy(entries_ + 1, entries_ + kMax, entries_);
            --size_;
        }
        entries_[size_++] = static_cast<uint8_t>(flags & kitty::All);
    }
    // Popping past the bottom leaves an empty stack: no flags.
    void pop(std::size_t n) { size_ = n >= size_ ? 0 : size_ - n; }
    // mode 1 replaces, 2 adds, 3 removes; an empty stack gets an entry.
    void set(uint8_t flags, uint16_t mode) {
        flags &= kitty::All;
        uint8_t value = this->flags();
        switch (mode) {
            case 1: value = flags; break;
            case 2: value |= flags; break;
            case 3: value &= static_cast<uint8_t>(~flags); break;
            default: return;
        }
        if (size_ == 0)
            entries_[size_++] = value;
        else
            entries_[size_ - 1] = value;
    }

private:
    uint8_t entries_[kMax]{};
    std::size_t size_ = 0;
};

}  // namespace vt
