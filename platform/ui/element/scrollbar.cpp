#include "ui/element/scrollbar.h"

#include <algorithm>

#include "ui/element/input.h"
#include "ui/element/window.h"
#include "ui/element/window_hover.h"

namespace ui::scrollbar {

Thumb thumb(float track, float share, float progress, float rem) {
    if (!(track > 0)) return {};
    const float length = std::min(std::max(track * std::clamp(share, 0.0f, 1.0f), kShortestThumb * rem), track);
    return {(track - length) * std::clamp(progress, 0.0f, 1.0f), length};
}

void paint_vertical(Window& window, Bounds viewport, float overflow, float offset) {
    if (!(overflow > 0) || !(viewport.size.height > 0)) return;
    const float rem = window.rem_size();
    const float height = viewport.size.height;
    const Thumb t = thumb(height, height / (height + overflow), -offset / overflow, rem);
    const float width = kThumbWidth * rem;
    const float right_gap = (kTrackWidth - kTrackInset - kThumbWidth) * rem;
    const Bounds bounds{{viewport.right() - right_gap - width, viewport.top() + t.start}, {width, t.length}};
    window.scene().fill(bounds, window.text_style().color.faded(kThumbAlpha).to_rgba(), Corners::all(width / 2));
}

void listen_to_wheel(Window& window, ScrollHandle handle, Axes scrolls, HitboxId area) {
    const float line = window.text_style().line_height_px(window.rem_size());
    window.on_mouse_event([=](const PlatformInput& in, DispatchPhase phase, Window& w, App&) {
        const auto* wheel = std::get_if<ScrollWheelEvent>(&in);
        if (!wheel || phase != DispatchPhase::Bubble || !w.hover().is_hovered(area)) return;
        const Point change = wheel_offset_change(*wheel, line);
        ScrollHandle h = handle;
        const Point before = h.offset();
        h.set_offset({before.x + (scrolls.horizontal ? change.x : 0), before.y + (scrolls.vertical ? change.y : 0)});
        if (h.offset() != before) {
            w.stop_propagation();
            w.refresh();
        }
    });
}

void finish_area(Window& window, ScrollHandle handle, Bounds viewport, Axes scrolls, const FocusOrder::Mark& before) {
    if (auto focused = window.focus_order().stepped_into(before)) {
        bool moved = false;
        if (scrolls.vertical) moved = handle.bring_into_view(*focused, false) || moved;
        if (scrolls.horizontal) moved = handle.bring_into_view(*focused, true) || moved;
        if (moved) window.request_animation_frame();
    }
    if (scrolls.vertical) paint_vertical(window, viewport, handle.max_offset().height, handle.offset().y);
}

}  // namespace ui::scrollbar
