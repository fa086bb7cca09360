#pragma once
// Scrolling a tab stop into view when it receives focus.

#include "ui/element/canvas.h"
#include "ui/element/focus.h"
#include "ui/element/scroll.h"

namespace nuvo_component::layout::scroll {

// Scrolls `handle` along one axis so `element` becomes visible (its start kept in
// view when it is longer than the viewport); returns whether it scrolled.
bool bring_into_view(ui::ScrollHandle& handle, ui::Bounds element, bool horizontal);

// A full-size canvas for inside a stop: when focus arrives at `focus`, brings the
// stop into view once (the user may scroll it away afterwards).
ui::Canvas reveal_when_focused(const ui::ElementId& id, ui::ScrollHandle handle, ui::FocusHandle focus, bool horizontal,
                               ui::Window& window, ui::App& app);

}  // namespace nuvo_component::layout::scroll
