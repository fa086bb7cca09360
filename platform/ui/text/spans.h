#pragma once
// A sweep over spans laid on a text (highlights, styled ranges), for turning
// overlapping spans into runs. Every span start and end is a boundary; for
// each stretch between two neighbouring boundaries the sweep hands over the
// spans that cover it whole. Spans enter and leave a set as the sweep passes
// their ends, so the cost is O(n log n) plus the size of the sets handed over
// (at most two for disjoint syntax tokens under disjoint marks), where asking
// every span at every stretch would be quadratic in the spans of one line.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <queue>
#include <set>
#include <utility>
#include <vector>

namespace ui {

// `bounds(i)` gives span i's [start, end) for i in [0, n). `visit(a, b,
// covering)` runs for each pair of neighbouring boundaries a < b, in order,
// with the indices of the spans that hold all of [a, b) in ascending order
// (empty when none does). Empty and reversed spans only add boundaries.
template <class Bounds, class Visit>
void sweep_spans(size_t n, Bounds bounds, Visit visit) {
    std::vector<size_t> cuts;
    cuts.reserve(n * 2);
    std::vector<size_t> by_start;
    by_start.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const auto [start, end] = bounds(i);
        cuts.push_back(start);
        cuts.push_back(end);
        if (start < end) by_start.push_back(i);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::stable_sort(by_start.begin(), by_start.end(),
                     [&](size_t x, size_t y) { return bounds(x).first < bounds(y).first; });

    std::set<size_t> covering;
    using End = std::pair<size_t, size_t>;  // (end, index)
    std::priority_queue<End, std::vector<End>, std::greater<End>> ends;
    size_t next = 0;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const size_t a = cuts[k];
        while (!ends.empty() && ends.top().first <= a) {
            covering.erase(ends.top().second);
            ends.pop();
        }
        // Starts are boundaries, so each span joins exactly at its start.
        for (; next < by_start.size() && bounds(by_start[next]).first <= a; ++next) {
            covering.insert(by_start[next]);
            ends.push({bounds(by_start[next]).second, by_start[next]});
        }
        visit(a, cuts[k + 1], std::as_const(covering));
    }
}

}  // namespace ui
