#pragma once
// A reader for the small part of SVG that line icons and flat drawings use:
// path, circle, ellipse, rect, line, polyline and polygon, grouped by g, with
// transforms, clip paths and the fill and stroke attributes. The picture it
// gives is geometry only (what is painted, not in which colour), ready for a
// path rasteriser.
//
// Anything outside that part (another element or attribute, a style sheet, a
// gradient, text, an entity) is refused rather than drawn wrong, so the caller
// can hand the document to a complete SVG library instead. Path data with an
// error is drawn up to the error, as SVG asks.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/base/error.h"

namespace ui::svg_reader {

struct Vec {
    double x = 0, y = 0;
    friend bool operator==(const Vec&, const Vec&) = default;
};

// x' = xx x + xy y + x0, y' = yx x + yy y + y0 (cairo's order of fields).
struct Matrix {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    Vec apply(Vec p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
    // `inner` first, then this.
    Matrix after(const Matrix& inner) const {
        return {xx * inner.xx + xy * inner.yx, yx * inner.xx + yy * inner.yx,      xx * inner.xy + xy * inner.yy,
                yx * inner.xy + yy * inner.yy, xx * inner.x0 + xy * inner.y0 + x0, yx * inner.x0 + yy * inner.y0 + y0};
    }
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

// Absolute segments: arcs and quadratics arrive as cubics.
struct Segment {
    enum class Kind : uint8_t { Move, Line, Cubic, Close };
    Kind kind = Kind::Move;
    Vec p[3];  // Move/Line: [0]; Cubic: controls [0], [1], end [2]
    friend bool operator==(const Segment&, const Segment&) = default;
};

enum class Cap : uint8_t { Butt, Round, Square };
enum class Join : uint8_t { Miter, Round, Bevel };
enum class FillRule : uint8_t { NonZero, EvenOdd };

struct Paint {
    bool fill = true;
    bool stroke = false;
    double stroke_width = 1;
    Cap cap = Cap::Butt;
    Join join = Join::Miter;
    double miter_limit = 4;
    FillRule fill_rule = FillRule::NonZero;
    FillRule clip_rule = FillRule::NonZero;
};

constexpr int kNoClip = -1;

struct Shape {
    std::vector<Segment> outline;
    Matrix transform;  // from the shape's own units to the document's (a clip's shapes: to the user's)
    Paint paint;
    int clip = kNoClip;  // index into Picture::clips
};

// A clip path: the union of its shapes' fills, in the units of the shape that uses it.
struct Clip {
    std::vector<Shape> shapes;
};

struct Picture {
    Vec size;         // the document's own width and height
    Vec view_origin;  // its view box
    Vec view_size;
    std::vector<Shape> shapes;  // in painting order
    std::vector<Clip> clips;
};

// Reads a whole document; fails on anything outside the part described above.
Result<Picture> read(std::string_view document);

// Reads path data ("M2 2h20v20z"), stopping at the first error.
std::vector<Segment> read_path_data(std::string_view data);

}  // namespace ui::svg_reader
