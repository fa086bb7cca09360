#include "components/git/myers.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace nuvo_component::git::myers {
namespace {

struct Range {
    std::size_t a0, a1, b0, b1;
};

struct Point {
    std::size_t x, y;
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
    // elements on both sides and which is not empty on either side; none when
    // a limit ran out.
    std::optional<Point> middle(const Range& r);

    bool exhausted() const { return exhausted_; }

private:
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
std::optional<Point> Search::middle(const Range& r) {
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
                    return Point{r.a0 + static_cast<std::size_t>(x1), r.b0 + static_cast<std::size_t>(y1)};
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
                        return Point{r.a0 + static_cast<std::size_t>(x1), r.b0 + static_cast<std::size_t>(y1)};
                    }
                }
            }
        }
        if (out_of_budget(step_work, d)) return std::nullopt;
    }
    // The paths meet by step ceil((n + m) / 2) at the latest; a coarse answer keeps the result valid all the same.
    return std::nullopt;
}

}  // namespace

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
        const auto split = search.middle(r);
        if (!split) {
            coarse = true;
            std::fill(a_changed.begin() + r.a0, a_changed.begin() + r.a1, 1);
            std::fill(b_changed.begin() + r.b0, b_changed.begin() + r.b1, 1);
            continue;
        }
        // The second half goes first onto the stack so the first is finished first.
        todo.push_back({split->x, r.a1, split->y, r.b1});
        todo.push_back({r.a0, split->x, r.b0, split->y});
    }
    return coarse ? Outcome::Coarse : Outcome::Complete;
}

}  // namespace nuvo_component::git::myers
