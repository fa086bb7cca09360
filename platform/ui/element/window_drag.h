#pragma once
// The drag in progress in one window (Window::drags): started by an element's
// drag listener, it follows the pointer, draws its view above everything else,
// and ends when the button is released (drop targets hear the release first).

#include <any>
#include <functional>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "ui/base/geometry.h"
#include "ui/element/element.h"

namespace ui {

class App;
class Window;

// A drag in progress: a typed payload, the view drawn at the pointer, and the
// offset of the pointer inside that view.
struct ActiveDrag {
    std::any payload;
    std::type_index type = typeid(void);
    std::function<AnyElement(Window&, App&)> view;
    Point cursor_offset;
    Point position;
};

class Drags {
public:
    // `changed` asks the window for a frame when a drag starts.
    explicit Drags(std::function<void()> changed) : changed_(std::move(changed)) {}

    const std::optional<ActiveDrag>& active() const { return drag_; }
    void start(ActiveDrag drag) {
        drag_ = std::move(drag);
        changed_();
    }

    // ---- The window's ---------------------------------------------------------------
    // Returns whether a drag followed the pointer (its view must be drawn again).
    bool move(Point position);
    // Returns whether a drag ended.
    bool end();
    // Lays out and paints the dragged view at the pointer, on a layer of its own.
    void paint(Window& window, App& app);

private:
    std::function<void()> changed_;
    std::optional<ActiveDrag> drag_;
};

}  // namespace ui
