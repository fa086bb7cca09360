#pragma once
// Vector paths in logical pixels, filled (non-zero winding) or stroked. Built
// with PathBuilder; `fill` and `stroke` check the geometry and fail on what
// cannot be drawn (no segments, coordinates that are not finite numbers).

#include <cstdint>
#include <vector>

#include "ui/base/error.h"
#include "ui/base/geometry.h"

namespace ui {

struct PathVerb {
    enum class Kind : uint8_t { MoveTo, LineTo, QuadTo, CubicTo, Close };
    Kind kind;
    Point points[3];  // MoveTo/LineTo: [0]; QuadTo: control [0], end [1]; CubicTo: [0], [1], end [2]
};

class Path {
public:
    const std::vector<PathVerb>& verbs() const { return verbs_; }
    bool stroked() const { return stroke_width_ > 0; }
    float stroke_width() const { return stroke_width_; }
    // Covers every point the path can touch, stroke included.
    Bounds bounds() const { return bounds_; }
    // A hash of the shape relative to its bounds' origin, so the same shape
    // drawn elsewhere can reuse its rasterisation.
    uint64_t shape_hash() const { return hash_; }

private:
    friend class PathBuilder;
    std::vector<PathVerb> verbs_;
    float stroke_width_ = 0;
    Bounds bounds_;
    uint64_t hash_ = 0;
};

class PathBuilder {
public:
    PathBuilder& move_to(Point p);
    PathBuilder& line_to(Point p);
    PathBuilder& quad_to(Point control, Point to);
    PathBuilder& cubic_to(Point control_a, Point control_b, Point to);
    PathBuilder& close();
    // A closed polygon through the points, in order.
    PathBuilder& polygon(const std::vector<Point>& points);

    Result<Path> fill() const;
    Result<Path> stroke(float width) const;

private:
    Result<Path> build(float stroke_width) const;
    std::vector<PathVerb> verbs_;
};

}  // namespace ui
