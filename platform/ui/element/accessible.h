#pragma once
// Accessibility facts the window records each frame for the elements that
// carry them.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/base/geometry.h"

namespace ui {

// The checked state of a control that has one: two-state toggles and check
// boxes, and the mixed state of a check box over a partly checked group.
enum class Toggled : uint8_t { False = 0, True = 1, Mixed = 2 };

// Accessibility facts of an element, recorded each frame with its bounds.
struct Accessible {
    Bounds bounds;
    std::string role;
    std::string label;
    std::string description;
    // Whether an option of a group (a radio button, a segment) is the chosen
    // one; none where the element is no option.
    std::optional<bool> selected;
    std::optional<Toggled> toggled;
};

}  // namespace ui
