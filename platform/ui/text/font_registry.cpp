#include "ui/text/font_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include "common/escape.h"
#include "common/program_file.h"
#include "common/unique_fd.h"
#include "ui/base/log.h"
#include "ui/base/start_marks.h"
#include "ui/text/cluster.h"
#include "ui/text/fontconfig_library.h"

namespace ui {

namespace {

constexpr std::string_view kTarget = "ui::text";

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A system face as fontconfig lists it.
struct SystemFace {
    std::string family;
    std::string file;
    int index = 0;
    float weight = 400;
    FontStyle style = FontStyle::Normal;
};

struct SystemFonts {
    std::vector<SystemFace> faces;
    std::shared_ptr<const SystemChars> chars;  // none when not asked for
};

}  // namespace

// A system face's file, which FreeType reads through the descriptor (and
// HarfBuzz through FreeType) instead of through a mapping: a mapped file cut
// short while the program runs takes the process down at the next look at a
// page past its new end. A read that comes back short of what the file held
// when it was opened marks it damaged; the registry then stops loading the face.
struct FaceFile {
    common::UniqueFd fd;
    unsigned long size = 0;  // bytes when opened
    bool damaged = false;
    FT_StreamRec stream{};
};

// Every character some system face has: their character sets merged.
struct SystemChars {
    FcCharSet* set = fontconfig_lib().FcCharSetCreate();
    SystemChars() = default;
    SystemChars(const SystemChars&) = delete;
    SystemChars& operator=(const SystemChars&) = delete;
    ~SystemChars() { fontconfig_lib().FcCharSetDestroy(set); }
    bool has(char32_t c) const { return fontconfig_lib().FcCharSetHasChar(set, c); }
};

namespace {

std::shared_ptr<const SystemChars> chars_of(FcFontSet* set) {
    const FontconfigLibrary& fc = fontconfig_lib();
    auto all = std::make_shared<SystemChars>();
    for (int i = 0; i < set->nfont; ++i) {
        FcCharSet* cs = nullptr;
        if (fc.FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch)
            fc.FcCharSetMerge(all->set, cs, nullptr);
    }
    return all;
}

// How many times this process read fontconfig's configuration again.
std::atomic<uint64_t> g_readings{0};
std::mutex g_reading;

// Reads fontconfig's configuration again when a font folder or configuration
// file changed since it was read, as after a font was installed: fontconfig
// looks by itself only every 30 s, and the program would meanwhile list and
// match fonts that are no longer all there is. Returns the count of readings.
uint64_t bring_fontconfig_up_to_date() {
    const FontconfigLibrary& fc = fontconfig_lib();
    if (!fc.loaded() || !fc.FcInit()) return g_readings.load();
    std::lock_guard lock(g_reading);
    if (!fc.FcConfigUptoDate(nullptr)) {
        if (fc.FcInitReinitialize()) {
            ++g_readings;
            log::info(kTarget, "text: the system's fonts changed; fontconfig read them again");
        } else {
            log::warn(kTarget, "text: the system's fonts changed, and fontconfig failed to read them again");
        }
    }
    return g_readings.load();
}

// Every face fontconfig knows, and with `chars` the characters they have; none
// when it fails to start.
std::optional<SystemFonts> list_system_faces(bool chars) {
    const FontconfigLibrary& fc = fontconfig_lib();
    if (!fc.loaded() || !fc.FcInit()) return std::nullopt;
    SystemFonts out;
    FcPattern* pattern = fc.FcPatternCreate();
    FcObjectSet* objects =
        chars ? fc.FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_CHARSET, nullptr)
              : fc.FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = fc.FcFontList(nullptr, pattern, objects);
    if (set) {
        out.faces.reserve(size_t(set->nfont));
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            FcChar8* family = nullptr;
            FcChar8* file = nullptr;
            int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            if (fc.FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch) continue;
            if (fc.FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
            fc.FcPatternGetInteger(p, FC_INDEX, 0, &index);
            fc.FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
            fc.FcPatternGetInteger(p, FC_SLANT, 0, &slant);
            out.faces.push_back(SystemFace{reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(file),
                                           index, float(fc.FcWeightToOpenType(weight)),
                                           slant == FC_SLANT_ITALIC    ? FontStyle::Italic
                                           : slant == FC_SLANT_OBLIQUE ? FontStyle::Oblique
                                                                       : FontStyle::Normal});
        }
        if (chars) out.chars = chars_of(set);
        fc.FcFontSetDestroy(set);
    }
    fc.FcObjectSetDestroy(objects);
    fc.FcPatternDestroy(pattern);
    return out;
}

std::string ot_name(hb_face_t* face, hb_ot_name_id_t id) {
    hb_language_t en = hb_language_from_string("en", -1);
    unsigned len = hb_ot_name_get_utf8(face, id, en, nullptr, nullptr);
    if (len == 0) {
        en = HB_LANGUAGE_INVALID;
        len = hb_ot_name_get_utf8(face, id, en, nullptr, nullptr);
    }
    if (len == 0) return {};
    std::string out(len + 1, '\0');
    unsigned cap = len + 1;
    hb_ot_name_get_utf8(face, id, en, &cap, out.data());
    out.resize(cap);
    return out;
}

// Describes a face: typographic family first (name ID 16), weight and slant
// from the style tables. Takes the face.
std::optional<FaceEntry> describe(hb_face_t* face, unsigned index) {
    if (hb_face_get_glyph_count(face) == 0) {
        hb_face_destroy(face);
        return std::nullopt;
    }
    FaceEntry e;
    e.family = ot_name(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    if (e.family.empty()) e.family = ot_name(face, HB_OT_NAME_ID_FONT_FAMILY);
    hb_font_t* font = hb_font_create(face);
    e.weight = hb_style_get_value(font, HB_STYLE_TAG_WEIGHT);
    if (hb_style_get_value(font, HB_STYLE_TAG_ITALIC) > 0.5f)
        e.style = FontStyle::Italic;
    else if (std::fabs(hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE)) > 0.5f)
        e.style = FontStyle::Oblique;
    hb_font_destroy(font);
    hb_face_destroy(face);
    if (e.family.empty()) return std::nullopt;
    e.index = long(index);
    return e;
}

// A single font (not a collection) built into the program, whose tables are
// read through the program's file as HarfBuzz asks for them: naming the
// bundled fonts at start then leaves their pages out of resident memory
// until a face is drawn with.
class FileTables {
public:
    // Nullopt when the bytes are not in the program's file or are not one font.
    static std::optional<FileTables> open(std::span<const std::byte> bytes) {
        auto file = common::ProgramFile::containing(bytes);
        if (!file) return std::nullopt;
        std::byte header[12];
        if (!file->read(0, header)) return std::nullopt;
        const uint32_t version = be32(header);
        if (version != 0x00010000 && version != HB_TAG('O', 'T', 'T', 'O') && version != HB_TAG('t', 'r', 'u', 'e'))
            return std::nullopt;
        const unsigned count = be16(header + 4);
        std::vector<std::byte> records(size_t(count) * 16);
        if (!file->read(sizeof header, records)) return std::nullopt;
        FileTables out(std::move(*file));
        for (unsigned i = 0; i < count; ++i) {
            const std::byte* r = records.data() + size_t(i) * 16;
            out.tables_.push_back({be32(r), be32(r + 8), be32(r + 12)});
        }
        return out;
    }

