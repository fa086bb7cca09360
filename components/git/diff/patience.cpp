/*
 * Ranges still to be compared wait on an explicit stack, so nested splits use no recursion. A
 * range taken off it loses its equal ends, then is marked changed, split around its anchors or
 * handed to Myers. Both masks start at zero and only changed elements are set, so trimmed ends and
 * anchors count as unchanged simply by being left alone.
 */
#include "components/git/diff/patience.h"

#include <algorithm>
#include <unordered_map>

namespace nuvo_component::git::patience {
namespace {

// Half-open index ranges into the whole sequences, not into a parent range.
struct Range {
    std::size_t a0, a1, b0, b1;
};

struct Anchor {
    std::size_t a, b;
};

// Elements unique on both sides of the range, in the order of `a`, reduced to
// their longest run that is increasing in `b` too (patience sorting).
std::vector<Anchor> anchors(std::span<const uint32_t> a, std::span<const uint32_t> b, const Range& r) {
    // The positions are those of the last occurrence, so they identify an element only when its
    // count is 1.
    struct Seen {
        uint32_t in_a = 0, in_b = 0;
        std::size_t at_a = 0, at_b = 0;
    };
    std::unordered_map<uint32_t, Seen> seen;
    seen.reserve((r.a1 - r.a0) + (r.b1 - r.b0));
    for (std::size_t i = r.a0; i < r.a1; ++i) {
        auto& s = seen[a[i]];
        ++s.in_a;
        s.at_a = i;
    }
    for (std::size_t j = r.b0; j < r.b1; ++j) {
        auto it = seen.find(b[j]);
        // An element missing from `a` can't be an anchor, so it gets no entry.
        if (it == seen.end()) continue;
        ++it->second.in_b;
        it->second.at_b = j;
    }
    std::vector<Anchor> unique;
    // Walking `a` in order leaves the candidates sorted by `a`; only their order in `b` remains to
    // be settled.
    for (std::size_t i = r.a0; i < r.a1; ++i) {
        const auto& s = seen[a[i]];
        if (s.in_a == 1 && s.in_b == 1) unique.push_back({i, s.at_b});
    }
    if (unique.empty()) return unique;

    // tails[l]: index into `unique` of the smallest b that ends an increasing run of length l + 1.
    std::vector<std::size_t> tails;
    std::vector<std::ptrdiff_t> before(unique.size(), -1);
    for (std::size_t i = 0; i < unique.size(); ++i) {
        // Binary search works because the `b` positions behind `tails` strictly increase. For `b`
        // positions 4, 1, 3, `tails` goes [0], [1], [1, 2], and before[2] = 1 gives the run 1, 3.
        const auto pos = std::lower_bound(tails.begin(), tails.end(), unique[i].b,
                                          [&](std::size_t t, std::size_t b) { return unique[t].b < b; });
        if (pos != tails.begin()) before[i] = static_cast<std::ptrdiff_t>(*(pos - 1));
        if (pos == tails.end()) {
            tails.push_back(i);
        } else {
            *pos = i;
        }
    }
    std::vector<Anchor> run;
    // `tails` itself need not be a run, as later candidates overwrite its entries; the links in
    // `before` give the real one, backwards, until -1.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(tails.back()); i >= 0;
         i = before[static_cast<std::size_t>(i)]) {
        run.push_back(unique[static_cast<std::size_t>(i)]);
    }
    std::reverse(run.begin(), run.end());
    return run;
}

void mark(std::vector<uint8_t>& changed, std::size_t from, std::size_t to) {
    std::fill(changed.begin() + static_cast<std::ptrdiff_t>(from), changed.begin() + static_cast<std::ptrdiff_t>(to),
              1);
}

}  // namespace

myers::Outcome compare(std::span<const uint32_t> a, std::span<const uint32_t> b, std::vector<uint8_t>& a_changed,
                       std::vector<uint8_t>& b_changed, const myers::Limits& limits) {
    a_changed.assign(a.size(), 0);
    b_changed.assign(b.size(), 0);
    bool coarse = false;
    std::vector<uint8_t> sub_a, sub_b;
    std::vector<Range> todo{{0, a.size(), 0, b.size()}};
    while (!todo.empty()) {
        Range r = todo.back();
        todo.pop_back();
        while (r.a0 < r.a1 && r.b0 < r.b1 && a[r.a0] == b[r.b0]) ++r.a0, ++r.b0;
        while (r.a0 < r.a1 && r.b0 < r.b1 && a[r.a1 - 1] == b[r.b1 - 1]) --r.a1, --r.b1;
        if (r.a0 == r.a1 || r.b0 == r.b1) {
            mark(a_changed, r.a0, r.a1);
            mark(b_changed, r.b0, r.b1);
            continue;
        }
        // Later ranges still pass through the trimming above, so their equal ends stay unchanged
        // even past the deadline.
        if (limits.deadline && myers::Clock::now() >= *limits.deadline) {
            coarse = true;
            mark(a_changed, r.a0, r.a1);
            mark(b_changed, r.b0, r.b1);
            continue;
        }
        const auto run = anchors(a, b, r);
        if (run.empty()) {
            // The masks come back sized and indexed for the stretch, hence the offsets in the
            // copies below. Work and cost limits start afresh with each call; the deadline is
            // shared.
            const auto outcome =
                myers::compare(a.subspan(r.a0, r.a1 - r.a0), b.subspan(r.b0, r.b1 - r.b0), sub_a, sub_b, limits);
            coarse = coarse || outcome == myers::Outcome::Coarse;
            std::copy(sub_a.begin(), sub_a.end(), a_changed.begin() + static_cast<std::ptrdiff_t>(r.a0));
            std::copy(sub_b.begin(), sub_b.end(), b_changed.begin() + static_cast<std::ptrdiff_t>(r.b0));
            continue;
        }
        // The stretches between anchors, pushed last-first so they are taken in order.
        std::size_t a_end = r.a1, b_end = r.b1;
        for (auto it = run.rbegin(); it != run.rend(); ++it) {
            // Starting one past the anchor keeps it out of both neighbours, so every split shrinks
            // the problem. Anchors (1,2) and (3,4) in a 0..5, b 0..6 leave a 4..5 with b 5..6, a
            // 2..3 with b 3..4, and a 0..1 with b 0..2.
            todo.push_back({it->a + 1, a_end, it->b + 1, b_end});
            a_end = it->a;
            b_end = it->b;
        }
        todo.push_back({r.a0, a_end, r.b0, b_end});
    }
    // Complete means here that no limit cut in, not that the script is a shortest one.
    return coarse ? myers::Outcome::Coarse : myers::Outcome::Complete;
}

}  // namespace nuvo_component::git::patience
