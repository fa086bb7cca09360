/*
 * Places content outside the normal flow of the tree. A deferred element passes its laid-out child
 * to the window for later drawing; an anchored one lays its children out apart from its own node,
 * measures them in prepaint, and only then chooses an origin that keeps them inside the window.
 */
#include "ui/element/deferred.h"

#include "ui/element/anchored.h"
#include "ui/element/window.h"

namespace ui {

// The child is moved out, so `child_` must not be used after this.
void Deferred::prepaint(Bounds, Window& window, App&) { window.defer_laid_out(std::move(child_), priority_); }

LayoutId Anchored::request_layout(Window& window, App& app) {
    // The children's layout ids are not passed to this element's node, which is absolute and
    // childless; prepaint computes each child separately.
    for (AnyElement& c : children_) c.request_layout(window, app);
    LayoutStyle s;
    s.position = Position::Absolute;
    return window.request_layout(s, {});
}

Point Anchored::place(Point p, Size size, AnchorCorner corner, AnchorFit fit, Size win) {
    auto origin_for = [&](AnchorCorner c) {
        Point o = p;
        if (c == AnchorCorner::TopRight || c == AnchorCorner::BottomRight) o.x -= size.width;
        if (c == AnchorCorner::BottomLeft || c == AnchorCorner::BottomRight) o.y -= size.height;
        return o;
    };
    Point o = origin_for(corner);
    if (fit == AnchorFit::SwitchAnchor) {
        bool left = corner == AnchorCorner::TopLeft || corner == AnchorCorner::BottomLeft;
        bool top = corner == AnchorCorner::TopLeft || corner == AnchorCorner::TopRight;
        // In a window 800 wide, a 200-wide box at x 700 would end at 900, so the right-hand corner
        // is tried and its left edge becomes 500.
        if (o.x + size.width > win.width || o.x < 0) left = !left;
        if (o.y + size.height > win.height || o.y < 0) top = !top;
        AnchorCorner flipped = top ? (left ? AnchorCorner::TopLeft : AnchorCorner::TopRight)
                                   : (left ? AnchorCorner::BottomLeft : AnchorCorner::BottomRight);
        Point f = origin_for(flipped);
        // Flip an axis only when the flipped side fits better.
        if (f.x >= 0 && f.x + size.width <= win.width) o.x = f.x;
        if (f.y >= 0 && f.y + size.height <= win.height) o.y = f.y;
    }
    // Whatever still sticks out is moved in, the start edge winning.
    o.x = std::max(0.0f, std::min(o.x, win.width - size.width));
    o.y = std::max(0.0f, std::min(o.y, win.height - size.height));
    return o;
}

void Anchored::prepaint(Bounds bounds, Window& window, App& app) {
    const Point at = position_ ? *position_ : bounds.origin;
    const AvailableSize content{AvailableSpace::max_content(), AvailableSpace::max_content()};
    for (AnyElement& c : children_) {
        // This first pass only finds the size, which the placement needs before an origin can be
        // chosen.
        window.compute_layout(c.layout_id(), content, {0, 0});
        Size size = window.layout_result(c.layout_id()).bounds.size;
        Point origin = place(at, size, corner_, fit_, window.viewport_size());
        // Absolute positions ignore the scroll offsets around the anchor.
        window.with_element_offset(Point{} - window.element_offset(),
                                   [&] { c.compute_as_root(content, origin, window, app); });
    }
}

void Anchored::paint(Bounds, Window& window, App& app) {
    for (AnyElement& c : children_) c.paint(window, app);
}

}  // namespace ui
