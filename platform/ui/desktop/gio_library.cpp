/*
 * Resolves the listed GIO functions into one process-wide table, or records why it could not.
 */
#include "ui/desktop/gio_library.h"

#include <string>

#include "ui/base/shared_library.h"

namespace ui::desktop {

namespace {
// g_object_unref lives in GObject, which GIO loads with itself.
constexpr const char* kGio = "libgio-2.0.so.0";
constexpr const char* kGObject = "libgobject-2.0.so.0";

GioLibrary open_gio() {
    GioLibrary lib;
    SharedLibraries gio({kGio, kGObject});
    if (!gio.open_error().empty()) {
        lib.error = gio.open_error();
        return lib;
    }
#define NUVO_GIO_FIND(name) gio.find(lib.name, #name);
    NUVO_GIO_FUNCTIONS(NUVO_GIO_FIND)
#undef NUVO_GIO_FIND
    if (!gio.missing().empty()) lib.error = std::string(kGio) + " lacks " + gio.missing();
    return lib;
}
}  // namespace

const GioLibrary& gio_lib() {
    // Threads racing here wait for a single open_gio(); a failed result is kept as well, so later
    // calls do not retry.
    static const GioLibrary lib = open_gio();
    return lib;
}

}  // namespace ui::desktop
