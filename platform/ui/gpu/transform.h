#pragma once
// 2-D affine transforms of the plane (y downward): x' = a x + c y + tx,
// y' = b x + d y + ty. Built up operation by operation: each added operation
// applies to a point before those already in the transform, as a drawing
// describes a part from the inside out ("scale it about its pivot, then turn
// the head it sits on").

#include <cmath>

#include "ui/base/geometry.h"

namespace ui {

struct Transform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Transform identity() { return {}; }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The linear part alone (for lengths and directions).
    Point apply_vector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

    // `inner` first, then this.
    Transform after(const Transform& inner) const {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }

    // Each of these applies its operation to a point before the transform so far.
    Transform translate(Point by) const { return after({1, 0, 0, 1, by.x, by.y}); }
    // Radians, clockwise on screen, about `about`.
    Transform rotate(float radians, Point about = {}) const {
        float cs = std::cos(radians), sn = std::sin(radians);
        Transform r{cs, sn, -sn, cs, 0, 0};
        return translate(about).after(r).translate({-about.x, -about.y});
    }
    Transform scale(float sx, float sy, Point about = {}) const {
        return translate(about).after(Transform{sx, 0, 0, sy, 0, 0}).translate({-about.x, -about.y});
    }

    float determinant() const { return a * d - b * c; }
    bool is_identity() const { return *this == Transform{}; }
    bool is_finite() const {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(tx) &&
               std::isfinite(ty);
    }
    // The bounds of a rectangle's four transformed corners.
    Bounds map_bounds(const Bounds& r) const {
        Point p[4] = {apply(r.origin), apply({r.right(), r.top()}), apply({r.left(), r.bottom()}),
                      apply(r.bottom_right())};
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Point& q : p) {
            x0 = std::fmin(x0, q.x), x1 = std::fmax(x1, q.x);
            y0 = std::fmin(y0, q.y), y1 = std::fmax(y1, q.y);
        }
        return Bounds::from_corners({x0, y0}, {x1, y1});
    }

    friend bool operator==(const Transform&, const Transform&) = default;
};

}  // namespace ui
