#pragma once
// Myers' O(ND) difference algorithm in linear space (the middle-snake
// bisection), over sequences of small integer ids: lines or words interned by
// their caller, so that comparing two elements is comparing two integers.
//
// The result is a pair of change masks: which elements of `a` a shortest edit
// script deletes and which elements of `b` it inserts. Unchanged elements pair
// up in order.
//
// A shortest script costs time that grows with the product of the lengths
// when the sequences have little in common (a file and its lines shuffled).
// A cost limit bounds that as git's diff does: a split whose search needs more
// edits than the limit ends at the point furthest from its ends that either
// search has reached, and the part that point's search covered is solved
// without the limit, since a path of at most that many edits leads through it.
// The script stays valid and is usually close to a shortest one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nuvo_component::git::myers {

using Clock = std::chrono::steady_clock;

struct Limits {
    // Past this instant the comparison stops looking for a shortest script.
    std::optional<Clock::time_point> deadline;
    // At most this many steps (diagonals tried plus elements followed along snakes).
    uint64_t max_work = UINT64_MAX;
    // Past this many edits in one direction of one split's search, the split
    // is taken at the furthest point reached (see above).
    uint64_t max_cost = UINT64_MAX;
};

// The cost limit git's diff sets for sequences of these lengths: about the
// square root of their summed lengths, and no less than 256.
uint64_t cost_limit(std::size_t a_size, std::size_t b_size);

enum class Outcome : uint8_t {
    Complete,  // no limit ran out: for Myers, the masks describe a shortest edit script
    Coarse,    // a limit ran out or cut a search short: the masks describe a valid, possibly longer script
};

// Sets a_changed[i] for every deleted a[i] and b_changed[j] for every inserted
// b[j]; both vectors are resized to their sequence and cleared first.
Outcome compare(std::span<const uint32_t> a, std::span<const uint32_t> b, std::vector<uint8_t>& a_changed,
                std::vector<uint8_t>& b_changed, const Limits& limits = {});

}  // namespace nuvo_component::git::myers
