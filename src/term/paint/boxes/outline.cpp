/*
 * Turns a character code, a cell size W by H and a line thickness t into filled polygons, with y
 * growing downward. Each of arc, diagonals and powerline first lays out a centre line or a border
 * as points, flattening curves with bezier. Lines then go through stroke, which returns a closed
 * outline, while solid separators use their border as the polygon. Left-facing separators are the
 * right-facing ones passed through mirrored. Nothing is kept between calls.
 */
#include "src/term/paint/boxes/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace nuvoterminal::term::boxes::outline {
namespace {

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, float s) { return {a.x * s, a.y * s}; }
float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

// The points must differ: equal ones give a length of 0, and the infinite factor turns the result
// into NaN. stroke meets this by running distinct first.
Point unit(Point from, Point to) {
    Point d = to - from;
    float len = std::sqrt(dot(d, d));
    return d * (1.0f / len);
}

// Appends the 16 samples of a cubic Bézier segment after P0 (P0 itself excluded).
void bezier(std::vector<Point>& out, Point p0, Point p1, Point p2, Point p3) {
    // At i = 16, u is 0 and the sample is p3 itself, so the next piece of a line can start there
    // without a gap.
    for (int i = 1; i <= 16; ++i) {
        float s = static_cast<float>(i) / 16.0f;
        float u = 1 - s;
        out.push_back(p0 * (u * u * u) + p1 * (3 * s * u * u) + p2 * (3 * s * s * u) + p3 * (s * s * s));
    }
}

// Unsigned subtraction would wrap to a huge number when the line is thicker than the cell; this
// stops at 0.
uint32_t sub0(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }

std::vector<Point> mirrored(std::vector<Point> points, float W) {
    for (auto& p : points) p.x = W - p.x;
    return points;
}

std::vector<Shape> one(std::vector<Point> points) { return {Polygon{std::move(points)}}; }

}  // namespace

std::vector<Point> distinct(const std::vector<Point>& polyline) {
    std::vector<Point> out;
    for (const Point& p : polyline) {
        // The first point has nothing to be compared with and is kept, so only an empty input
        // gives an empty result.
        if (out.empty()) {
            out.push_back(p);
            continue;
        }
        Point d = p - out.back();
        if (std::sqrt(dot(d, d)) >= 0.001f) out.push_back(p);
    }
    return out;
}

std::vector<Point> stroke(const std::vector<Point>& polyline, float w) {
    std::vector<Point> pts = distinct(polyline);
    if (pts.size() < 2) {
        std::fprintf(stderr, "a stroke needs two distinct points\n");
        std::abort();
    }
    const size_t n = pts.size();
    std::vector<Point> offsets(n);
    // m is the mean of the two segments' normals, and dividing by its squared length puts the
    // corner where the two offset edges meet. Turning from (1,0) to (0,1) with w = 1 gives m =
    // (-0.5, 0.5) and mm = 0.5, so the offset is (-1, 1). At either end d1 equals d2 and the
    // offset is the plain normal of length w.
    for (size_t i = 0; i < n; ++i) {
        Point d1 = i == 0 ? unit(pts[0], pts[1]) : unit(pts[i - 1], pts[i]);
        Point d2 = i == n - 1 ? unit(pts[n - 2], pts[n - 1]) : unit(pts[i], pts[i + 1]);
        Point m{-(d1.y + d2.y) / 2, (d1.x + d2.x) / 2};
        float mm = dot(m, m);
        // A line that turns straight back has no mitre; keep the incoming normal there.
        offsets[i] = mm > 1e-12f ? m * (w / mm) : Point{-d1.y * w, d1.x * w};
    }
    std::vector<Point> out;
    out.reserve(2 * n);
    // One side runs forward and the other backward, so the 2n points go round the outline and the
    // polygon closes across the line's first point.
    for (size_t i = 0; i < n; ++i) out.push_back(pts[i] + offsets[i]);
    for (size_t i = n; i-- > 0;) out.push_back(pts[i] - offsets[i]);
    return out;
}

std::vector<Point> clip(const std::vector<Point>& polygon, float a, float b, float c) {
    std::vector<Point> out;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        Point pi = polygon[i], pj = polygon[(i + 1) % n];
        float di = a * pi.x + b * pi.y - c;
        float dj = a * pj.x + b * pj.y - c;
        if (di >= 0) out.push_back(pi);
        // The signs differ here, so di - dj cannot be 0. With di = 3 and dj = -1 the crossing lies
        // 3 / 4 of the way from pi to pj.
        if ((di >= 0) != (dj >= 0)) out.push_back(pi + (pj - pi) * (di / (di - dj)));
    }
    return out;
}

