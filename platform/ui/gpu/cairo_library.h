#pragma once
// cairo, opened on first use: icons, drawn paths and written images need it.
// Linked, cairo and the libraries it brings (pixman, whose start-up picks its
// CPU routines, fontconfig and two XCB extensions) were loaded and relocated
// before main() on every start, one of them binding symbols to the next; a
// window's first icons now open it.
//
// Callers go through cairo_lib() for every function cairo defines, and check
// loaded() first.

#include <cairo.h>

#include <string>

namespace ui {

#define NUVO_CAIRO_FUNCTIONS(X)       \
    X(cairo_close_path)               \
    X(cairo_create)                   \
    X(cairo_curve_to)                 \
    X(cairo_destroy)                  \
    X(cairo_fill)                     \
    X(cairo_fill_preserve)            \
    X(cairo_get_current_point)        \
    X(cairo_image_surface_create)     \
    X(cairo_image_surface_get_data)   \
    X(cairo_image_surface_get_stride) \
    X(cairo_line_to)                  \
    X(cairo_mask)                     \
    X(cairo_move_to)                  \
    X(cairo_new_path)                 \
    X(cairo_pattern_destroy)          \
    X(cairo_pop_group)                \
    X(cairo_push_group)               \
    X(cairo_push_group_with_content)  \
    X(cairo_restore)                  \
    X(cairo_save)                     \
    X(cairo_set_fill_rule)            \
    X(cairo_set_line_cap)             \
    X(cairo_set_line_join)            \
    X(cairo_set_line_width)           \
    X(cairo_set_matrix)               \
    X(cairo_set_miter_limit)          \
    X(cairo_set_source)               \
    X(cairo_set_source_rgba)          \
    X(cairo_status_to_string)         \
    X(cairo_stroke)                   \
    X(cairo_stroke_preserve)          \
    X(cairo_surface_destroy)          \
    X(cairo_surface_flush)            \
    X(cairo_surface_mark_dirty)       \
    X(cairo_surface_write_to_png)

struct CairoLibrary {
    // Why cairo is missing; empty once every function was found.
    std::string error;
#define NUVO_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
    NUVO_CAIRO_FUNCTIONS(NUVO_CAIRO_POINTER)
#undef NUVO_CAIRO_POINTER

    bool loaded() const { return error.empty(); }
};

// Opens the library the first time and never closes it (librsvg, opened
// later, draws through the same copy). Any thread.
const CairoLibrary& cairo_lib();

}  // namespace ui
