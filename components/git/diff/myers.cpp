#include "components/git/diff/myers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

namespace nuvo_component::git::myers {
namespace {

struct Range {
    std::size_t a0, a1, b0, b1;
    // Solved without the cost limit: a path of few edits is known to lead through it.
    bool minimal = false;
};

struct Point {
    std::size_t x, y;
};

// Where a range is split, and which of its two parts are solved without the cost limit.
struct Split {
    Point at;
    bool minimal_before = true;
    bool minimal_after = true;
};

// The search of one comparison: its furthest-reaching arrays are allocated
// once, at the size of the whole problem, and reused by every sub-problem.
class Search {
public:
    Search(std::span<const uint32_t> a, std::span<const uint32_t> b, const Limits& limits)
        : a_(a), b_(b), limits_(limits) {
        const std::size_t max_d = (a.size() + b.size() + 1) / 2;
        center_ = static_cast<std::ptrdiff_t>(max_d) + 2;
        // Left uninitialised: a search sets each diagonal before it reads it,
        // and touches only the few pages around the middle when the texts are close.
        const auto size = 2 * static_cast<std::size_t>(center_) + 1;
        forward_ = std::make_unique_for_overwrite<std::ptrdiff_t[]>(size);
        backward_ = std::make_unique_for_overwrite<std::ptrdiff_t[]>(size);
    }

    // A point on a shortest path through `r`, whose ends hold different
    // elements on both sides and which is not empty on either side; past
    // `max_cost` edits, the furthest point either search reached, which lies
    // strictly inside `r`. None when a limit ran out.
    std::optional<Split> middle(const Range& r, uint64_t max_cost);

    bool exhausted() const { return exhausted_; }

private:
    // The diagonals each search still follows after a step: those that ran
    // off the bottom or the right edge are left out at either end.
    struct Window {
        std::ptrdiff_t forward_start, forward_end, backward_start, backward_end;
    };
    // The point of `r` furthest along either search after step `d`, counted
    // in elements passed from the search's own end; the part between that end
    // and the point takes at most `d` edits.
    std::optional<Split> furthest(const Range& r, const Window& w, std::ptrdiff_t d) const;

    bool out_of_budget(uint64_t step_work, std::ptrdiff_t d) {
        work_ += step_work;
        if (work_ > limits_.max_work) exhausted_ = true;
        // The clock is read every 32 steps: a step costs at most a few microseconds on any input that matters.
        if (!exhausted_ && limits_.deadline && (d & 31) == 0 && Clock::now() >= *limits_.deadline) exhausted_ = true;
        return exhausted_;
    }

