#pragma once
// Patience diff over sequences of ids: elements that occur exactly once on
// both sides anchor the comparison (their longest increasing run, in order on
// both sides), and the stretches between anchors are compared again the same
// way; a stretch without such elements falls back to Myers. It finds edits a
// reader recognises (moved blocks stay whole) rather than the shortest ones.

#include <cstdint>
#include <span>
#include <vector>

#include "components/git/diff/myers.h"

namespace nuvo_component::git::patience {

// The masks as myers::compare sets them. Past the deadline every stretch not
// yet compared is marked changed whole, and the outcome is Coarse.
myers::Outcome compare(std::span<const uint32_t> a, std::span<const uint32_t> b, std::vector<uint8_t>& a_changed,
                       std::vector<uint8_t>& b_changed, const myers::Limits& limits);

}  // namespace nuvo_component::git::patience
