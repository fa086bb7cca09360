#pragma once
// What most elements and their listeners use of the window they render in:
// the event flow, another frame, the rem and viewport sizes and the window's
// id. Each is the Window member of the same name; code that uses nothing else
// of the window includes this header rather than window.h, so it is not built
// again whenever the window's own workings change.

#include "ui/base/geometry.h"
#include "ui/element/window_id.h"

namespace ui {

class Window;

// Listeners call these while an event is being dispatched.
void stop_propagation(Window& window);
void prevent_default(Window& window);
bool default_prevented(const Window& window);

void request_animation_frame(Window& window);

float rem_size(const Window& window);
Size viewport_size(const Window& window);
WindowId window_id(const Window& window);

}  // namespace ui
