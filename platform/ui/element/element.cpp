/*
 * Runs an element through its phases inside its own id scope, storing what one phase yields for
 * the next. Layout must come before prepaint, and prepaint before paint, which reuses the stored
 * bounds.
 */
#include "ui/element/element.h"

#include "ui/element/window.h"

namespace ui {

LayoutId AnyElement::request_layout(Window& window, App& app) {
    layout_id_ = window.with_element_id(element_->element_id(), [&] { return element_->request_layout(window, app); });
    return layout_id_;
}

void AnyElement::prepaint(Window& window, App& app) {
    // The window must have computed the layout containing this node by now.
    bounds_ = window.layout_bounds(layout_id_);
    window.with_element_id(element_->element_id(), [&] { element_->prepaint(bounds_, window, app); });
}

void AnyElement::paint(Window& window, App& app) {
    window.with_element_id(element_->element_id(), [&] { element_->paint(bounds_, window, app); });
}

void AnyElement::layout_as_root(AvailableSize available, Point origin, Window& window, App& app) {
    request_layout(window, app);
    compute_as_root(available, origin, window, app);
}

void AnyElement::compute_as_root(AvailableSize available, Point origin, Window& window, App& app) {
    window.compute_layout(layout_id_, available, origin);
    // Painting is left to the caller.
    prepaint(window, app);
}

}  // namespace ui
