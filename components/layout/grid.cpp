/*
 * Lays its children out in a number of columns chosen from the width stored by an earlier frame.
 * `request_layout` reads that width and builds the inner grid, with a canvas stretched over it
 * that records the real width and asks for another frame if it differs. `prepaint` and `paint`
 * forward to `inner_`, so they need `request_layout` first.
 */
#include "components/layout/grid.h"

#include <cmath>

#include "ui/base/fatal.h"
#include "ui/element/canvas.h"
#include "ui/element/window.h"

namespace nuvo_component::layout::grid {

namespace {
struct Measured {
    float width = 0;
};
}  // namespace

uint32_t column_count(float width, float min_width, float gap) {
    // n columns have n - 1 gaps, so one gap is added to the width: 500 wide, 120 minimum and 10
    // gap give 510 / 130 = 3.9, so 3.
    double n = std::floor((double(width) + gap) / (double(min_width) + gap));
    // Negated so that NaN also ends up as one column.
    if (!(n >= 1)) return 1;
    return n > 65535 ? 65535u : static_cast<uint32_t>(n);
}

SimpleGrid::SimpleGrid(ui::ElementId id, float min_width, float gap)
    : id_(std::move(id)), min_width_(min_width), gap_(gap) {
    if (!(min_width > 0)) ui::fatal("simple grid needs a positive min width");
}

ui::LayoutId SimpleGrid::request_layout(ui::Window& window, ui::App& app) {
    ui::GlobalElementId key = window.global_id(id_);
    float w = window.element_state<Measured>(key, [] { return Measured{}; }).width;
    uint32_t n = column_count(w, min_width_, gap_);
    div_.grid_cols(static_cast<uint16_t>(n)).gap(ui::px(gap_)).relative();
    div_.children(std::move(children_));
    div_.child(ui::canvas(
                   [key](ui::Bounds b, ui::Window& win, ui::App&) -> std::any {
                       float& stored = win.element_state<Measured>(key, [] { return Measured{}; }).width;
                       // Refreshing only on a change lets the frames settle once the width is
                       // stable.
                       if (stored != b.size.width) {
                           stored = b.size.width;
                           win.refresh();
                       }
                       return {};
                   },
                   [](ui::Bounds, std::any&, ui::Window&, ui::App&) {})
                   .absolute()
                   .top(ui::px(0))
                   .left(ui::px(0))
                   .size_full());
    inner_ = ui::AnyElement(std::move(div_));
    return inner_.request_layout(window, app);
}

void SimpleGrid::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void SimpleGrid::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::layout::grid
