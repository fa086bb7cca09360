/*
 * Binds ICU at run time and answers questions about characters, case, composition and text
 * boundaries through the bound functions. Every public function reaches ICU through icu(), which
 * opens the library on the first call and hands out the same read-only table afterwards. Case
 * mapping goes through one shared helper that tries plain ASCII first, while composition makes a
 * round trip through UTF-16. Breaks owns an iterator and a text handle: a successful set_text must
 * come before any movement, otherwise each move returns kDone.
 */
#include "ui/text/unicode.h"

#include <unicode/ucasemap.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <vector>

#include "common/utf8.h"
#include "ui/base/log.h"
#include "ui/base/shared_library.h"

namespace ui::unicode {

namespace {

constexpr std::string_view kTarget = "ui::text";

// ICU's headers rename every function to carry the library's version
// (u_charType is u_charType_72), so a name is spelled once expanded.
#define NUVO_ICU_SPELLED(name) #name
#define NUVO_ICU_NAME(name) NUVO_ICU_SPELLED(name)

// Each name listed here becomes both a typed pointer in Library and a symbol looked up in
// open_icu. One name that cannot be found turns the whole library off, not just its own feature.
#define NUVO_ICU_FUNCTIONS(X) \
    X(u_charType)             \
    X(u_hasBinaryProperty)    \
    X(u_isUAlphabetic)        \
    X(u_isUUppercase)         \
    X(u_strFromUTF8WithSub)   \
    X(u_strToUTF8)            \
    X(ubrk_close)             \
    X(ubrk_first)             \
    X(ubrk_following)         \
    X(ubrk_next)              \
    X(ubrk_open)              \
    X(ubrk_preceding)         \
    X(ubrk_setUText)          \
    X(ucasemap_open)          \
    X(ucasemap_utf8ToLower)   \
    X(ucasemap_utf8ToUpper)   \
    X(unorm2_getNFCInstance)  \
    X(unorm2_isNormalized)    \
    X(unorm2_normalize)       \
    X(utext_close)            \
    X(utext_openUTF8)

struct Library {
// decltype takes the signature from ICU's header without evaluating the name, so this creates no
// link-time dependency on ICU.
#define NUVO_ICU_POINTER(name) decltype(&::name) name = nullptr;
    NUVO_ICU_FUNCTIONS(NUVO_ICU_POINTER)
#undef NUVO_ICU_POINTER
    // The root locale's case mapping, shared: mapping through it only reads it.
    UCaseMap* root_case = nullptr;
    // Set only once every pointer has been found. root_case can still be null then, so case
    // mapping tests that instead.
    bool loaded = false;
};

Library open_icu() {
    Library lib;
    // The major version comes from the headers compiled against, because the symbol names carry it
    // too: with 72 this is "libicuuc.so.72".
    constexpr const char* kName = "libicuuc.so." NUVO_ICU_NAME(U_ICU_VERSION_MAJOR_NUM);
    // Never closed: ICU keeps caches that live as long as the process.
    SharedLibraries icu({kName});
    if (!icu.open_error().empty()) {
        log::error(kTarget, "text: ICU cannot be opened ({}); text has no Unicode properties", icu.open_error());
        return lib;
    }
#define NUVO_ICU_FIND(name) icu.find(lib.name, NUVO_ICU_NAME(name));
    NUVO_ICU_FUNCTIONS(NUVO_ICU_FIND)
#undef NUVO_ICU_FIND
    if (!icu.missing().empty()) {
        log::error(kTarget, "text: {} lacks {}; text has no Unicode properties", kName, icu.missing());
        // A fresh table, so that the pointers that were found do not escape in a half-filled one.
        return Library{};
    }
    UErrorCode status = U_ZERO_ERROR;
    lib.root_case = lib.ucasemap_open("", 0, &status);
    if (U_FAILURE(status)) lib.root_case = nullptr;
    lib.loaded = true;
    return lib;
}

const Library& icu() {
    // Initialised once even when threads race here. A failed opening is kept as well, so it is not
    // retried.
    static const Library lib = open_icu();
    return lib;
}

bool ascii(std::string_view text) {
    // Without the cast, a signed char would make bytes from 0x80 up negative, and they would pass
    // as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ascii_mapped(std::string_view text, bool to_upper) {
    std::string out(text);
    for (char& c : out) {
        if (to_upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!to_upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

using CaseMapping = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// ASCII text returns before icu() is called, so it never loads the library. Other text is repaired
// first, so the fallbacks below also return the repaired form.
std::string mapped(std::string_view text, bool to_upper) {
    if (ascii(text)) return ascii_mapped(text, to_upper);
    const std::string whole = common::utf8::lossy(text);
    const Library& lib = icu();
    if (!lib.root_case) return ascii_mapped(whole, to_upper);
    const CaseMapping map = to_upper ? lib.ucasemap_utf8ToUpper : lib.ucasemap_utf8ToLower;
    const auto length = static_cast<int32_t>(whole.size());
    std::string out(whole.size(), '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t need = map(lib.root_case, out.data(), static_cast<int32_t>(out.size()), whole.data(), length, &status);
    // Mapping can lengthen text: U+0390 is 2 bytes, but its uppercase is three characters of 2
    // bytes each. The first call then reports need = 6 and the second fills a buffer of that size.
    // The status must be cleared between them, since ICU functions do nothing when handed a
    // failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<size_t>(need), '\0');
        status = U_ZERO_ERROR;
        need = map(lib.root_case, out.data(), static_cast<int32_t>(out.size()), whole.data(), length, &status);
    }
    if (U_FAILURE(status)) return ascii_mapped(whole, to_upper);
    // The result may also be shorter: U+017F takes 2 bytes and its uppercase "S" takes 1.
    out.resize(static_cast<size_t>(need));
    return out;
}

}  // namespace

int8_t category(char32_t c) {
    const Library& lib = icu();
    return lib.loaded ? lib.u_charType(UChar32(c)) : int8_t(U_UNASSIGNED);
}

bool has(char32_t c, UProperty property) {
    const Library& lib = icu();
    return lib.loaded && lib.u_hasBinaryProperty(UChar32(c), property);
}

bool alphabetic(char32_t c) {
    // ASCII is answered here without opening ICU, unlike in category() and has().
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const Library& lib = icu();
    return lib.loaded && lib.u_isUAlphabetic(UChar32(c));
}

bool uppercase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    const Library& lib = icu();
    return lib.loaded && lib.u_isUUppercase(UChar32(c));
}

std::string lower(std::string_view utf8) { return mapped(utf8, false); }
std::string upper(std::string_view utf8) { return mapped(utf8, true); }

// None also covers ASCII, a missing ICU and any failure, so it means "keep the text you have". For
// "e" plus U+0301: 3 bytes become 2 units, out gets room for 7, normalising leaves 1 unit, and the
// result is 2 bytes.
std::optional<std::string> composed(std::string_view utf8) {
    if (ascii(utf8)) return std::nullopt;
    const Library& lib = icu();
    if (!lib.loaded) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = lib.unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return std::nullopt;
    // UTF-8 takes at least as many bytes as UTF-16 takes units.
    std::vector<UChar> text(utf8.size());
    int32_t units = 0;
    lib.u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &units, utf8.data(),
                             static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    if (lib.unorm2_isNormalized(nfc, text.data(), units, &status) && U_SUCCESS(status)) return std::nullopt;
    // A failed check falls through to normalising, which would refuse to run with the old error
    // still set.
    status = U_ZERO_ERROR;
    std::vector<UChar> out(static_cast<size_t>(units) * 3 + 1);
    int32_t got = lib.unorm2_normalize(nfc, text.data(), units, out.data(), static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(got));
        status = U_ZERO_ERROR;
        got = lib.unorm2_normalize(nfc, text.data(), units, out.data(), static_cast<int32_t>(out.size()), &status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    // A UTF-16 unit takes at most three bytes of UTF-8.
    std::string bytes(static_cast<size_t>(got) * 3, '\0');
    int32_t length = 0;
    lib.u_strToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), &length, out.data(), got, &status);
    if (U_FAILURE(status)) return std::nullopt;
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

Breaks::Breaks(Kind kind) {
    const Library& lib = icu();
    if (!lib.loaded) return;
    UErrorCode status = U_ZERO_ERROR;
    // Opened without text; set_text supplies it later, so one iterator can serve many texts.
    it_ = lib.ubrk_open(kind == Kind::Words ? UBRK_WORD : UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status) && it_) {
        lib.ubrk_close(it_);
        it_ = nullptr;
    }
}

Breaks::Breaks(std::string_view text, Kind kind) : Breaks(kind) { set_text(text); }

bool Breaks::set_text(std::string_view text) {
    // Cleared first, so that any early return below leaves ok() false even if an earlier text had
    // been set.
    has_text_ = false;
    if (!it_) return false;
    const Library& lib = icu();
    UErrorCode status = U_ZERO_ERROR;
    // A null text_ makes ICU allocate a handle; later calls pass the existing one back for reuse.
    UText* opened = lib.utext_openUTF8(text_, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status) || !opened) return false;
    text_ = opened;
    lib.ubrk_setUText(it_, text_, &status);
    has_text_ = U_SUCCESS(status);
    return has_text_;
}

Breaks::~Breaks() {
    // A non-null handle implies that ICU was loaded, so the close pointers are valid here.
    if (it_) icu().ubrk_close(it_);
    if (text_) icu().utext_close(text_);
}

// With Graphemes over "e", U+0301, "x", first() gives 0, then next() gives 3, 4 and kDone: the
// accent's 2 bytes stay with the "e".
int32_t Breaks::first() { return ok() ? icu().ubrk_first(it_) : kDone; }
int32_t Breaks::next() { return ok() ? icu().ubrk_next(it_) : kDone; }
int32_t Breaks::following(int32_t offset) { return ok() ? icu().ubrk_following(it_, offset) : kDone; }
int32_t Breaks::preceding(int32_t offset) { return ok() ? icu().ubrk_preceding(it_, offset) : kDone; }

}  // namespace ui::unicode
