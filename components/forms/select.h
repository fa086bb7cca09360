#pragma once
// The open list of a picking control (the combobox): whether it is open, the
// keyboard-marked row, the list's scroll position, the last row revealed, and
// where the control was painted, which the list hangs from.

#include <cstddef>
#include <optional>

#include "ui/app/entity.h"
#include "ui/element/element.h"
#include "ui/element/uniform_list.h"

namespace nuvo_component::forms::select {

struct Picker {
    std::optional<size_t> revealed;
    ui::UniformListScrollHandle scroll;
    size_t marked = 0;
    ui::Bounds anchor;
    bool open = false;
};

// A canvas over the control that stores its bounds as the picker's anchor
// when they change; the next frame places the list by them.
ui::AnyElement measure_anchor(const ui::Entity<Picker>& picker);

}  // namespace nuvo_component::forms::select