    std::span<const uint32_t> a_;
    std::span<const uint32_t> b_;
    Limits limits_;
    std::ptrdiff_t center_ = 0;
    std::unique_ptr<std::ptrdiff_t[]> forward_;   // furthest x on each diagonal from the start
    std::unique_ptr<std::ptrdiff_t[]> backward_;  // furthest x on each diagonal from the end, counted backwards
    uint64_t work_ = 0;
    bool exhausted_ = false;
};

// Both searches advance one edit at a time, the forward one from the start and
// the backward one from the end (in mirrored coordinates, so both read alike),
// until a diagonal holds a forward path that has passed the backward path on
// it. The forward snake's end there lies on a shortest path.
std::optional<Split> Search::middle(const Range& r, uint64_t max_cost) {
    using I = std::ptrdiff_t;
    const I n = static_cast<I>(r.a1 - r.a0);
    const I m = static_cast<I>(r.b1 - r.b0);
    const I max_d = (n + m + 1) / 2;
    const I delta = n - m;
    const bool front = (delta & 1) != 0;
    const uint32_t* a = a_.data() + r.a0;
    const uint32_t* b = b_.data() + r.b0;
    const uint32_t* a_end = a_.data() + r.a1;
    const uint32_t* b_end = b_.data() + r.b1;
    I* v1 = forward_.get() + center_;
    I* v2 = backward_.get() + center_;
    v1[-1] = v1[0] = -1;
    v2[-1] = v2[0] = -1;
    v1[1] = 0;
    v2[1] = 0;
    // Diagonals that ran off the bottom or the right edge are not searched again.
    I k1start = 0, k1end = 0, k2start = 0, k2end = 0;

    for (I d = 0; d <= max_d; ++d) {
        // Only the diagonals this step can read hold values; the rest of the arrays is stale.
        v1[-d - 2] = v1[d + 2] = -1;
        v2[-d - 2] = v2[d + 2] = -1;
        uint64_t step_work = 0;

        for (I k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
            I x1 = (k1 == -d || (k1 != d && v1[k1 - 1] < v1[k1 + 1])) ? v1[k1 + 1] : v1[k1 - 1] + 1;
            I y1 = x1 - k1;
            const I start = x1;
            while (x1 < n && y1 < m && a[x1] == b[y1]) ++x1, ++y1;
            step_work += 1 + static_cast<uint64_t>(x1 - start);
            v1[k1] = x1;
            if (x1 > n) {
                k1end += 2;
            } else if (y1 > m) {
                k1start += 2;
            } else if (front) {
                const I k2 = delta - k1;
                if (k2 >= -d && k2 <= d && v2[k2] != -1 && x1 >= n - v2[k2]) {
                    return Split{{r.a0 + static_cast<std::size_t>(x1), r.b0 + static_cast<std::size_t>(y1)}};
                }
            }
        }

        for (I k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
            I x2 = (k2 == -d || (k2 != d && v2[k2 - 1] < v2[k2 + 1])) ? v2[k2 + 1] : v2[k2 - 1] + 1;
            I y2 = x2 - k2;
            const I start = x2;
            while (x2 < n && y2 < m && a_end[-x2 - 1] == b_end[-y2 - 1]) ++x2, ++y2;
            step_work += 1 + static_cast<uint64_t>(x2 - start);
            v2[k2] = x2;
            if (x2 > n) {
                k2end += 2;
            } else if (y2 > m) {
                k2start += 2;
            } else if (!front) {
                const I k1 = delta - k2;
                if (k1 >= -d && k1 <= d && v1[k1] != -1) {
                    const I x1 = v1[k1];
                    const I y1 = x1 - k1;
                    if (x1 >= n - x2) {
                        return Split{{r.a0 + static_cast<std::size_t>(x1), r.b0 + static_cast<std::size_t>(y1)}};
                    }
                }
            }
        }
        if (out_of_budget(step_work, d)) return std::nullopt;
        if (static_cast<uint64_t>(d) >= max_cost) {
            return furthest(r, {k1start, k1end, k2start, k2end}, d);
        }
    }
    // The paths meet by step ceil((n + m) / 2) at the latest; a coarse answer keeps the result valid all the same.
    return std::nullopt;
}

std::optional<Split> Search::furthest(const Range& r, const Window& w, std::ptrdiff_t d) const {
    using I = std::ptrdiff_t;
    const I n = static_cast<I>(r.a1 - r.a0);
    const I m = static_cast<I>(r.b1 - r.b0);
    const I* v1 = forward_.get() + center_;
    const I* v2 = backward_.get() + center_;
    // Progress (elements passed on both sides together) and the x of the point that makes it.
    I forward_best = -1, forward_x = 0;
    for (I k = -d + w.forward_start; k <= d - w.forward_end; k += 2) {
        const I x = v1[k], y = x - k;
        if (x < 0 || y < 0 || x > n || y > m) continue;
        if (x + y > forward_best) forward_best = x + y, forward_x = x;
    }
    I backward_best = -1, backward_x = 0;
    for (I k = -d + w.backward_start; k <= d - w.backward_end; k += 2) {
        const I x = v2[k], y = x - k;
        if (x < 0 || y < 0 || x > n || y > m) continue;
        if (x + y > backward_best) backward_best = x + y, backward_x = x;
    }
    if (forward_best < 0 && backward_best < 0) return std::nullopt;
    Split split;
    if (forward_best >= backward_best) {
        split.at = {static_cast<std::size_t>(forward_x), static_cast<std::size_t>(forward_best - forward_x)};
        split.minimal_after = false;
    } else {
        split.at = {static_cast<std::size_t>(n - backward_x),
                    static_cast<std::size_t>(m - (backward_best - backward_x))};
        split.minimal_before = false;
    }
    // A point at either end would leave the range to be split whole again.
    const bool at_start = split.at.x == 0 && split.at.y == 0;
    const bool at_end = split.at.x == static_cast<std::size_t>(n) && split.at.y == static_cast<std::size_t>(m);
    if (at_start || at_end) return std::nullopt;
    split.at.x += r.a0;
    split.at.y += r.b0;
    return split;
}

}  // namespace

uint64_t cost_limit(std::size_t a_size, std::size_t b_size) {
    const auto total = static_cast<double>(a_size) + static_cast<double>(b_size) + 3;
    return std::max<uint64_t>(static_cast<uint64_t>(std::sqrt(total)), 256);
}

Outcome compare(std::span<const uint32_t> a, std::span<const uint32_t> b, std::vector<uint8_t>& a_changed,
                std::vector<uint8_t>& b_changed, const Limits& limits) {
    a_changed.assign(a.size(), 0);
    b_changed.assign(b.size(), 0);
    Search search(a, b, limits);
    bool coarse = false;
    std::vector<Range> todo{{0, a.size(), 0, b.size()}};
    while (!todo.empty()) {
        Range r = todo.back();
        todo.pop_back();
        while (r.a0 < r.a1 && r.b0 < r.b1 && a[r.a0] == b[r.b0]) ++r.a0, ++r.b0;
        while (r.a0 < r.a1 && r.b0 < r.b1 && a[r.a1 - 1] == b[r.b1 - 1]) --r.a1, --r.b1;
        if (r.a0 == r.a1 || r.b0 == r.b1 || search.exhausted()) {
            std::fill(a_changed.begin() + r.a0, a_changed.begin() + r.a1, 1);
            std::fill(b_changed.begin() + r.b0, b_changed.begin() + r.b1, 1);
            coarse = coarse || (r.a0 != r.a1 && r.b0 != r.b1);
            continue;
        }
        const auto split = search.middle(r, r.minimal ? UINT64_MAX : limits.max_cost);
        if (!split) {
            coarse = true;
            std::fill(a_changed.begin() + r.a0, a_changed.begin() + r.a1, 1);
            std::fill(b_changed.begin() + r.b0, b_changed.begin() + r.b1, 1);
            continue;
        }
        coarse = coarse || !split->minimal_before || !split->minimal_after;
        // The second half goes first onto the stack so the first is finished first.
        todo.push_back({split->at.x, r.a1, split->at.y, r.b1, split->minimal_after});
        todo.push_back({r.a0, split->at.x, r.b0, split->at.y, split->minimal_before});
    }
    return coarse ? Outcome::Coarse : Outcome::Complete;
}

}  // namespace nuvo_component::git::myers
