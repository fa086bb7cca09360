/*
 * Looks up fontconfig's functions once per process and keeps them as a table of pointers. A
 * failure is logged and kept as the table's error text, which loaded() tests.
 */
#include "ui/text/fontconfig_library.h"

#include <string>

#include "ui/base/log.h"
#include "ui/base/shared_library.h"

namespace ui {

namespace {

constexpr const char* kFontconfig = "libfontconfig.so.1";

FontconfigLibrary open_fontconfig() {
    FontconfigLibrary lib;
    SharedLibraries fontconfig({kFontconfig});
    if (!fontconfig.open_error().empty()) {
        lib.error = fontconfig.open_error();
        log::error("ui::text", "text: {}; only registered fonts are known", lib.error);
        return lib;
    }
#define NUVO_FONTCONFIG_FIND(name) fontconfig.find(lib.name, #name);
    NUVO_FONTCONFIG_FUNCTIONS(NUVO_FONTCONFIG_FIND)
#undef NUVO_FONTCONFIG_FIND
    if (!fontconfig.missing().empty()) {
        // One missing function empties the whole table, so the pointers are either all set or all
        // null.
        lib = FontconfigLibrary{};
        lib.error = std::string(kFontconfig) + " lacks " + fontconfig.missing();
        log::error("ui::text", "text: {}; only registered fonts are known", lib.error);
    }
    return lib;
}

}  // namespace

const FontconfigLibrary& fontconfig_lib() {
    // A failed opening is kept as well: later calls return the same error without trying again.
    static const FontconfigLibrary lib = open_fontconfig();
    return lib;
}

}  // namespace ui
