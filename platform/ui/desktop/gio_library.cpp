#include "ui/desktop/gio_library.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace ui::desktop {

namespace {
// g_object_unref lives in GObject, which GIO loads with itself.
constexpr const char* kGio = "libgio-2.0.so.0";
constexpr const char* kGObject = "libgobject-2.0.so.0";

GioLibrary open_gio() {
    GioLibrary lib;
    void* gio = dlopen(kGio, RTLD_NOW | RTLD_LOCAL);
    void* gobject = gio ? dlopen(kGObject, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!gio || !gobject) {
        const char* why = dlerror();
        lib.error = why ? why : "GIO cannot be opened";
        return lib;
    }
    std::string missing;
    auto find = [&](auto& slot, const char* name) {
        void* p = dlsym(gio, name);
        if (!p) p = dlsym(gobject, name);
        if (!p) missing += missing.empty() ? name : std::string(", ") + name;
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    };
#define NUVO_GIO_FIND(name) find(lib.name, #name);
    NUVO_GIO_FUNCTIONS(NUVO_GIO_FIND)
#undef NUVO_GIO_FIND
    if (!missing.empty()) lib.error = std::string(kGio) + " lacks " + missing;
    return lib;
}
}  // namespace

const GioLibrary& gio_lib() {
    static const GioLibrary lib = open_gio();
    return lib;
}

}  // namespace ui::desktop
