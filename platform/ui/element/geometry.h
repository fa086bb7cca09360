#pragma once
// Plane geometry in logical pixels (device pixels = logical × the window's scale
// factor). Origins are top-left; y grows downwards. Same-typed pairs travel in
// aggregates so call sites name them: `Bounds{.origin = {.x = 4, .y = 8}, .size = s}`.

#include <algorithm>
#include <cmath>

namespace ui {

struct Point {
    float x = 0;
    float y = 0;

    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(Point, Point) = default;
};

struct Size {
    float width = 0;
    float height = 0;

    friend bool operator==(Size, Size) = default;
};

struct Bounds {
    Point origin;
    Size size;

    float left() const { return origin.x; }
    float top() const { return origin.y; }
    float right() const { return origin.x + size.width; }
    float bottom() const { return origin.y + size.height; }
    Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
    bool empty() const { return !(size.width > 0) || !(size.height > 0); }

    // Half-open: a point on the right or bottom edge is outside, so neighbouring
    // boxes never both claim it.
    bool contains(Point p) const {
        return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
    }
    Bounds offset(Point by) const { return {origin + by, size}; }
    // The overlap of two boxes; an empty box at the nearer corner when they are apart.
    Bounds intersect(const Bounds& o) const {
        float l = std::max(left(), o.left());
        float t = std::max(top(), o.top());
        float r = std::min(right(), o.right());
        float b = std::min(bottom(), o.bottom());
        return {{l, t}, {std::max(0.0f, r - l), std::max(0.0f, b - t)}};
    }
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Four sides, clockwise from the top as in CSS.
template <class T>
struct Edges {
    T top{};
    T right{};
    T bottom{};
    T left{};

    static Edges all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Edges&, const Edges&) = default;
};

// Four corners, clockwise from the top left.
template <class T>
struct Corners {
    T top_left{};
    T top_right{};
    T bottom_right{};
    T bottom_left{};

    static Corners all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Corners&, const Corners&) = default;
};

enum class Axis : unsigned char { Horizontal, Vertical };

}  // namespace ui