std::vector<Shape> arc(char32_t c, uint32_t W, uint32_t H, uint32_t t) {
    int dv = 1, dh = 1;
    switch (c) {
        case 0x256D: dv = 1, dh = 1; break;
        case 0x256E: dv = 1, dh = -1; break;
        case 0x256F: dv = -1, dh = -1; break;
        default: dv = -1, dh = 1; break;  // U+2570
    }
    const float w = static_cast<float>(t) / 2;
    const float r = static_cast<float>(std::min(W, H)) / 2;
    // The halving is done on integers, so the line's edges fall on whole pixels. H = 16 and t = 2
    // give cy = 1 + 7 = 8, an edge at 7 and another at 9.
    const float cy = w + static_cast<float>(sub0(H, t) / 2);
    const float cx = w + static_cast<float>(sub0(W, t) / 2);
    const float fv = static_cast<float>(dv), fh = static_cast<float>(dh);

    const float y_edge = dv == 1 ? static_cast<float>(H) : 0;
    const float y0 = cy + r * fv;
    std::vector<Point> line;
    // The straight piece is added only if the curve stops short of the edge. For U+256D with W =
    // 8, H = 16 and t = 2, y0 is 12 and a piece from 16 is needed, while the curve already ends at
    // x = 8.
    if ((y_edge - y0) * fv > 0) line.push_back({cx, y_edge});
    line.push_back({cx, y0});
    bezier(line, {cx, y0}, {cx, cy + 0.25f * r * fv}, {cx + 0.25f * r * fh, cy}, {cx + r * fh, cy});
    const float x_edge = dh == 1 ? static_cast<float>(W) : 0;
    if ((x_edge - (cx + r * fh)) * fh > 0) line.push_back({x_edge, cy});
    return one(stroke(line, w));
}

std::vector<Shape> diagonals(char32_t c, uint32_t W, uint32_t H, uint32_t t) {
    const float w = static_cast<float>(t) / 2;
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    // The lines reach a little past the cell so neighbouring cells' diagonals join.
    const float ex = 0.5f * std::min(fw / fh, 1.0f);
    const float ey = 0.5f * std::min(fh / fw, 1.0f);
    auto rising = [&] { return stroke({{fw + ex, -ey}, {-ex, fh + ey}}, w); };
    auto falling = [&] { return stroke({{-ex, -ey}, {fw + ex, fh + ey}}, w); };
    if (c == 0x2571) return one(rising());
    if (c == 0x2572) return one(falling());

    // The cross: the falling stroke is cut where it meets the rising one, so no pixel is filled twice.
    const std::vector<Point> p = falling();
    const float len = std::sqrt((fw + 2 * ex) * (fw + 2 * ex) + (fh + 2 * ey) * (fh + 2 * ey));
    // n is the unit normal of the rising line and c0 that line's position along it. The two clips
    // keep what lies at least w from it on either side, and the rising stroke fills the band
    // between.
    const Point n{-(fh + 2 * ey) / len, -(fw + 2 * ex) / len};
    const float c0 = dot(n, {fw + ex, -ey});
    std::vector<Shape> out;
    for (auto piece : {clip(p, -n.x, -n.y, w - c0), clip(p, n.x, n.y, w + c0), rising()}) {
        if (piece.size() > 2) out.push_back(Polygon{std::move(piece)});
    }
    return out;
}

std::vector<Point> half_circle(uint32_t W, uint32_t H, float w) {
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    // The radius is limited by the width and by half the height, and shrinks by w so that a stroke
    // of that half width stays inside the cell.
    const float a = std::min(fw, fh / 2) - w;
    const float f = 0.5522847f * a;
    std::vector<Point> line{{0, w}, {1, w}};
    bezier(line, {1, w}, {f, w}, {a, w + a - f}, {a, w + a});
    // With W = 8, H = 16 and w = 1 the curve already ends at (7, 8) and this adds the same point
    // again, which distinct drops. A narrower cell gets a straight side here.
    line.push_back({a, fh - w - a});
    bezier(line, {a, fh - w - a}, {a, fh - w - a + f}, {f, fh - w}, {1, fh - w});
    line.push_back({0, fh - w});
    return distinct(line);
}

std::vector<Shape> powerline(char32_t c, uint32_t W, uint32_t H, uint32_t t) {
    const float w = static_cast<float>(t) / 2;
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    const std::vector<Point> chevron{{0, 0}, {fw, fh / 2}, {0, fh}};
    switch (c) {
        case 0xE0B0: return one(chevron);
        case 0xE0B1: return one(stroke(chevron, w));
        case 0xE0B2: return one(mirrored(chevron, fw));
        case 0xE0B3: return one(mirrored(stroke(chevron, w), fw));
        case 0xE0B4: return one(half_circle(W, H, 0));
        case 0xE0B5: return one(stroke(half_circle(W, H, w), w));
        case 0xE0B6: return one(mirrored(half_circle(W, H, 0), fw));
        default: return one(mirrored(stroke(half_circle(W, H, w), w), fw));  // U+E0B7
    }
}

}  // namespace nuvoterminal::term::boxes::outline
