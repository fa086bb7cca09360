/*
 * Replays a path's verbs onto a one-channel cairo surface, strokes or fills it once, and copies
 * the coverage into a tightly packed mask. Points are mapped to mask pixels by hand and the cairo
 * context keeps its identity transform, so the stroke width has to be scaled by hand too.
 */
#include "ui/gpu/path_rasterizer.h"

#include <algorithm>

#include "ui/gpu/cairo_library.h"

namespace ui {

AlphaMask rasterize_path(const Path& path, float scale, Point origin, uint32_t width, uint32_t height) {
    AlphaMask out{width, height, std::vector<uint8_t>(size_t(width) * height)};
    const CairoLibrary& cairo = cairo_lib();
    // Without cairo the mask stays empty: the path is not drawn, the rest is.
    if (width == 0 || height == 0 || !cairo.loaded()) return out;
    cairo_surface_t* surface = cairo.cairo_image_surface_create(CAIRO_FORMAT_A8, int(width), int(height));
    cairo_t* cr = cairo.cairo_create(surface);
    // Scales first, then shifts: x 10 at scale 2 with origin 15 lands at 5.
    auto map = [&](Point p) { return Point{p.x * scale - origin.x, p.y * scale - origin.y}; };
    for (const auto& v : path.verbs()) {
        switch (v.kind) {
            case PathVerb::Kind::MoveTo: {
                Point p = map(v.points[0]);
                cairo.cairo_move_to(cr, p.x, p.y);
                break;
            }
            case PathVerb::Kind::LineTo: {
                Point p = map(v.points[0]);
                cairo.cairo_line_to(cr, p.x, p.y);
                break;
            }
            case PathVerb::Kind::QuadTo: {
                // A quadratic is a cubic with its control points two thirds along.
                double x0, y0;
                // The current point is already mapped, so it must not go through map again. For
                // start 0, control 3 and end 6 the cubic's controls come out at 2 and 4.
                cairo.cairo_get_current_point(cr, &x0, &y0);
                Point c = map(v.points[0]), e = map(v.points[1]);
                cairo.cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0),
                                     e.x + 2.0 / 3 * (c.x - e.x), e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y);
                break;
            }
            case PathVerb::Kind::CubicTo: {
                Point a = map(v.points[0]), b = map(v.points[1]), e = map(v.points[2]);
                cairo.cairo_curve_to(cr, a.x, a.y, b.x, b.y, e.x, e.y);
                break;
            }
            case PathVerb::Kind::Close: cairo.cairo_close_path(cr); break;
        }
    }
    cairo.cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (path.stroked()) {
        cairo.cairo_set_line_width(cr, path.stroke_width() * scale);
        cairo.cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo.cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo.cairo_stroke(cr);
    } else {
        cairo.cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo.cairo_fill(cr);
    }
    cairo.cairo_destroy(cr);
    // Cairo may hold back drawing; the flush finishes it before the pixels are read directly.
    cairo.cairo_surface_flush(surface);
    const uint8_t* data = cairo.cairo_image_surface_get_data(surface);
    int stride = cairo.cairo_image_surface_get_stride(surface);
    // Cairo may pad rows to its own stride, so they are copied one at a time. The pixels belong to
    // the surface, which is destroyed only after this.
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(data + size_t(y) * size_t(stride), width, &out.pixels[size_t(y) * width]);
    cairo.cairo_surface_destroy(surface);
    return out;
}

}  // namespace ui