    // A face whose tables come from this; it must outlive the face.
    hb_face_t* face() { return hb_face_create_for_tables(&FileTables::table, this, nullptr); }

private:
    struct Table {
        hb_tag_t tag;
        uint32_t offset;
        uint32_t length;
    };
    explicit FileTables(common::ProgramFile file) : file_(std::move(file)) {}

    static uint32_t be16(const std::byte* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
    static uint32_t be32(const std::byte* p) { return be16(p) << 16 | be16(p + 2); }

    // A table HarfBuzz asks for, copied; empty when missing or unreadable
    // (as a table past the end of a blob in memory reads).
    static hb_blob_t* table(hb_face_t*, hb_tag_t tag, void* self) {
        const auto* t = static_cast<const FileTables*>(self);
        for (const Table& entry : t->tables_) {
            if (entry.tag != tag || entry.length == 0) continue;
            auto* copy = static_cast<std::byte*>(std::malloc(entry.length));
            if (!copy) return hb_blob_get_empty();
            if (!t->file_.read(entry.offset, {copy, entry.length})) {
                std::free(copy);
                return hb_blob_get_empty();
            }
            return hb_blob_create(reinterpret_cast<const char*>(copy), entry.length, HB_MEMORY_MODE_WRITABLE, copy,
                                  std::free);
        }
        return hb_blob_get_empty();
    }

    common::ProgramFile file_;
    std::vector<Table> tables_;
};

// Every face of `bytes` that names a family.
std::vector<FaceEntry> describe_all(const AssetBytes& bytes) {
    std::vector<FaceEntry> out;
    if (auto tables = FileTables::open(bytes.bytes())) {
        if (auto e = describe(tables->face(), 0)) {
            out.push_back(std::move(*e));
            return out;
        }
    }
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.bytes().data()), unsigned(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    const unsigned count = hb_face_count(blob);
    for (unsigned i = 0; i < count; ++i)
        if (auto e = describe(hb_face_create(blob, i), i)) out.push_back(std::move(*e));
    hb_blob_destroy(blob);
    return out;
}

// FreeType's reader of a FaceFile. A count of 0 is a seek, answered 0 when it
// lands inside the file. FreeType asks past the end only when it takes what
// there is; a read that ends short inside the size the file had is damage.
unsigned long read_face_file(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto* file = static_cast<FaceFile*>(stream->descriptor.pointer);
    if (count == 0) return offset <= file->size ? 0 : 1;
    if (offset >= file->size) return 0;
    const unsigned long want = std::min(count, file->size - offset);
    unsigned long got = 0;
    while (got < want) {
        const ssize_t n = ::pread(file->fd.get(), buffer + got, want - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<unsigned long>(n);
    }
    if (got < want) file->damaged = true;
    return got;
}

// Opens a system face's file for FreeType; the error says why it cannot be.
Result<std::shared_ptr<FaceFile>> open_face_file(const std::string& path) {
    auto file = std::make_shared<FaceFile>();
    file->fd = common::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file->fd) return fail("text: {} does not open: {}", common::quoted(path), os_error(errno));
    struct stat st {};
    if (::fstat(file->fd.get(), &st) != 0)
        return fail("text: {} does not open: {}", common::quoted(path), os_error(errno));
    file->size = static_cast<unsigned long>(st.st_size);
    file->stream.size = file->size;
    file->stream.descriptor.pointer = file.get();
    file->stream.read = &read_face_file;
    return file;
}

float style_distance(FontStyle want, FontStyle have) {
    if (want == have) return 0;
    if (want != FontStyle::Normal && have != FontStyle::Normal) return 1;
    return 2;
}

// CSS font matching's weight preference, flattened to one number: below 400 the
// lighter faces come first, above 500 the heavier ones, 400 and 500 try each other.
float weight_distance(float want, float have) {
    float d = std::fabs(want - have);
    if (want >= 400 && want <= 500 && have >= want && have <= 500) return d * 0.5f;
    if (want < 400 && have > want) return d + 1000;
    if (want > 500 && have < want) return d + 1000;
    if (want >= 400 && want <= 500 && have < want) return d + 500;
    return d;
}

}  // namespace

FontRegistry::FontRegistry() {
    if (FT_Init_FreeType(&ft_) != 0) {
        ft_ = nullptr;
        log::error(kTarget, "text: freetype failed to start");
    }
}

FontRegistry::~FontRegistry() {
    for (auto& f : faces_) {
        if (f.base) continue;  // its face is its base's
        if (f.hb) hb_font_destroy(f.hb);
        if (f.ft) FT_Done_Face(f.ft);
    }
    if (ft_) FT_Done_FreeType(ft_);
}

Result<void> FontRegistry::add_blobs(std::span<const AssetBytes> blobs) {
    std::vector<FaceEntry> added;
    for (size_t b = 0; b < blobs.size(); ++b) {
        const auto& bytes = blobs[b];
        size_t before = added.size();
        for (FaceEntry& e : describe_all(bytes)) {
            e.registered = true;
            e.data = bytes;
            added.push_back(std::move(e));
        }
        if (added.size() == before)
            return fail("text: font {} of {} ({} bytes) is not a font", b + 1, blobs.size(), bytes.size());
    }
    for (auto& e : added) {
        uint32_t id = uint32_t(faces_.size());
        registered_families_[lower(e.family)].push_back(id);
        faces_.push_back(std::move(e));
    }
    fallback_cache_.clear();
    return {};
}

void FontRegistry::ensure_system() {
    if (system_listed_) return;
    system_listed_ = true;
    listed_reading_ = g_readings.load();
    start::mark("system fonts wanted");
    // Only now does fontconfig start: a program whose text the registered
    // fonts cover never holds its configuration, caches and patterns.
    auto listed = list_system_faces(true);
    start::mark("system fonts listed");
    if (!listed) {
        log::warn(kTarget, "text: fontconfig failed to start; only registered fonts are known");
        return;
    }
    system_chars_ = std::move(listed->chars);
    for (SystemFace& f : listed->faces) {
        std::string key = f.file + "\n" + std::to_string(f.index);
        if (by_file_.contains(key)) continue;
        FaceEntry e;
        e.family = std::move(f.family);
        e.file = std::move(f.file);
        e.index = f.index;
        e.weight = f.weight;
        e.style = f.style;
        uint32_t id = uint32_t(faces_.size());
        by_file_[key] = id;
        system_families_[lower(e.family)].push_back(id);
        faces_.push_back(std::move(e));
    }
}

std::vector<std::string> FontRegistry::family_names() {
    ensure_system();
    std::set<std::string> names;
    for (const auto& f : faces_) names.insert(f.family);
    return {names.begin(), names.end()};
}

std::vector<std::string> FontRegistry::registered_family_names() const {
    std::set<std::string> names;
    for (const auto& f : faces_)
        if (f.registered) names.insert(f.family);
    return {names.begin(), names.end()};
}

bool FontRegistry::refresh_system() {
    const uint64_t reading = bring_fontconfig_up_to_date();
    if (!system_listed_ || reading == listed_reading_) return false;
    system_listed_ = false;
    ensure_system();
    default_cache_.clear();
    fallback_cache_.clear();
    return true;
}

std::optional<FontRegistry::SystemFamilies> FontRegistry::system_families(std::optional<uint64_t> known) {
    SystemFamilies out{.reading = bring_fontconfig_up_to_date(), .names = {}};
    if (known == out.reading) return std::nullopt;
    auto listed = list_system_faces(false);
    if (!listed) return out;
    std::set<std::string> names;
    for (auto& f : listed->faces) names.insert(std::move(f.family));
    out.names.assign(names.begin(), names.end());
    return out;
}

std::optional<FontId> FontRegistry::pick(const std::vector<uint32_t>& candidates, FontWeight weight,
                                         FontStyle style) const {
    std::optional<FontId> best;
    float best_score = 0;
    for (uint32_t id : candidates) {
        const auto& f = faces_[id];
        float score = style_distance(style, f.style) * 10000 + weight_distance(weight.value, f.weight);
        if (!best || score < best_score) best = FontId{id}, best_score = score;
    }
    return best;
}

std::optional<FontId> FontRegistry::match(const std::string& family, FontWeight weight, FontStyle style) {
    std::string key = lower(family);
    std::optional<FontId> found;
    if (auto it = registered_families_.find(key); it != registered_families_.end()) {
        found = pick(it->second, weight, style);
    } else {
        ensure_system();
        if (auto sys = system_families_.find(key); sys != system_families_.end())
            found = pick(sys->second, weight, style);
    }
    if (!found) return std::nullopt;
    return heavier(*found, weight);
}

FontId FontRegistry::heavier(FontId id, FontWeight weight) {
    // Semibold and heavier asked of a family whose closest face is at least
    // two steps lighter: widen that face's outlines, as desktop text stacks do.
    // A bold missing 300 units widens by a 24th of the em, FreeType's own
    // emboldening; less missing weight widens less, more widens more.
    constexpr float kFrom = 600, kMissing = 150, kBoldMissing = 300, kBoldStrength = 1.0f / 24;
    const float want = std::min(weight.value, 1000.0f);
    if (!(want >= kFrom) || faces_[id.value].base || want - faces_[id.value].weight < kMissing) return id;
    const FaceEntry* base = load(id);
    if (!base || !base->scalable || base->color) return id;
    const uint64_t key = (uint64_t(id.value) << 32) | uint64_t(std::lround(want));
    if (auto it = heavier_.find(key); it != heavier_.end()) return FontId{it->second};
    FaceEntry made;
    made.family = base->family;
    made.weight = want;
    made.style = base->style;
    made.registered = base->registered;
    made.base = id.value;
    made.embolden = (want - base->weight) / kBoldMissing * kBoldStrength;
    const uint32_t made_id = uint32_t(faces_.size());
    faces_.push_back(std::move(made));
    heavier_.emplace(key, made_id);
    return FontId{made_id};
}

std::optional<FontId> FontRegistry::find_file(const std::string& file, long index) {
    std::string key = file + "\n" + std::to_string(index);
    if (auto it = by_file_.find(key); it != by_file_.end()) return FontId{it->second};
    return std::nullopt;
}

FontId FontRegistry::system_default(const std::string& family, FontWeight weight, FontStyle style) {
    std::string key = lower(family) + "\n" + std::to_string(int(weight.value)) + "\n" + std::to_string(int(style));
    if (auto it = default_cache_.find(key); it != default_cache_.end()) return it->second;
    ensure_system();
    const FontconfigLibrary& fc = fontconfig_lib();
    std::optional<FontId> found;
    if (fc.loaded()) {
        FcPattern* p = fc.FcPatternCreate();
        fc.FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        fc.FcPatternAddInteger(p, FC_WEIGHT, fc.FcWeightFromOpenType(int(weight.value)));
        fc.FcPatternAddInteger(p, FC_SLANT, style == FontStyle::Normal ? FC_SLANT_ROMAN : FC_SLANT_ITALIC);
        fc.FcConfigSubstitute(nullptr, p, FcMatchPattern);
        fc.FcDefaultSubstitute(p);
        FcResult result;
        if (FcPattern* m = fc.FcFontMatch(nullptr, p, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            if (fc.FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
                fc.FcPatternGetInteger(m, FC_INDEX, 0, &index);
                found = find_file(reinterpret_cast<const char*>(file), index);
            }
            fc.FcPatternDestroy(m);
        }
        fc.FcPatternDestroy(p);
    }
    if (!found) {
        // No fontconfig answer: any face at all, registered ones first.
        if (!registered_families_.empty())
            found = pick(registered_families_.begin()->second, weight, style);
        else if (!faces_.empty())
            found = FontId{0};
    }
    FontId id = found.value_or(FontId{0});
    default_cache_[key] = id;
    return id;
}

bool FontRegistry::covers(FontId id, std::u32string_view chars) {
    for (char32_t c : chars)
        if (needs_glyph(c) && glyph_index(id, c) == 0) return false;
    return true;
}

std::optional<FontId> FontRegistry::system_fallback(std::u32string_view chars, bool color, bool prefer_fixed) {
    std::u32string key(1, char32_t((color ? 1 : 0) | (prefer_fixed ? 2 : 0)));
    key.append(chars);
    if (auto it = fallback_cache_.find(key); it != fallback_cache_.end()) return it->second;
    std::optional<FontId> found;
    // Registered faces first: the program's own fonts cover its private-use symbols.
    for (int pass = prefer_fixed ? 0 : 1; pass < 2 && !found; ++pass)
        for (uint32_t id = 0; id < faces_.size() && !found; ++id)
            // covers() loads the face, which tells whether it is monospaced and in colour.
            if (faces_[id].registered && !faces_[id].base && covers(FontId{id}, chars) && faces_[id].ft &&
                (pass == 1 || faces_[id].fixed_pitch) && (!color || faces_[id].color))
                found = FontId{id};
    ensure_system();
    const FontconfigLibrary& fc = fontconfig_lib();
    const bool in_system = !system_chars_ || std::ranges::all_of(chars, [&](char32_t c) {
        return !needs_glyph(c) || system_chars_->has(c);
    });
    if (!found && in_system && fc.loaded()) {
        FcPattern* p = fc.FcPatternCreate();
        FcCharSet* cs = fc.FcCharSetCreate();
        for (char32_t c : chars)
            if (needs_glyph(c)) fc.FcCharSetAddChar(cs, c);
        fc.FcPatternAddCharSet(p, FC_CHARSET, cs);
        if (color) fc.FcPatternAddBool(p, FC_COLOR, FcTrue);
        // The family outranks the spacing in fontconfig's matching, so a
        // monospaced fallback is asked for by the generic family.
        if (prefer_fixed) fc.FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
        fc.FcConfigSubstitute(nullptr, p, FcMatchPattern);
        fc.FcDefaultSubstitute(p);
        FcResult result;
        // Sorted by how well each face matches; the first that has every
        // character is taken, so one that lacks a mark does not win on its family.
        if (FcFontSet* sorted = fc.FcFontSort(nullptr, p, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && !found; ++i) {
                FcPattern* m = sorted->fonts[i];
                FcCharSet* has = nullptr;
                if (fc.FcPatternGetCharSet(m, FC_CHARSET, 0, &has) != FcResultMatch || !fc.FcCharSetIsSubset(cs, has))
                    continue;
                FcBool is_color = FcFalse;
                if (color && (fc.FcPatternGetBool(m, FC_COLOR, 0, &is_color) != FcResultMatch || !is_color)) continue;
                FcChar8* file = nullptr;
                int index = 0;
                if (fc.FcPatternGetString(m, FC_FILE, 0, &file) != FcResultMatch) continue;
                fc.FcPatternGetInteger(m, FC_INDEX, 0, &index);
                auto id = find_file(reinterpret_cast<const char*>(file), index);
                if (id && covers(*id, chars) && (!color || (load(*id) && load(*id)->color))) found = id;
            }
            fc.FcFontSetDestroy(sorted);
        }
        fc.FcCharSetDestroy(cs);
        fc.FcPatternDestroy(p);
    }
    fallback_cache_[key] = found;
    return found;
}

FaceEntry* FontRegistry::load(FontId id) {
    if (id.value >= faces_.size()) return nullptr;
    if (const auto base = faces_[id.value].base) {
        const FaceEntry* from = load(FontId{*base});
        FaceEntry& f = faces_[id.value];
        if (!from) {
            f.failure = faces_[*base].failure;
            return nullptr;
        }
        if (!f.load_tried) {
            f.load_tried = true;
            f.ft = from->ft;
            f.hb = from->hb;
            f.color = from->color;
            f.scalable = from->scalable;
            f.fixed_pitch = from->fixed_pitch;
            f.metrics = from->metrics;
        }
        return &f;
    }
    FaceEntry& f = faces_[id.value];
    if (f.load_tried) {
        if (!f.ft) return nullptr;
        if (f.opened && f.opened->damaged) {
            // Its FreeType and HarfBuzz objects stay until the registry goes:
            // a caller up the stack may still hold them.
            if (f.failure.empty()) {
                f.failure = fmt::format("text: {} changed after it was opened; {} no longer reads from it",
                                        common::quoted(f.file), common::quoted(f.family));
                log::debug(kTarget, "{}", f.failure);
            }
            return nullptr;
        }
        return &f;
    }
    f.load_tried = true;
    if (!ft_) {
        f.failure = "text: FreeType did not start";
        return nullptr;
    }
    FT_Error err;
    hb_face_t* face = nullptr;
    if (f.registered) {
        err = FT_New_Memory_Face(ft_, reinterpret_cast<const FT_Byte*>(f.data.bytes().data()), FT_Long(f.data.size()),
                                 f.index, &f.ft);
        if (err == 0) {
            hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(f.data.bytes().data()),
                                             unsigned(f.data.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
            face = hb_face_create(blob, unsigned(f.index & 0xffff));
            hb_blob_destroy(blob);
        } else {
            f.failure = fmt::format("text: face {} of the registered {} is no font FreeType reads (error {})", f.index,
                                    common::quoted(f.family), int(err));
        }
    } else {
        auto opened = open_face_file(f.file);
        if (!opened) {
            f.failure = opened.error().message();
            err = FT_Err_Cannot_Open_Resource;
        } else {
            FT_Open_Args args{};
            args.flags = FT_OPEN_STREAM;
            args.stream = &(*opened)->stream;
            err = FT_Open_Face(ft_, &args, f.index, &f.ft);
            if (err == 0) {
                f.opened = std::move(*opened);
                // HarfBuzz takes its tables through FreeType, so it reads the file as FreeType does.
                face = hb_ft_face_create_referenced(f.ft);
            } else {
                f.failure = fmt::format("text: face {} of {} is no font FreeType reads (error {})", f.index,
                                        common::quoted(f.file), int(err));
            }
        }
    }
    if (err != 0) {
        // Debug only: TextSystem::load hands the reason to whoever asked for
        // the face by name; the faces tried for a character are skipped.
        f.ft = nullptr;
        log::debug(kTarget, "{}", f.failure);
        return nullptr;
    }
    f.hb = hb_font_create(face);
    if (long instance = f.index >> 16; instance > 0) hb_font_set_var_named_instance(f.hb, unsigned(instance - 1));
    unsigned upem = hb_face_get_upem(face);
    hb_face_destroy(face);
    hb_font_set_scale(f.hb, int(upem), int(upem));

    f.color = FT_HAS_COLOR(f.ft);
    f.scalable = FT_IS_SCALABLE(f.ft);
    f.fixed_pitch = FT_IS_FIXED_WIDTH(f.ft);
    FontMetrics& m = f.metrics;
    m.units_per_em = float(upem ? upem : 1000);
    hb_position_t v = 0;
    if (hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v))
        m.ascent = float(v);
    else
        m.ascent = float(f.ft->ascender);
    if (hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v))
        m.descent = float(v);
    else
        m.descent = float(f.ft->descender);
    if (m.descent > 0) m.descent = -m.descent;
    if (hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &v)) m.line_gap = float(v);
    if (hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &v)) m.underline_position = float(v);
    if (hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &v)) m.underline_thickness = float(v);
    if (hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &v)) m.cap_height = float(v);
    if (hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_X_HEIGHT, &v)) m.x_height = float(v);
    if (m.ascent == 0 && m.descent == 0) {
        m.ascent = m.units_per_em * 0.8f;
        m.descent = -m.units_per_em * 0.2f;
    }
    return &f;
}

const FaceEntry* FontRegistry::entry(FontId id) const { return id.value < faces_.size() ? &faces_[id.value] : nullptr; }

uint32_t FontRegistry::glyph_index(FontId id, char32_t cp) {
    FaceEntry* f = load(id);
    if (!f) return 0;
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(f->hb, cp, &g) ? g : 0;
}

}  // namespace ui
