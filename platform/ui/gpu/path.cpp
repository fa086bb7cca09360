/*
 * Collects path commands as a list of verbs and turns that list into a finished path on request.
 * Adding a verb checks nothing; fill and stroke both go through build, which validates the whole
 * list, measures it and hashes it. Build copies the verbs, so one builder can yield several paths
 * and keep growing.
 */
#include "ui/gpu/path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ui {

PathBuilder& PathBuilder::move_to(Point p) {
    verbs_.push_back({PathVerb::Kind::MoveTo, {p, {}, {}}});
    return *this;
}
PathBuilder& PathBuilder::line_to(Point p) {
    verbs_.push_back({PathVerb::Kind::LineTo, {p, {}, {}}});
    return *this;
}
PathBuilder& PathBuilder::quad_to(Point control, Point to) {
    verbs_.push_back({PathVerb::Kind::QuadTo, {control, to, {}}});
    return *this;
}
PathBuilder& PathBuilder::cubic_to(Point control_a, Point control_b, Point to) {
    verbs_.push_back({PathVerb::Kind::CubicTo, {control_a, control_b, to}});
    return *this;
}
PathBuilder& PathBuilder::close() {
    verbs_.push_back({PathVerb::Kind::Close, {}});
    return *this;
}
PathBuilder& PathBuilder::polygon(const std::vector<Point>& points) {
    if (points.empty()) return *this;
    move_to(points[0]);
    for (size_t i = 1; i < points.size(); ++i) line_to(points[i]);
    return close();
}

Result<Path> PathBuilder::fill() const { return build(0); }

Result<Path> PathBuilder::stroke(float width) const {
    // Written as a negated comparison so that NaN, which fails every ordered comparison, is
    // refused too. Zero is refused because build takes it to mean a fill.
    if (!(width > 0) || !std::isfinite(width)) return fail("path: stroke width {} is not positive", width);
    return build(width);
}

namespace {
int points_of(PathVerb::Kind k) {
    switch (k) {
        case PathVerb::Kind::MoveTo:
        case PathVerb::Kind::LineTo: return 1;
        case PathVerb::Kind::QuadTo: return 2;
        case PathVerb::Kind::CubicTo: return 3;
        case PathVerb::Kind::Close: return 0;
    }
    return 0;
}

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
uint64_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
}  // namespace

Result<Path> PathBuilder::build(float stroke_width) const {
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    float max_x = -min_x, max_y = -min_x;
    size_t drawing = 0;
    bool started = false;
    for (const auto& v : verbs_) {
        if (v.kind == PathVerb::Kind::MoveTo)
            started = true;
        else if (v.kind != PathVerb::Kind::Close) {
            if (!started) return fail("path: a segment starts before any move_to");
            ++drawing;
        }
        for (int i = 0; i < points_of(v.kind); ++i) {
            Point p = v.points[i];
            // Checked before the min and max, which a NaN could slip through unnoticed. Control
            // points count towards the bounds as well, since a curve stays within the hull of its
            // points.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return fail("path: point ({}, {}) is not finite", p.x, p.y);
            min_x = std::min(min_x, p.x), min_y = std::min(min_y, p.y);
            max_x = std::max(max_x, p.x), max_y = std::max(max_y, p.y);
        }
    }
    // A path of only move_to and close verbs ends here.
    if (drawing == 0) return fail("path: no segments to draw");
    Path path;
    path.verbs_ = verbs_;
    path.stroke_width_ = stroke_width;
    // Half the stroke lies outside the outline, plus one unit of margin: width 4 gives a pad of 3,
    // so points from x 10 to 20 get bounds from 7 to 23.
    float pad = stroke_width / 2 + 1;
    path.bounds_ = Bounds{{min_x - pad, min_y - pad}, {max_x - min_x + 2 * pad, max_y - min_y + 2 * pad}};
    uint64_t h = mix(0, bits(stroke_width));
    for (const auto& v : verbs_) {
        h = mix(h, uint64_t(v.kind));
        for (int i = 0; i < points_of(v.kind); ++i) {
            h = mix(h, bits(v.points[i].x - path.bounds_.origin.x));
            h = mix(h, bits(v.points[i].y - path.bounds_.origin.y));
        }
    }
    path.hash_ = h;
    return path;
}

}  // namespace ui
