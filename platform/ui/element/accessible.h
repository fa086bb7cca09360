#pragma once
// Accessibility facts the window records each frame for the elements that
// carry them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ui/base/geometry.h"

namespace ui {

// The checked state of a control that has one: two-state toggles and check
// boxes, and the mixed state of a check box over a partly checked group.
enum class Toggled : uint8_t { False = 0, True = 1, Mixed = 2 };

// The value of a control that has a range (a slider's thumb).
struct AccessibleRange {
    double value = 0;
    double min = 0;
    double max = 0;
    double step = 0;
    bool vertical = false;
    friend bool operator==(const AccessibleRange&, const AccessibleRange&) = default;
};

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
    // Whether a tree item (or anything that folds) is open; none where nothing opens.
    std::optional<bool> expanded;
    // An item's 1-based place among its siblings and how many there are.
    std::optional<std::pair<size_t, size_t>> position;
    // A slider's value, bounds and step, and which way it runs.
    std::optional<AccessibleRange> range;
};

}  // namespace ui
