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

// How far a wheel event moves a scroll offset (element/scroll.h: 0 at the start
// of the content, negative further on), in pixels: a notch moves
// kLinesPerNotch lines of `line_height` each, a precise delta its own pixels.
// A wheel turned towards the user goes on towards the end, one turned away
// goes back towards the start, as the terminal's scrollback does; a sideways
// turn to the right goes towards the end on the horizontal axis. With Shift
// held a purely vertical turn moves sideways, towards the user going right.
inline Point wheel_offset_change(const ScrollWheelEvent& e, float line_height) {
    const float notch = line_height * kLinesPerNotch;
    const Point d = e.precise ? e.delta : Point{e.delta.x * notch, e.delta.y * notch};
    if (e.modifiers.shift && d.x == 0) return {d.y, 0};
    return {-d.x, d.y};
}

}  // namespace ui
