#include "ui/element/scrollbar.h"

#include <algorithm>

#include "ui/element/window.h"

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
