/*
 * Turns SVG text into an 8-bit coverage mask drawn with cairo. A request passes the size and cairo
 * checks, then svg_reader parses the document; its shapes are painted in order under one fitting
 * matrix. If the parse fails, for whatever reason, the same bytes go to librsvg, which is opened
 * at run time. Both routes draw on an A8 surface and finish in the same row copy. The drawing
 * helpers call cairo through the table from cairo_lib() without testing it, so the entry points
 * must check loaded() first.
 */
#include "ui/gpu/svg_rasterizer.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <librsvg/rsvg.h>

#include "common/escape.h"
#include "ui/base/log.h"
#include "ui/gpu/cairo_library.h"
#include "ui/gpu/svg_reader.h"

namespace ui {

namespace {
// A mask bigger than this is refused: sizes come from layout, which a broken
// style could blow up.
constexpr uint32_t kMaxSide = 4096;

// librsvg is opened only for a document our own reader does not take: it
// brings about twenty-five libraries (Pango, GdkPixbuf, libxml2...) and keeps
// some 6 MB resident once loaded, and it cannot be unloaded again.
struct Rsvg {
    // Null means the whole set is unusable; callers test this field alone, and error then holds
    // the reason.
    void* library = nullptr;
    std::string error;
    decltype(&rsvg_handle_new_from_data) new_from_data = nullptr;
    decltype(&rsvg_handle_render_document) render_document = nullptr;
    // From GObject, which librsvg brings; the program itself does not link it.
    decltype(&g_object_unref) object_unref = nullptr;
};

// The function-local static runs the loader once, even with several threads calling. A failed load
// is remembered too, so later calls get the same error without trying again.
const Rsvg& rsvg() {
    static const Rsvg loaded = [] {
        Rsvg r;
        r.library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!r.library) {
            const char* why = dlerror();
            r.error = why ? why : "librsvg-2.so.2 cannot be opened";
            return r;
        }
        // The types come from the librsvg header, so calls are checked at compile time although
        // the addresses are found at run time.
        r.new_from_data = reinterpret_cast<decltype(r.new_from_data)>(dlsym(r.library, "rsvg_handle_new_from_data"));
        r.render_document =
            reinterpret_cast<decltype(r.render_document)>(dlsym(r.library, "rsvg_handle_render_document"));
        // dlsym on a handle also searches the libraries it depends on, which is how a GObject
        // function is found through librsvg's handle.
        r.object_unref = reinterpret_cast<decltype(r.object_unref)>(dlsym(r.library, "g_object_unref"));
        if (!r.new_from_data || !r.render_document || !r.object_unref) {
            r.error = "librsvg-2.so.2 lacks rsvg_handle_render_document (2.46 or later is needed)";
            // Clearing the handle makes a partly resolved library look the same to callers as a
            // missing one.
            r.library = nullptr;
        }
        return r;
    }();
    return loaded;
}

// The bound also keeps later arithmetic in range: a mask is at most 4096 x 4096 = 16,777,216
// bytes, and both sides fit the int that cairo takes.
Result<void> check_size(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return fail("svg: {}x{} pixels cannot be drawn", width, height);
    return {};
}

// Cairo pads rows to its stride while the mask is packed, so rows are copied one at a time. With
// width 5 and stride 8, row 2 starts at byte 16 of the surface and at byte 10 of the mask.
AlphaMask copy_out(cairo_surface_t* surface, uint32_t width, uint32_t height) {
    const CairoLibrary& cairo = cairo_lib();
    // Pending drawing must reach the pixel buffer before it is read directly.
    cairo.cairo_surface_flush(surface);
    AlphaMask out{width, height, std::vector<uint8_t>(size_t(width) * height)};
    const uint8_t* data = cairo.cairo_image_surface_get_data(surface);
    const int stride = cairo.cairo_image_surface_get_stride(surface);
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(data + size_t(y) * size_t(stride), width, &out.pixels[size_t(y) * width]);
    return out;
}

cairo_matrix_t to_cairo(const svg_reader::Matrix& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

// A matrix cairo can invert, and an outline of finite points: cairo stops
// drawing altogether after either goes wrong once.
bool drawable(const svg_reader::Matrix& m, const std::vector<svg_reader::Segment>& outline) {
    // An infinite or NaN entry in the linear part carries through into det, so only the two
    // offsets need tests of their own. A scale of 0 gives det 0 and is turned away here.
    const double det = m.xx * m.yy - m.xy * m.yx;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(m.x0) || !std::isfinite(m.y0)) return false;
    for (const auto& s : outline)
        for (const auto& p : s.p)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Adds to the context's current path in the shape's own coordinates. The caller sets the matrix
// beforehand and clears the path afterwards.
void trace(cairo_t* cr, const std::vector<svg_reader::Segment>& outline) {
    const CairoLibrary& cairo = cairo_lib();
    using K = svg_reader::Segment::Kind;
    for (const auto& s : outline) {
        switch (s.kind) {
            case K::Move: cairo.cairo_move_to(cr, s.p[0].x, s.p[0].y); break;
            case K::Line: cairo.cairo_line_to(cr, s.p[0].x, s.p[0].y); break;
            case K::Cubic: cairo.cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y); break;
            case K::Close: cairo.cairo_close_path(cr); break;
        }
    }
}

cairo_fill_rule_t fill_rule(svg_reader::FillRule rule) {
    return rule == svg_reader::FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

void paint_shape(cairo_t* cr, const svg_reader::Shape& shape, const svg_reader::Matrix& base) {
    const CairoLibrary& cairo = cairo_lib();
    // The shape's transform applies first, then base. Since the matrix stays set while stroking,
    // line widths scale as well: width 2 under a scale of 3 covers 6 pixels.
    const svg_reader::Matrix m = base.after(shape.transform);
    if (!drawable(m, shape.outline)) return;
    const cairo_matrix_t cm = to_cairo(m);
    cairo.cairo_save(cr);
    cairo.cairo_set_matrix(cr, &cm);
    trace(cr, shape.outline);
    const svg_reader::Paint& p = shape.paint;
    if (p.fill) {
        cairo.cairo_set_fill_rule(cr, fill_rule(p.fill_rule));
        // The preserve form keeps the path, so the stroke below can use the same outline.
        cairo.cairo_fill_preserve(cr);
    }
    if (p.stroke && p.stroke_width > 0) {
        cairo.cairo_set_line_width(cr, p.stroke_width);
        cairo.cairo_set_line_cap(cr, p.cap == svg_reader::Cap::Round    ? CAIRO_LINE_CAP_ROUND
                                     : p.cap == svg_reader::Cap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                        : CAIRO_LINE_CAP_BUTT);
        cairo.cairo_set_line_join(cr, p.join == svg_reader::Join::Round   ? CAIRO_LINE_JOIN_ROUND
                                      : p.join == svg_reader::Join::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                          : CAIRO_LINE_JOIN_MITER);
        cairo.cairo_set_miter_limit(cr, p.miter_limit);
        cairo.cairo_stroke_preserve(cr);
    }
    // The path is not part of what cairo_save and cairo_restore cover. Left in place, this outline
    // would be drawn again with the next shape.
    cairo.cairo_new_path(cr);
    cairo.cairo_restore(cr);
}

// A clipped shape: drawn into a group, then painted through the union of the
// clip's fills (drawn into a group of their own, so overlapping clip shapes
// add up rather than cancel).
void paint_clipped(cairo_t* cr, const svg_reader::Shape& shape, const svg_reader::Clip& clip,
                   const svg_reader::Matrix& base) {
    const CairoLibrary& cairo = cairo_lib();
    cairo.cairo_push_group(cr);
    paint_shape(cr, shape, base);
    cairo_pattern_t* content = cairo.cairo_pop_group(cr);
    cairo.cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    // Clip shapes are measured in the user space of the shape they clip, so that shape's transform
    // applies to them as well.
    const svg_reader::Matrix user = base.after(shape.transform);
    for (const svg_reader::Shape& c : clip.shapes) {
        svg_reader::Shape area = c;
        // A clip counts by its geometry: fill, stroke and width read from the document are
        // dropped, and clip_rule takes the place of fill_rule.
        area.paint = svg_reader::Paint{};
        area.paint.fill_rule = c.paint.clip_rule;
        paint_shape(cr, area, user);
    }
    cairo_pattern_t* mask = cairo.cairo_pop_group(cr);
    // Without the save, content would replace the opaque source set in draw() and the following
    // shapes would be painted with it.
    cairo.cairo_save(cr);
    cairo.cairo_set_source(cr, content);
    cairo.cairo_mask(cr, mask);
    cairo.cairo_restore(cr);
    // cairo_pop_group hands its reference to the caller, so both patterns are released here.
    cairo.cairo_pattern_destroy(mask);
    cairo.cairo_pattern_destroy(content);
}

// The document's size fitted into the mask, and its view box into its size,
// both keeping their proportions and centred.
svg_reader::Matrix fit(const svg_reader::Picture& picture, uint32_t width, uint32_t height) {
    // For size 20x20, view box 0 0 10 10 and a 60x40 mask, outer is min(3, 2) = 2, inner is 2, s
    // is 4 and ox is 10, so view point (10, 10) lands on (50, 40). The reader refuses sizes that
    // are not positive, so no divisor is zero.
    const double outer = std::min(double(width) / picture.size.x, double(height) / picture.size.y);
    const double inner = std::min(picture.size.x / picture.view_size.x, picture.size.y / picture.view_size.y);
    const double ox = (double(width) - picture.size.x * outer) / 2;
    const double oy = (double(height) - picture.size.y * outer) / 2;
    // Subtracting the origin puts the view box's corner, not the point (0, 0), at the edge of the
    // fitted area.
    const double ix = (picture.size.x - picture.view_size.x * inner) / 2 - picture.view_origin.x * inner;
    const double iy = (picture.size.y - picture.view_size.y * inner) / 2 - picture.view_origin.y * inner;
    const double s = outer * inner;
    return {s, 0, 0, s, ox + outer * ix, oy + outer * iy};
}

AlphaMask draw(const svg_reader::Picture& picture, uint32_t width, uint32_t height) {
    const CairoLibrary& cairo = cairo_lib();
    cairo_surface_t* surface = cairo.cairo_image_surface_create(CAIRO_FORMAT_A8, int(width), int(height));
    cairo_t* cr = cairo.cairo_create(surface);
    // An A8 surface stores alpha alone, so the black is irrelevant and the alpha of 1 is what
    // marks coverage.
    cairo.cairo_set_source_rgba(cr, 0, 0, 0, 1);
    const svg_reader::Matrix base = fit(picture, width, height);
    for (const svg_reader::Shape& shape : picture.shapes) {
        if (shape.clip == svg_reader::kNoClip)
            paint_shape(cr, shape, base);
        else
            paint_clipped(cr, shape, picture.clips[size_t(shape.clip)], base);
    }
    cairo.cairo_destroy(cr);
    AlphaMask out = copy_out(surface, width, height);
    cairo.cairo_surface_destroy(surface);
    return out;
}
}  // namespace

Result<AlphaMask> rasterize_svg(std::span<const std::byte> svg, uint32_t width, uint32_t height) {
    if (auto ok = check_size(width, height); !ok) return std::unexpected(ok.error());
    // Tested before parsing, so a missing cairo is reported as such and does not cause librsvg to
    // be loaded.
    if (!cairo_lib().loaded()) return fail("svg: cairo is not available: {}", cairo_lib().error);
    auto picture = svg_reader::read(std::string_view(reinterpret_cast<const char*>(svg.data()), svg.size()));
    if (picture) return draw(*picture, width, height);
    // The reader's message can quote text from the document, hence the escaping.
    log::debug("ui::gpu", "svg: a document goes to librsvg: {}", common::escaped(picture.error().message()));
    return rasterize_svg_with_librsvg(svg, width, height);
}

Result<AlphaMask> rasterize_svg_with_librsvg(std::span<const std::byte> svg, uint32_t width, uint32_t height) {
    if (auto ok = check_size(width, height); !ok) return std::unexpected(ok.error());
    const Rsvg& lib = rsvg();
    if (!lib.library) return fail("svg: librsvg is not available: {}", lib.error);
    const CairoLibrary& cairo = cairo_lib();
    if (!cairo.loaded()) return fail("svg: cairo is not available: {}", cairo.error);
    // GLib wants this null going into a call. It stays null when the handle is created, so the
    // render call can reuse it.
    GError* error = nullptr;
    RsvgHandle* handle = lib.new_from_data(reinterpret_cast<const guint8*>(svg.data()), gsize(svg.size()), &error);
    if (!handle) {
        std::string msg = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return fail("svg: cannot read the document: {}", msg);
    }
    cairo_surface_t* surface = cairo.cairo_image_surface_create(CAIRO_FORMAT_A8, int(width), int(height));
    cairo_t* cr = cairo.cairo_create(surface);
    RsvgRectangle viewport{0, 0, double(width), double(height)};
    gboolean ok = lib.render_document(handle, cr, &viewport, &error);
    // The context and the handle are released before ok is looked at, so both outcomes share this;
    // the surface is still needed for the copy and is freed on each path.
    cairo.cairo_destroy(cr);
    lib.object_unref(handle);
    if (!ok) {
        std::string msg = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        cairo.cairo_surface_destroy(surface);
        return fail("svg: cannot draw the document: {}", msg);
    }
    AlphaMask out = copy_out(surface, width, height);
    cairo.cairo_surface_destroy(surface);
    return out;
}

}  // namespace ui
