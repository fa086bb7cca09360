#pragma once
// What elements receive beyond the platform's input (base/input.h): clicks,
// wheel deltas in pixels, and the dispatch phases of keys/dispatch.h.

#include "ui/base/input.h"
#include "ui/keys/dispatch.h"

namespace ui {

// A press and release on the same element, or a keyboard activation (Enter or
// Space on a focused element): then `keyboard` is set and both positions are
// the element's centre.
struct ClickEvent {
    MouseDownEvent down;
    MouseUpEvent up;
    bool keyboard = false;

    uint32_t click_count() const { return up.click_count; }
    Modifiers modifiers() const { return up.modifiers; }
};

// The wheel's movement in pixels (lines are `line_height` tall). With Shift held
// a purely vertical movement turns horizontal, as a sideways wheel would.
inline Point wheel_pixels(const ScrollWheelEvent& e, float line_height) {
    Point d = e.precise ? e.delta : Point{e.delta.x * line_height, e.delta.y * line_height};
    if (e.modifiers.shift && d.x == 0) d = {d.y, 0};
    return d;
}

}  // namespace ui
