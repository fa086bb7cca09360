/*
 * Fills the shared table of OpenGL function pointers from a caller's lookup, and reads the
 * context's version through it.
 */
#include "ui/gpu/gl_api.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <type_traits>

namespace ui::gl {

namespace {
std::mutex loading;
}  // namespace

Result<void> load(ProcAddress lookup) {
    std::lock_guard lock(loading);
    std::string missing;
    auto find = [&](auto& slot, const char* name) {
        void* p = lookup(name);
        if (!p) missing += missing.empty() ? name : std::string(", ") + name;
        // Stored even when null, so a failed load leaves the missing functions null.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    };
#define NUVO_GL_FIND(type, name) find(name, "gl" #name);
    NUVO_GL_FUNCTIONS(NUVO_GL_FIND)
#undef NUVO_GL_FIND
    if (!missing.empty()) return fail("gpu: the OpenGL library lacks {}", missing);
    return {};
}

int version() {
    const auto* text = reinterpret_cast<const char*>(GetString(GL_VERSION));
    int major = 0, minor = 0;
    // Text starting with 3.3 gives 33; text that does not begin with two dotted numbers gives 0.
    if (!text || std::sscanf(text, "%d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}

}  // namespace ui::gl
