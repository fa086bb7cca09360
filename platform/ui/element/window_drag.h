#pragma once
// The drag in progress in one window: started by an element's drag listener,
// it follows the pointer, draws its view above everything else, and ends when
// the button is released (drop targets hear the release first).

#include <optional>

#include "ui/base/geometry.h"
#include "ui/element/window.h"

namespace ui {

class Drags {
public:
    const std::optional<ActiveDrag>& active() const { return drag_; }
    void start(ActiveDrag drag) { drag_ = std::move(drag); }
    // Returns whether a drag followed the pointer (its view must be drawn again).
    bool move(Point position);
    // Returns whether a drag ended.
    bool end();
    // Lays out and paints the dragged view at the pointer, on a layer of its own.
    void paint(Window& window, App& app);

private:
    std::optional<ActiveDrag> drag_;
};

}  // namespace ui
