#pragma once
// State kept under an element's id from frame to frame: made on first use and
// dropped after a frame in which no element with that id asked for it. Views,
// kit components and helpers that keep state but use nothing else of the
// window include this header rather than window.h.

#include <any>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "ui/element/element_id.h"

namespace ui {

class Window;

namespace detail {
// The window's slot for state of `type` under `id` (empty until first use),
// marked as used in the frame being drawn.
std::any& element_state_slot(Window& window, GlobalElementId id, std::type_index type);
}  // namespace detail

// `id` scoped by the ids in force where this is called (Window::global_id): a
// key for the same state from a listener that runs outside that scope.
GlobalElementId global_id(const Window& window, const ElementId& id);

// State of type T kept under the element's id while an element with that id
// renders in every frame; made by `init()` on first use.
template <class T, class F>
T& element_state(Window& window, GlobalElementId id, F&& init) {
    std::any& slot = detail::element_state_slot(window, id, std::type_index(typeid(T)));
    if (!slot.has_value()) slot = std::make_any<T>(std::forward<F>(init)());
    return *std::any_cast<T>(&slot);
}

template <class T, class F>
T& element_state(Window& window, const ElementId& id, F&& init) {
    return element_state<T>(window, global_id(window, id), std::forward<F>(init));
}

}  // namespace ui
