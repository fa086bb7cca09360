/*
 * Builds a window-sized flex container, raised above the page, that holds a fading scrim and the
 * caller's children. `place` aligns the children in the container, and `holder` wraps each one so
 * that it catches its own presses. The theme supplies the scrim colour and the reduced-motion
 * setting.
 */
#include "components/primitives/backdrop.h"

#include "components/primitives/layer.h"
#include "components/theme/theme.h"
#include "ui/element/anchored.h"
#include "ui/element/animation.h"
#include "ui/element/div.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::primitives::backdrop {

namespace {

// The direction picks the main axis, `justify` the edge along it and `items` the cross axis: Right
// is a row packed at its end, with its child stretched to full height.
void place(ui::Div& box, BackdropPlacement placement) {
    switch (placement) {
        case BackdropPlacement::Center: box.flex_row().justify_center().items_center(); return;
        case BackdropPlacement::Left: box.flex_row().justify_start().items_stretch(); return;
        case BackdropPlacement::Right: box.flex_row().justify_end().items_stretch(); return;
        case BackdropPlacement::Top: box.flex_col().justify_start().items_stretch(); return;
        case BackdropPlacement::Bottom: box.flex_col().justify_end().items_stretch(); return;
    }
}

// The container of one child: it blocks the mouse, so presses on the content
// never reach the scrim, and passes the stretch of an edge placement on to
// the child, so a drawer on the left is as high as the window.
ui::Div holder(BackdropPlacement placement) {
    ui::Div box;
    box.relative().block_mouse();
    const bool column = placement == BackdropPlacement::Top || placement == BackdropPlacement::Bottom;
    column ? box.flex_col() : box.flex_row();
    return box;
}

}  // namespace

ui::AnyElement Backdrop::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const ui::Animation fade{std::chrono::milliseconds(t.reduce_motion ? 1 : 200), false, ui::easing::ease_out_cubic};
    // Progress runs from 0 to 1 and serves directly as opacity. It is kept under `id_`, so a
    // stable id lets the fade continue across frames.
    const float shown = ui::animation_progress(window, app, id_, fade);

    ui::Div scrim;
    scrim.id(id_)
        .absolute()
        .top(ui::px(0))
        .left(ui::px(0))
        .size_full()
        .bg(t.palette.scrim)
        .opacity(shown)
        .block_mouse();
    // Without a callback the scrim still blocks the mouse; a press on it just reports nothing.
    if (on_dismiss_) {
        scrim.on_mouse_down(
            ui::MouseButton::Left,
            [f = std::move(on_dismiss_)](const ui::MouseDownEvent& e, ui::Window& w, ui::App& a) { f(e, w, a); });
    }

    const ui::Size viewport = ui::viewport_size(window);
    ui::Div content;
    content.flex().w(ui::px(viewport.width)).h(ui::px(viewport.height));
    place(content, placement_);
    // The scrim goes in first so that the children are drawn over it; being absolute, it takes no
    // room in their alignment.
    content.child(std::move(scrim));
    for (ui::AnyElement& child : children_) content.child(holder(placement_).child(std::move(child)));

    return layer::raise(ui::ElementId(id_, "raised"), ui::anchored().position({0, 0}).child(std::move(content)));
}

}  // namespace nuvo_component::primitives::backdrop
