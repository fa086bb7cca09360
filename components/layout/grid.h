#pragma once
// A grid that fits as many equal columns as its own width allows: it measures
// itself each frame and renders again when its width changes, so the first frame
// shows one column and the next the fitted count.

#include <cstdint>
#include <vector>

#include "ui/element/div.h"

namespace nuvo_component::layout::grid {

// floor((width + gap) / (min_width + gap)), between 1 and 65535.
uint32_t column_count(float width, float min_width, float gap);

class SimpleGrid : public ui::Element, public ui::Styled<SimpleGrid> {
public:
    // A min width of 0 or less stops the program.
    SimpleGrid(ui::ElementId id, float min_width, float gap);
    SimpleGrid& child(ui::AnyElement e) {
        children_.push_back(std::move(e));
        return *this;
    }
    ui::Style& style() { return div_.style(); }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::Div div_;
    ui::ElementId id_;
    float min_width_, gap_;
    std::vector<ui::AnyElement> children_;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::layout::grid
