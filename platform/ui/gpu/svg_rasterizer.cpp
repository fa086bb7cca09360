#include "ui/gpu/svg_rasterizer.h"

#include <algorithm>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace ui {

namespace {
// A mask bigger than this is refused: sizes come from layout, which a broken
// style could blow up.
constexpr uint32_t kMaxSide = 4096;
}

Result<AlphaMask> rasterize_svg(std::span<const std::byte> svg, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return fail("svg: {}x{} pixels cannot be drawn", width, height);
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), gsize(svg.size()), &error);
    if (!handle) {
        std::string msg = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return fail("svg: cannot read the document: {}", msg);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, int(width), int(height));
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, double(width), double(height)};
    gboolean ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!ok) {
        std::string msg = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        return fail("svg: cannot draw the document: {}", msg);
    }
    cairo_surface_flush(surface);
    AlphaMask out{width, height, std::vector<uint8_t>(size_t(width) * height)};
    const uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(data + size_t(y) * size_t(stride), width, &out.pixels[size_t(y) * width]);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace ui
