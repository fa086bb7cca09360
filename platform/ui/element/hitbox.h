#pragma once
// A hitbox: a region of the last painted frame that takes the pointer. Elements
// register them in prepaint; input is hit-tested against them.

#include <cstdint>

#include "ui/base/geometry.h"

namespace ui {

// Unique within a window for as long as it lives: a hitbox registered again
// as a frame replays what an earlier one registered keeps its id.
struct HitboxId {
    uint64_t value = UINT64_MAX;
    bool valid() const { return value != UINT64_MAX; }
    friend bool operator==(HitboxId, HitboxId) = default;
};

enum class HitboxBehavior : uint8_t {
    Normal,
    // Nothing painted earlier (below) is hovered where this hitbox is.
    BlockMouse,
};

struct Hitbox {
    HitboxId id;
    Bounds bounds;  // clipped by the content mask in force
    HitboxBehavior behavior = HitboxBehavior::Normal;
};

}  // namespace ui
