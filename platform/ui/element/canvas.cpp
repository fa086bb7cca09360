/*
 * Boxes drawn by callbacks: a canvas stores what its prepaint callback returns and lends it to
 * paint, while a measured leaf hands its callback to layout for sizing.
 */
#include "ui/element/canvas.h"

#include "ui/element/window.h"

namespace ui {

LayoutId Canvas::request_layout(Window& window, App&) { return window.request_layout(style_.layout, {}); }

void Canvas::prepaint(Bounds bounds, Window& window, App& app) {
    if (prepaint_) state_ = prepaint_(bounds, window, app);
}

void Canvas::paint(Bounds bounds, Window& window, App& app) {
    // An invisible canvas still took its room in layout.
    if (paint_ && style_.visible) {
        window.with_text_style(style_.text, [&] { paint_(bounds, state_, window, app); });
    }
}

LayoutId Measured::request_layout(Window& window, App&) {
    return window.request_measured_layout(style_.layout, measure_);
}

void Measured::paint(Bounds bounds, Window& window, App& app) {
    if (paint_ && style_.visible) paint_(bounds, window, app);
}

}  // namespace ui
