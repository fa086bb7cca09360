#pragma once
// Scrolling an element into view.

#include "ui/element/scroll.h"

namespace nuvo_component::layout::scroll {

// Scrolls `handle` along one axis so `element` becomes visible (its start kept in
// view when it is longer than the viewport); returns whether it scrolled.
bool bring_into_view(ui::ScrollHandle& handle, ui::Bounds element, bool horizontal);

}  // namespace nuvo_component::layout::scroll
