#pragma once
// A keyed counter that goes up each time a watched value changes between
// frames. Components put the count in their animation's id, so every change
// restarts the animation, and draw the resting state while it is still 0.

#include <cstdint>

#include "ui/element/element_state.h"

namespace ui {
class App;
}

namespace nuvo_component::motion {

template <class T>
struct Changes {
    uint64_t count = 0;
    T value;
};

template <class T>
uint64_t changes(const ui::ElementId& id, const T& value, ui::Window& window, ui::App& app) {
    (void)app;
    Changes<T>& c = ui::element_state<Changes<T>>(window, id, [&] { return Changes<T>{0, value}; });
    if (!(c.value == value)) {
        c.value = value;
        ++c.count;
    }
    return c.count;
}

}  // namespace nuvo_component::motion
