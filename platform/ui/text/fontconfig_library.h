#pragma once
// fontconfig, opened on first use. Text the program's own fonts cover never
// asks it anything (the registry lists the system's faces on the first lookup
// that needs them), so a start whose first frame needs none of them does not
// load and relocate it before main().
//
// Callers go through fontconfig_lib() for every function fontconfig defines,
// and check loaded() first.

#include <fontconfig/fontconfig.h>

#include <string>

namespace ui {

#define NUVO_FONTCONFIG_FUNCTIONS(X) \
    X(FcCharSetAddChar)              \
    X(FcCharSetCreate)               \
    X(FcCharSetDestroy)              \
    X(FcCharSetHasChar)              \
    X(FcCharSetIsSubset)             \
    X(FcCharSetMerge)                \
    X(FcConfigSubstitute)            \
    X(FcConfigUptoDate)              \
    X(FcDefaultSubstitute)           \
    X(FcFontList)                    \
    X(FcFontMatch)                   \
    X(FcFontSetDestroy)              \
    X(FcFontSort)                    \
    X(FcInit)                        \
    X(FcInitReinitialize)            \
    X(FcObjectSetBuild)              \
    X(FcObjectSetDestroy)            \
    X(FcPatternAddBool)              \
    X(FcPatternAddCharSet)           \
    X(FcPatternAddInteger)           \
    X(FcPatternAddString)            \
    X(FcPatternCreate)               \
    X(FcPatternDestroy)              \
    X(FcPatternGetBool)              \
    X(FcPatternGetCharSet)           \
    X(FcPatternGetInteger)           \
    X(FcPatternGetString)            \
    X(FcWeightFromOpenType)          \
    X(FcWeightToOpenType)

struct FontconfigLibrary {
    // Why fontconfig is missing; empty once every function was found.
    std::string error;
#define NUVO_FONTCONFIG_POINTER(name) decltype(&::name) name = nullptr;
    NUVO_FONTCONFIG_FUNCTIONS(NUVO_FONTCONFIG_POINTER)
#undef NUVO_FONTCONFIG_POINTER

    bool loaded() const { return error.empty(); }
};

// Opens the library the first time and never closes it (its configuration
// lives as long as the process). Any thread.
const FontconfigLibrary& fontconfig_lib();

}  // namespace ui
