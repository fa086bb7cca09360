#pragma once
// The faces the text system knows: registered blobs first, then fontconfig's
// system fonts (listed on first need). A face is described cheaply and loaded
// (FreeType + HarfBuzz) only when it is first used. Internal to the text system.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/base/asset_source.h"
#include "ui/base/error.h"
#include "ui/text/font.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;

namespace ui {

// A system face's file while its face is loaded (font_registry.cpp).
struct FaceFile;

struct FaceEntry {
    std::string family;
    float weight = 400;
    FontStyle style = FontStyle::Normal;
    bool registered = false;
    // Source: bytes in memory, or a file with a face index (fontconfig's
    // encoding: named instance in the upper 16 bits).
    AssetBytes data;
    std::string file;
    long index = 0;

    // A heavier face made from a lighter one (`base`, an index into the
    // registry) when a family lacks the weight asked for: it shares the base's
    // loaded face, its outlines are widened by `embolden` (a fraction of the
    // em) and each of its advances grows by as much.
    std::optional<uint32_t> base;
    float embolden = 0;

    // Loaded lazily. A system face reads its file through `opened` rather
    // than mapping it, so that a file cut short while the program runs fails
    // a read instead of faulting the process.
    bool load_tried = false;
    std::shared_ptr<FaceFile> opened;
    // Why the face does not load (or no longer does); empty otherwise.
    std::string failure;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    bool color = false;
    bool scalable = true;
    bool fixed_pitch = false;
    FontMetrics metrics;
};

// Every character some system face has; made from fontconfig's listing.
struct SystemChars;

class FontRegistry {
public:
    FontRegistry();
    ~FontRegistry();
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    Result<void> add_blobs(std::span<const AssetBytes> blobs);
    std::vector<std::string> family_names();
    // The families of the registered faces (no system listing needed).
    std::vector<std::string> registered_family_names() const;
    // Fontconfig's families and the reading of its configuration they were
    // listed from.
    struct SystemFamilies {
        uint64_t reading = 0;
        std::vector<std::string> names;  // empty when fontconfig fails to start
    };
    // Fontconfig's families, its configuration read again first when a font
    // folder changed since; listed afresh unless that reading is still
    // `known`, when there is nothing new (none). Safe on any thread.
    static std::optional<SystemFamilies> system_families(std::optional<uint64_t> known = std::nullopt);
    // Lists the system's faces again when fontconfig's configuration changed
    // since they were listed (a font installed or removed while the program
    // runs), reading it again first when a font folder or configuration file
    // changed: faces not known yet are added, and what was cached of
    // defaults and fallbacks is dropped. Ids handed out stay valid. True when
    // something was listed again.
    bool refresh_system();

    // The face of `family` closest to weight and style; none when the family is unknown.
    std::optional<FontId> match(const std::string& family, FontWeight weight, FontStyle style);
    // A face for a family name the registry does not know, as fontconfig substitutes it.
    FontId system_default(const std::string& family, FontWeight weight, FontStyle style);
    // A face that has a glyph for every character of `chars` that needs one
    // (needs_glyph): registered faces first (monospaced ones first when
    // `prefer_fixed`, so a terminal's symbols keep its cell), then fontconfig's
    // order, monospaced families first when `prefer_fixed`. With `color` only a
    // colour face will do. Cached, the misses too.
    std::optional<FontId> system_fallback(std::u32string_view chars, bool color, bool prefer_fixed = false);

    // The loaded face, or nullptr when it cannot be loaded or its file stopped
    // reading after it was opened (`failure` then says why).
    FaceEntry* load(FontId id);
    const FaceEntry* entry(FontId id) const;
    uint32_t glyph_index(FontId id, char32_t cp);

private:
    void ensure_system();
    std::optional<FontId> find_file(const std::string& file, long index);
    bool covers(FontId id, std::u32string_view chars);
    std::optional<FontId> pick(const std::vector<uint32_t>& candidates, FontWeight weight, FontStyle style) const;
    // `id`, or a face made heavier from it when it is much lighter than `weight`.
    FontId heavier(FontId id, FontWeight weight);

    FT_Library ft_ = nullptr;
    std::vector<FaceEntry> faces_;
    std::unordered_map<std::string, std::vector<uint32_t>> registered_families_;  // lower-cased
    std::unordered_map<std::string, std::vector<uint32_t>> system_families_;      // lower-cased
    std::unordered_map<std::string, uint32_t> by_file_;                           // "file\nindex"
    // Keyed by the characters after one character of flags.
    std::unordered_map<std::u32string, std::optional<FontId>> fallback_cache_;
    std::unordered_map<std::string, FontId> default_cache_;
    std::unordered_map<uint64_t, uint32_t> heavier_;  // by base face and weight
    // Every character some system face has (none when unknown): a cluster
    // with a character outside it is in no system face, which a flood of
    // random text asks of fontconfig thousands of times.
    std::shared_ptr<const SystemChars> system_chars_;
    bool system_listed_ = false;
    // The reading of fontconfig's configuration that the system's faces
    // were listed from.
    uint64_t listed_reading_ = 0;
};

}  // namespace ui
