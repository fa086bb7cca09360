#include "ui/text/fontconfig_library.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "ui/base/log.h"

namespace ui {

namespace {

constexpr const char* kFontconfig = "libfontconfig.so.1";

FontconfigLibrary open_fontconfig() {
    FontconfigLibrary lib;
    void* handle = dlopen(kFontconfig, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        lib.error = why ? why : "libfontconfig.so.1 cannot be opened";
        log::error("ui::text", "text: {}; only registered fonts are known", lib.error);
        return lib;
    }
    std::string missing;
    auto find = [&](auto& slot, const char* name) {
        void* p = dlsym(handle, name);
        if (!p) missing += missing.empty() ? name : std::string(", ") + name;
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    };
#define NUVO_FONTCONFIG_FIND(name) find(lib.name, #name);
    NUVO_FONTCONFIG_FUNCTIONS(NUVO_FONTCONFIG_FIND)
#undef NUVO_FONTCONFIG_FIND
    if (!missing.empty()) {
        lib = FontconfigLibrary{};
        lib.error = std::string(kFontconfig) + " lacks " + missing;
        log::error("ui::text", "text: {}; only registered fonts are known", lib.error);
    }
    return lib;
}

}  // namespace

const FontconfigLibrary& fontconfig_lib() {
    static const FontconfigLibrary lib = open_fontconfig();
    return lib;
}

}  // namespace ui
