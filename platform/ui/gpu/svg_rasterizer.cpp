#include "ui/gpu/svg_rasterizer.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <thread>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace ui {

namespace {
// A mask bigger than this is refused: sizes come from layout, which a broken
// style could blow up.
constexpr uint32_t kMaxSide = 4096;

// librsvg is opened when first needed rather than linked: it brings about
// twenty-five libraries (Pango, GdkPixbuf, libxml2...) whose loading and
// relocation would otherwise come before main on every start.
struct Rsvg {
    void* library = nullptr;
    std::string error;
    decltype(&rsvg_handle_new_from_data) new_from_data = nullptr;
    decltype(&rsvg_handle_render_document) render_document = nullptr;
};

const Rsvg& rsvg() {
    static const Rsvg loaded = [] {
        Rsvg r;
        r.library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!r.library) {
            const char* why = dlerror();
            r.error = why ? why : "librsvg-2.so.2 cannot be opened";
            return r;
        }
        r.new_from_data = reinterpret_cast<decltype(r.new_from_data)>(dlsym(r.library, "rsvg_handle_new_from_data"));
        r.render_document =
            reinterpret_cast<decltype(r.render_document)>(dlsym(r.library, "rsvg_handle_render_document"));
        if (!r.new_from_data || !r.render_document) {
            r.error = "librsvg-2.so.2 lacks rsvg_handle_render_document (2.46 or later is needed)";
            r.library = nullptr;
        }
        return r;
    }();
    return loaded;
}
}  // namespace

void load_svg_support_ahead() {
    std::thread([] {
        // Drawing a first document also registers librsvg's types, which
        // would otherwise hold up the first icon.
        static constexpr char kEmpty[] = "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'/>";
        if (rsvg().library) (void)rasterize_svg(std::as_bytes(std::span(kEmpty, sizeof kEmpty - 1)), 1, 1);
    }).detach();
}

Result<AlphaMask> rasterize_svg(std::span<const std::byte> svg, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return fail("svg: {}x{} pixels cannot be drawn", width, height);
    const Rsvg& lib = rsvg();
    if (!lib.library) return fail("svg: librsvg is not available: {}", lib.error);
    GError* error = nullptr;
    RsvgHandle* handle = lib.new_from_data(reinterpret_cast<const guint8*>(svg.data()), gsize(svg.size()), &error);
    if (!handle) {
        std::string msg = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return fail("svg: cannot read the document: {}", msg);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, int(width), int(height));
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, double(width), double(height)};
    gboolean ok = lib.render_document(handle, cr, &viewport, &error);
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
