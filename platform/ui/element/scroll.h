#pragma once
// Scroll state shared between a scrolling element and its owner: the offset (how
// far the content has moved; negative or zero on each axis), the element's bounds
// and the largest offset its content allows, both as of the last prepaint,
// where the pointer holds the thumb while it drags it, and the part of a row
// the wheel has yet to move.

#include <algorithm>
#include <memory>
#include <optional>

#include "ui/base/geometry.h"

namespace ui {

class ScrollHandle {
public:
    ScrollHandle() : state_(std::make_shared<State>()) {}

    Point offset() const { return state_->offset; }
    // Clamped to the content: 0 at the start, -max at the end.
    void set_offset(Point p) {
        state_->offset = {std::clamp(p.x, -state_->max.width, 0.0f), std::clamp(p.y, -state_->max.height, 0.0f)};
    }
    Bounds bounds() const { return state_->bounds; }
    Size max_offset() const { return state_->max; }
    // Called by the scrolling element once its layout is known.
    void update(Bounds bounds, Size max) {
        state_->bounds = bounds;
        state_->max = {std::max(0.0f, max.width), std::max(0.0f, max.height)};
        set_offset(state_->offset);
    }
    // Scrolls along one axis so that `element` (where it lies now, scrolled
    // as it is) comes into the bounds: past the start it comes to the start,
    // past the end to the end, but never so far that its start leaves the
    // bounds (an element longer than the bounds shows its start). False when
    // it lies in view already.
    bool bring_into_view(Bounds element, bool horizontal) {
        const Bounds view = state_->bounds;
        const float v = horizontal ? view.origin.x : view.origin.y;
        const float length = horizontal ? view.size.width : view.size.height;
        const float e = horizontal ? element.origin.x : element.origin.y;
        const float e_length = horizontal ? element.size.width : element.size.height;
        float delta = 0;
        if (e < v) {
            delta = v - e;
        } else if (e + e_length <= v + length) {
            return false;
        } else {
            delta = std::max((v + length) - (e + e_length), v - e);
        }
        if (delta == 0) return false;
        const Point before = state_->offset;
        set_offset(horizontal ? Point{before.x + delta, before.y} : Point{before.x, before.y + delta});
        return true;
    }
    // While the pointer holds the area's thumb (element/scrollbar.h): how far
    // below the thumb's top it took hold of it. None while nothing holds it.
    std::optional<float> thumb_grab() const { return state_->thumb_grab; }
    void set_thumb_grab(std::optional<float> grab) { state_->thumb_grab = grab; }
    // Where the wheel moves whole rows (scrollbar::listen_to_wheel): how far
    // the notches so far went short of a row, in rows.
    float wheel_rest() const { return state_->wheel_rest; }
    void set_wheel_rest(float rows) { state_->wheel_rest = rows; }
    friend bool operator==(const ScrollHandle& a, const ScrollHandle& b) { return a.state_ == b.state_; }

private:
    struct State {
        Point offset;
        Bounds bounds;
        Size max;
        std::optional<float> thumb_grab;
        float wheel_rest = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace ui
