#pragma once
// Anchored elements: children laid out at their own size and placed with one
// corner at a point (the element's own position, or one given in window
// coordinates), then moved to stay inside the window: flipped to the other side
// of the point when they would cross an edge, or snapped to the edge.

#include <vector>

#include "ui/element/element.h"

namespace ui {

enum class AnchorCorner : uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };
enum class AnchorFit : uint8_t { SwitchAnchor, SnapToWindow };

class Anchored : public Element {
public:
    Anchored& position(Point p) {
        position_ = p;
        return *this;
    }
    Anchored& anchor(AnchorCorner c) {
        corner_ = c;
        return *this;
    }
    Anchored& fit(AnchorFit f) {
        fit_ = f;
        return *this;
    }
    Anchored& child(AnyElement e) {
        children_.push_back(std::move(e));
        return *this;
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

    // Where a box of `size` goes for `point` and `corner` inside `window`.
    static Point place(Point point, Size size, AnchorCorner corner, AnchorFit fit, Size window);

private:
    std::optional<Point> position_;
    AnchorCorner corner_ = AnchorCorner::TopLeft;
    AnchorFit fit_ = AnchorFit::SwitchAnchor;
    std::vector<AnyElement> children_;
};

inline Anchored anchored() { return Anchored(); }

}  // namespace ui
