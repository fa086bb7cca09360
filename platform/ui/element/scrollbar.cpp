#include "ui/element/scrollbar.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/element/input.h"
#include "ui/element/window.h"
#include "ui/element/window_hover.h"

namespace ui::scrollbar {

namespace {

// The thumb of content `overflow` px taller than `viewport`, scrolled
// `offset` px (0 at the start, -overflow at the end).
std::optional<Bounds> vertical_thumb(Bounds viewport, float overflow, float offset, float rem) {
    if (!(overflow > 0) || !(viewport.size.height > 0)) return std::nullopt;
    const float height = viewport.size.height;
    const Thumb t = thumb(height, height / (height + overflow), -offset / overflow, rem);
    const float width = kThumbWidth * rem;
    const float right_gap = (kTrackWidth - kTrackInset - kThumbWidth) * rem;
    return Bounds{{viewport.right() - right_gap - width, viewport.top() + t.start}, {width, t.length}};
}

// Where the thumb of an area stands in the window, for the bounds, offset and
// overflow its handle holds.
std::optional<Bounds> handle_thumb(const ScrollHandle& handle, float rem) {
    return vertical_thumb(handle.bounds(), handle.max_offset().height, handle.offset().y, rem);
}

// Scrolls the area so that its thumb's top stands at `top` (window pixels),
// as near as the track allows. Returns whether the content moved.
bool move_thumb_to(ScrollHandle& handle, float top, float rem) {
    const Bounds viewport = handle.bounds();
    const float overflow = handle.max_offset().height;
    const float height = viewport.size.height;
    if (!(overflow > 0) || !(height > 0)) return false;
    const float travel = height - thumb(height, height / (height + overflow), 0, rem).length;
    if (!(travel > 0)) return false;
    const float progress = std::clamp((top - viewport.top()) / travel, 0.0f, 1.0f);
    const Point before = handle.offset();
    handle.set_offset({before.x, -progress * overflow});
    return handle.offset() != before;
}

// The thumb's drag, heard before the content's listeners (in the bubble
// phase, registered after them): a left press on the thumb takes hold of it,
// then each move with the button held brings the thumb's top to where the
// pointer holds it, until the release. A move without the button ends a hold
// whose release went astray.
void listen_to_thumb(Window& window, ScrollHandle handle, HitboxId thumb_hitbox) {
    window.on_mouse_event(
        [handle, thumb_hitbox](const PlatformInput& in, DispatchPhase phase, Window& w, App&) mutable {
            if (phase != DispatchPhase::Bubble) return;
            if (const auto* down = std::get_if<MouseDownEvent>(&in)) {
                if (down->button != MouseButton::Left || !thumb_hitbox.valid() || !w.hover().is_hovered(thumb_hitbox))
                    return;
                const std::optional<Bounds> at = handle_thumb(handle, w.rem_size());
                if (!at) return;
                handle.set_thumb_grab(down->position.y - at->top());
                w.stop_propagation();
                w.refresh();
            } else if (const auto* move = std::get_if<MouseMoveEvent>(&in)) {
                const std::optional<float> grab = handle.thumb_grab();
                if (!grab) return;
                if (move->pressed_button != MouseButton::Left) {
                    handle.set_thumb_grab(std::nullopt);
                    w.refresh();
                    return;
                }
                if (move_thumb_to(handle, move->position.y - *grab, w.rem_size())) w.refresh();
                w.stop_propagation();
            } else if (const auto* up = std::get_if<MouseUpEvent>(&in)) {
                if (!handle.thumb_grab() || up->button != MouseButton::Left) return;
                handle.set_thumb_grab(std::nullopt);
                w.stop_propagation();
                w.refresh();
            }
        });
}

}  // namespace

Thumb thumb(float track, float share, float progress, float rem) {
    if (!(track > 0)) return {};
    const float length = std::min(std::max(track * std::clamp(share, 0.0f, 1.0f), kShortestThumb * rem), track);
    return {(track - length) * std::clamp(progress, 0.0f, 1.0f), length};
}

HitboxId insert_thumb(Window& window, const ScrollHandle& handle, Axes scrolls) {
    if (!scrolls.vertical) return {};
    const std::optional<Bounds> at = handle_thumb(handle, window.rem_size());
    if (!at) return {};
    return window.insert_hitbox(*at, HitboxBehavior::BlockMouse).id;
}

void listen_to_wheel(Window& window, ScrollHandle handle, Axes scrolls, HitboxId area, HitboxId thumb_hitbox,
                     float row) {
    const bool rows = row > 0 && scrolls.vertical;
    const float line = rows ? row : window.text_style().line_height_px(window.rem_size());
    window.on_mouse_event([=](const PlatformInput& in, DispatchPhase phase, Window& w, App&) {
        const auto* wheel = std::get_if<ScrollWheelEvent>(&in);
        if (!wheel || phase != DispatchPhase::Bubble) return;
        if (!w.hover().is_hovered(area) && !(thumb_hitbox.valid() && w.hover().is_hovered(thumb_hitbox))) return;
        const Point change = wheel_offset_change(*wheel, line);
        ScrollHandle h = handle;
        const Point before = h.offset();
        Point to{before.x + (scrolls.horizontal ? change.x : 0), before.y + (scrolls.vertical ? change.y : 0)};
        // Whether the content can go the way the wheel turned at all: a part
        // of a notch that moves no row yet is still this area's.
        h.set_offset(to);
        const bool movable = h.offset() != before;
        if (rows && !wheel->precise && change.y != 0) {
            // Counted in rows, not in pixels divided back: three notches' worth
            // is three. A turn the other way starts afresh.
            const float lines = wheel_offset_change(*wheel, 1).y;
            const float turned = (h.wheel_rest() * lines < 0 ? 0 : h.wheel_rest()) + lines;
            const float whole = std::trunc(turned);
            h.set_wheel_rest(turned - whole);
            // From the row nearest the top, so that the top stays a row's edge.
            const float top = std::round(before.y / row);
            to.y = whole != 0 ? (top + whole) * row : before.y;
            h.set_offset(to);
        }
        if (movable) w.stop_propagation();
        if (h.offset() != before) w.refresh();
    });
}

void finish_area(Window& window, ScrollHandle handle, Bounds viewport, Axes scrolls, const FocusOrder::Mark& before,
                 HitboxId thumb_hitbox) {
    if (auto focused = window.focus_order().stepped_into(before)) {
        bool moved = false;
        if (scrolls.vertical) moved = handle.bring_into_view(*focused, false) || moved;
        if (scrolls.horizontal) moved = handle.bring_into_view(*focused, true) || moved;
        if (moved) window.request_animation_frame();
    }
    if (!scrolls.vertical) return;
    const float rem = window.rem_size();
    if (const auto at = vertical_thumb(viewport, handle.max_offset().height, handle.offset().y, rem)) {
        const bool bright = handle.thumb_grab() || (thumb_hitbox.valid() && window.hover().is_hovered(thumb_hitbox));
        const float alpha = bright ? kHoveredThumbAlpha : kThumbAlpha;
        window.scene().fill(*at, window.text_style().color.faded(alpha).to_rgba(), Corners::all(at->size.width / 2));
    }
    listen_to_thumb(window, handle, thumb_hitbox);
}

}  // namespace ui::scrollbar
