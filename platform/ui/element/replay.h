#pragma once
// Replaying a part of the last frame: what a window's frame registers goes
// into lists that only grow while it is built, so the part a cached view
// registered is a range of each list, which a later frame that keeps the view
// as it was appends again instead of painting the view anew.

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace ui {

// Appends `last[from, to)` to `next`; a range past the end of `last` is cut to it.
template <class List>
void replay_range(const List& last, List& next, size_t from, size_t to) {
    to = std::min(to, last.size());
    if (from >= to) return;
    next.insert(next.end(), std::next(last.begin(), static_cast<std::ptrdiff_t>(from)),
                std::next(last.begin(), static_cast<std::ptrdiff_t>(to)));
}

}  // namespace ui
