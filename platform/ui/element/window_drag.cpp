/*
 * Carries the window's current drag from pointer moves to its end and its painting; without a
 * drag, each step does nothing.
 */
#include "ui/element/window_drag.h"

#include "ui/element/window.h"

namespace ui {

bool Drags::move(Point position) {
    if (!drag_) return false;
    drag_->position = position;
    return true;
}

bool Drags::end() {
    if (!drag_) return false;
    drag_.reset();
    return true;
}

void Drags::paint(Window& window, App& app) {
    if (!drag_ || !drag_->view) return;
    AnyElement ghost = drag_->view(window, app);
    if (!ghost) return;
    window.scene().push_layer();
    // At position (100, 80) with cursor_offset (10, 5), the view starts at (90, 75), keeping the
    // grabbed spot under the pointer.
    ghost.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()},
                         drag_->position - drag_->cursor_offset, window, app);
    ghost.paint(window, app);
    window.scene().pop_layer();
}

}  // namespace ui
