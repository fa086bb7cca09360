#pragma once
// Plane geometry in logical pixels (points). A window's scale factor turns them
// into device pixels; nothing here knows about devices. Origins are top-left and
// y grows downwards.

#include <algorithm>
#include <cmath>

namespace ui {

struct Point {
    float x = 0;
    float y = 0;

    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend Point operator*(Point a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    float width = 0;
    float height = 0;

    friend Size operator*(Size a, float s) { return {a.width * s, a.height * s}; }
    friend bool operator==(const Size&, const Size&) = default;
};

struct Bounds {
    Point origin;
    Size size;

    static Bounds from_corners(Point top_left, Point bottom_right) {
        return {top_left, {bottom_right.x - top_left.x, bottom_right.y - top_left.y}};
    }

    float left() const { return origin.x; }
    float top() const { return origin.y; }
    float right() const { return origin.x + size.width; }
    float bottom() const { return origin.y + size.height; }
    Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
    Point bottom_right() const { return {right(), bottom()}; }

    bool is_empty() const { return !(size.width > 0) || !(size.height > 0); }
    bool empty() const { return is_empty(); }
    bool is_finite() const {
        return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
               std::isfinite(size.height);
    }
    // Half-open: a point on the right or bottom edge is outside, so neighbouring
    // boxes never both claim it.
    bool contains(Point p) const { return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom(); }
    bool intersects(const Bounds& o) const {
        return o.left() < right() && left() < o.right() && o.top() < bottom() && top() < o.bottom();
    }
    // The overlap; an empty bounds at the overlap's corner when there is none.
    Bounds intersect(const Bounds& o) const {
        float l = std::max(left(), o.left()), t = std::max(top(), o.top());
        float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        return {{l, t}, {std::max(0.0f, r - l), std::max(0.0f, b - t)}};
    }
    Bounds inset(float by) const {
        return {{origin.x + by, origin.y + by},
                {std::max(0.0f, size.width - 2 * by), std::max(0.0f, size.height - 2 * by)}};
    }
    Bounds dilate(float by) const {
        return {{origin.x - by, origin.y - by}, {size.width + 2 * by, size.height + 2 * by}};
    }
    Bounds offset(Point by) const { return {origin + by, size}; }
    Bounds scale(float s) const { return {origin * s, size * s}; }

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Per-side lengths (borders, padding), clockwise from the top like CSS.
struct Edges {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;

    static Edges all(float v) { return {v, v, v, v}; }
    bool is_zero() const { return top == 0 && right == 0 && bottom == 0 && left == 0; }
    friend bool operator==(const Edges&, const Edges&) = default;
};

// Per-corner radii, clockwise from the top left.
struct Corners {
    float top_left = 0;
    float top_right = 0;
    float bottom_right = 0;
    float bottom_left = 0;

    static Corners all(float v) { return {v, v, v, v}; }
    bool is_zero() const { return top_left == 0 && top_right == 0 && bottom_right == 0 && bottom_left == 0; }
    // No radius may exceed half the shorter side, or the corners would overlap.
    Corners clamp_to(Size s) const {
        float m = std::max(0.0f, std::min(s.width, s.height) / 2);
        return {std::clamp(top_left, 0.0f, m), std::clamp(top_right, 0.0f, m), std::clamp(bottom_right, 0.0f, m),
                std::clamp(bottom_left, 0.0f, m)};
    }
    friend bool operator==(const Corners&, const Corners&) = default;
};

// Rounds a length in points to whole device pixels and back, halves away from zero.
inline float round_to_device(float v, float scale) { return std::round(v * scale) / scale; }

}  // namespace ui
