#pragma once
// Scroll state shared between a scrolling element and its owner: the offset (how
// far the content has moved; negative or zero on each axis), the element's bounds
// and the largest offset its content allows, both as of the last prepaint.

#include <algorithm>
#include <memory>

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
    friend bool operator==(const ScrollHandle& a, const ScrollHandle& b) { return a.state_ == b.state_; }

private:
    struct State {
        Point offset;
        Bounds bounds;
        Size max;
    };
    std::shared_ptr<State> state_;
};

}  // namespace ui
