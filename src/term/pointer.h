#pragma once
// The pointer over a session's grid: the view's part for mouse input. It knows
// where grid painting last put the grid and the cell size it used, which is
// what turns a pointer position into a grid cell.
#include "ui/base/geometry.h"

namespace nuvoterminal::term::pointer {

inline constexpr const char* kTarget = "nuvoterminal::term::pointer";

class Pointer {
public:
    // Grid painting tells where it drew the grid and with which cell size.
    void painted(ui::Point origin, ui::Size cell) {
        grid_origin_ = origin;
        grid_cell_ = cell;
    }
    // The view is no longer shown, so no release will reach it: the pointer
    // lets go of what it holds. Only the grid's geometry is held, which stays.
    void let_go() {}

private:
    ui::Point grid_origin_;
    ui::Size grid_cell_;
};

}  // namespace nuvoterminal::term::pointer
