/*
 * Decides on which side of each column the divider lies, and turns pointer motion on a border into
 * a column width. The press is updated in place: the first horizontal motion makes a PressDown a
 * PressMoving, which lasts until the caller stores a new press. Widths and limits are ordered with
 * total_less.
 */
#include "components/shell/border.h"

#include <bit>
#include <cstdint>

namespace nuvo_component::shell::columns {

bool total_less(float a, float b) {
    // IEEE total order: flip the magnitude bits of negatives so the integers sort like the floats.
    auto key = [](float f) {
        auto bits = std::bit_cast<int32_t>(f);
        // The shift yields 0x7FFFFFFF for negatives and 0 otherwise, so -0.0 gets key -1 and sorts
        // just below 0.0.
        return bits ^ static_cast<int32_t>(static_cast<uint32_t>(bits >> 31) >> 1);
    };
    return key(a) < key(b);
}

std::vector<BorderSide> border_sides(const std::vector<bool>& fills) {
    std::vector<BorderSide> sides(fills.size(), BorderSide::None);
    size_t filling = fills.size();
    for (size_t i = 0; i < fills.size(); ++i) {
        if (fills[i]) {
            filling = i;
            break;
        }
    }
    for (size_t i = 0; i < fills.size(); ++i) {
        if (filling == fills.size())
            sides[i] = i + 1 < fills.size() ? BorderSide::After : BorderSide::None;
        else if (i < filling)
            sides[i] = BorderSide::After;
        else if (i > filling)
            sides[i] = BorderSide::Before;
    }
    return sides;
}

std::optional<float> drag_move(Press& press, float pointer_x, const DragColumn& c) {
    const float press_x = std::visit([](const auto& p) { return p.x; }, press);
    const float dx = pointer_x - press_x;
    if (auto* down = std::get_if<PressDown>(&press)) {
        if (dx == 0) return std::nullopt;
        // Held 200 but laid out at 180 starts from 200.
        float start = total_less(c.held_width, c.laid_out_width) ? c.laid_out_width : c.held_width;
        press = PressMoving{start, c.held_width, down->x};
    }
    const auto& moving = std::get<PressMoving>(press);
    float width;
    // Back at the press point, the width held at the start returns unclamped. Otherwise start 200
    // with dx -30 gives 230 for Before, 170 for After.
    if (dx == 0) {
        width = moving.width;
    } else {
        width = c.side == BorderSide::Before ? moving.start - dx : moving.start + dx;
        if (total_less(width, c.min)) width = c.min;
        if (total_less(c.max, width)) width = c.max;
    }
    if (width == c.held_width) return std::nullopt;
    return width;
}

}  // namespace nuvo_component::shell::columns
