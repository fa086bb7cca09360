/*
 * Resolves cairo's functions at run time into one table, built by the first call and kept, error
 * included, for every later one.
 */
#include "ui/gpu/cairo_library.h"

#include <string>

#include "ui/base/log.h"
#include "ui/base/shared_library.h"

namespace ui {

namespace {

constexpr const char* kCairo = "libcairo.so.2";

CairoLibrary open_cairo() {
    CairoLibrary lib;
    SharedLibraries cairo({kCairo});
    if (!cairo.open_error().empty()) {
        lib.error = cairo.open_error();
        log::error("ui::gpu", "cairo: {}; icons and paths are not drawn", lib.error);
        return lib;
    }
#define NUVO_CAIRO_FIND(name) cairo.find(lib.name, #name);
    NUVO_CAIRO_FUNCTIONS(NUVO_CAIRO_FIND)
#undef NUVO_CAIRO_FIND
    if (!cairo.missing().empty()) {
        // Drops the pointers already found, so a failed table holds none; the error is set
        // afterwards because this would erase it.
        lib = CairoLibrary{};
        lib.error = std::string(kCairo) + " lacks " + cairo.missing();
        log::error("ui::gpu", "cairo: {}; icons and paths are not drawn", lib.error);
    }
    return lib;
}

}  // namespace

const CairoLibrary& cairo_lib() {
    static const CairoLibrary lib = open_cairo();
    return lib;
}

}  // namespace ui
