#pragma once
// The kit's drawn radio ring: a 16 px ring with a dot while selected. It has
// no interaction of its own; the radio card around it supplies that.

#include <cstdint>

#include "ui/element/element.h"

namespace ui {
class App;
}

namespace nuvo_component::forms::radio {

// A change count above 0 while selected grows the dot with the spring over
// 200 ms, under an id that carries the count; deselecting does not animate.
ui::AnyElement radio_mark(bool selected, bool focused, bool disabled, uint64_t changes, const ui::App& app);

}  // namespace nuvo_component::forms::radio
