#include "ui/gpu/cairo_library.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "ui/base/log.h"

namespace ui {

namespace {

constexpr const char* kCairo = "libcairo.so.2";

CairoLibrary open_cairo() {
    CairoLibrary lib;
    void* handle = dlopen(kCairo, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        lib.error = why ? why : "libcairo.so.2 cannot be opened";
        log::error("ui::gpu", "cairo: {}; icons and paths are not drawn", lib.error);
        return lib;
    }
    std::string missing;
    auto find = [&](auto& slot, const char* name) {
        void* p = dlsym(handle, name);
        if (!p) missing += missing.empty() ? name : std::string(", ") + name;
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    };
#define NUVO_CAIRO_FIND(name) find(lib.name, #name);
    NUVO_CAIRO_FUNCTIONS(NUVO_CAIRO_FIND)
#undef NUVO_CAIRO_FIND
    if (!missing.empty()) {
        lib = CairoLibrary{};
        lib.error = std::string(kCairo) + " lacks " + missing;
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
