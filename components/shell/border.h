#pragma once
// Where the dividers of a column shell lie, and how dragging a column's border
// turns pointer motion into the width reported to the column's owner.

#include <optional>
#include <variant>
#include <vector>

namespace nuvo_component::shell::columns {

enum class BorderSide { None, After, Before };

// One entry per column: columns before the first filling column have their divider
// after them, columns after it before them, the filling column none. Without a
// filling column every column but the last has its divider after it.
std::vector<BorderSide> border_sides(const std::vector<bool>& fills);

// The keyed state of one resizable column's border.
struct PressDown {
    float x = 0;  // the pointer's x at the press, window coordinates
};
struct PressMoving {
    float start = 0;  // the width the drag counts from
    float width = 0;  // the width the owner held when the drag began
    float x = 0;      // the pointer's x at the press
};
using Press = std::variant<PressDown, PressMoving>;

struct DragColumn {
    BorderSide side = BorderSide::After;
    float held_width = 0;  // what the owner holds now
    float laid_out_width = 0;
    float min = 0;
    float max = 0;
};

// Advances the press for one pointer move and returns the width to report to the
// owner, or none when nothing is to be reported.
std::optional<float> drag_move(Press& press, float pointer_x, const DragColumn& column);

// Totally ordered comparison of floats, as widths and limits are compared.
bool total_less(float a, float b);

}  // namespace nuvo_component::shell::columns
