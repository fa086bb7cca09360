/*
 * Shapes styled text into positioned glyphs, wraps it, and passes single glyphs on to the
 * rasteriser. A request becomes a key of text, sizes and interned fonts; on a cache miss the text
 * is split into clusters, a face is chosen for each, and stretches of one face go through HarfBuzz
 * while a running pen carries the position along. Wrapped lines have their own cache on top of the
 * plain layouts. Both caches keep a current and a previous generation, which finish_frame shifts,
 * and both are emptied along with the resolved faces when the set of fonts changes.
 */
#include "ui/text/text_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include <hb.h>

#include "common/utf8.h"
#include "ui/text/cluster.h"
#include "ui/text/font_registry.h"
#include "ui/text/glyph_rasterizer.h"
#include "ui/text/line_wrapper.h"

namespace ui {

namespace {

// Keys compare and hash floats by their bits, which makes equality exact: 0.0 and -0.0 are
// different keys, and a NaN matches the same NaN.
uint32_t float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

size_t hash_mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// Tab stops every 8 widths of a space, as git and terminals set them.
constexpr float kTabColumns = 8;

// The first tab stop past `pen`, stops `every` apart from the line's start. A
// pen a hair short of a stop counts as at it: a sum of many advances rounds
// either way, and monospace columns must come out whole.
float next_tab_stop(float pen, float every) {
    // The negated test also catches NaN. The pen then stays where it is, and the tab takes no
    // room.
    if (!(every > 0)) return pen;
    constexpr float kSlack = 1.0f / 1024;  // of the distance between stops
    // With stops every 64, a pen at 60 moves to 64. A pen at 63.95 gives 0.9992, which the slack
    // lifts past 1, so it counts as standing on 64 and moves to 128.
    return (std::floor(pen / every + kSlack) + 1) * every;
}

// Each step feeds the hash so far into the next, so the order of the features and of the fallbacks
// counts.
struct FontHash {
    size_t operator()(const Font& f) const {
        size_t h = std::hash<std::string>()(f.family);
        h = hash_mix(h, float_bits(f.weight.value));
        h = hash_mix(h, size_t(f.style));
        for (const auto& [tag, v] : f.features.tags) h = hash_mix(hash_mix(h, std::hash<std::string>()(tag)), v);
        for (const auto& fb : f.fallbacks) h = hash_mix(h, std::hash<std::string>()(fb));
        return h;
    }
};

// Identifies a layout: the text, its size, and for each run its length and font.
struct LayoutKey {
    // The whole text is kept, so two texts whose hashes collide still compare as different.
    std::string text;
    uint32_t font_size = 0;
    uint32_t force_width = 0;  // bits of the float; 0 when not forced
    uint32_t wrap_width = 0;   // bits; 0 when not wrapped
    bool wrapped = false;
    // Colours, underlines and strikethroughs are left out, so text that is merely recoloured finds
    // its old layout; decorations_of adds them for each call.
    std::vector<std::pair<size_t, uint32_t>> runs;  // (len, interned font)
    friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

struct LayoutKeyHash {
    size_t operator()(const LayoutKey& k) const {
        size_t h = std::hash<std::string>()(k.text);
        h = hash_mix(h, k.font_size);
        h = hash_mix(h, k.force_width);
        h = hash_mix(h, k.wrap_width);
        h = hash_mix(h, k.wrapped);
        for (const auto& [len, f] : k.runs) h = hash_mix(hash_mix(h, len), f);
        return h;
    }
};

}  // namespace

// The state behind TextSystem. Interned ids index `fonts` and outlive a change of fonts, while
// `resolved` and the layout caches depend on which faces exist and are cleared together.
struct TextSystem::Impl {
    FontRegistry registry;
    GlyphRasterizer rasterizer;

    // Entries are added and not removed, so an id stays good for the life of the object and may
    // sit in a cached key.
    std::unordered_map<Font, uint32_t, FontHash> font_ids;  // interned fonts
    std::vector<Font> fonts;
    std::unordered_map<uint32_t, FontId> resolved;  // interned font -> face

    using Cache = std::unordered_map<LayoutKey, std::shared_ptr<const LineLayout>, LayoutKeyHash>;
    using WrapCache = std::unordered_map<LayoutKey, std::shared_ptr<const WrappedLineLayout>, LayoutKeyHash>;
    // A layout found in previous is also put into current, so one in steady use survives each
    // finish_frame. One left unused for a whole frame goes at that frame's end.
    Cache current, previous;
    // An entry shares its unwrapped layout, which therefore lives on even after the plain cache
    // has let it go.
    WrapCache wrapped_current, wrapped_previous;

    // One buffer serves all shaping and is refilled for each segment, so its contents last just
    // until the next shape_segment call.
    hb_buffer_t* buffer = hb_buffer_create();
    std::u32string cluster_chars;  // the cluster being placed, kept to reuse its memory

    ~Impl() { hb_buffer_destroy(buffer); }

    // Equal fonts get the same number, which is the index of the stored copy: the first font is 0,
    // the second 1. The size is read before push_back for that reason.
    uint32_t intern(const Font& f) {
        if (auto it = font_ids.find(f); it != font_ids.end()) return it->second;
        uint32_t id = uint32_t(fonts.size());
        fonts.push_back(f);
        font_ids.emplace(f, id);
        return id;
    }

    // The answer is kept by interned id, so the registry is searched once per font until the fonts
    // change.
    FontId resolve(uint32_t interned) {
        if (auto it = resolved.find(interned); it != resolved.end()) return it->second;
        const Font& f = fonts[interned];
        std::optional<FontId> id = registry.match(f.family, f.weight, f.style);
        for (size_t i = 0; !id && i < f.fallbacks.size(); ++i) id = registry.match(f.fallbacks[i], f.weight, f.style);
        if (!id) id = registry.system_default(f.family, f.weight, f.style);
        resolved[interned] = *id;
        return *id;
    }

    // The face chain of a font: its face, then its fallbacks' faces.
    std::vector<FontId> chain(uint32_t interned) {
        // The first entry is there even when no family matches, so callers use faces[0] without a
        // check. When resolve itself fell back, that fallback's face is listed twice, which costs
        // a repeated test and changes no choice.
        std::vector<FontId> out{resolve(interned)};
        const Font& f = fonts[interned];
        for (const auto& fb : f.fallbacks)
            if (auto id = registry.match(fb, f.weight, f.style)) out.push_back(*id);
        return out;
    }

    // Whether the face has a glyph for every character of the cluster that needs one.
    bool covers(FontId id, std::u32string_view cluster) {
        // Glyph 0 stands for a missing character. One such character rules the face out for the
        // whole cluster, so a letter and its accent are not drawn from different faces.
        for (char32_t c : cluster)
            if (needs_glyph(c) && registry.glyph_index(id, c) == 0) return false;
        return true;
    }

    // The face a cluster is drawn from: the first of the font's faces that has
    // all of it (a colour one first when it asks for emoji), else a system face
    // that has all of it. When no face has all of it, the face of its base
    // character; the marks that face lacks are then left out (shape_segment).
    FontId choose(std::u32string_view cluster, const std::vector<FontId>& faces) {
        // The cluster must hold at least one character.
        const char32_t base = cluster.front();
        if (base < 0x20 || base == 0x7f) return faces[0];
        // The plain case, a single character that the font's own face has, ends here without
        // walking the chain or asking the system.
        if (cluster.size() == 1 && registry.glyph_index(faces[0], base) != 0 && !wants_emoji(cluster)) return faces[0];
        if (wants_emoji(cluster)) {
            for (FontId id : faces) {
                FaceEntry* e = registry.load(id);
                if (e && e->color && covers(id, cluster)) return id;
            }
            // When no colour face has the cluster, the search goes on below, so an emoji can still
            // come from a face without colour.
            if (auto id = registry.system_fallback(cluster, true)) return *id;
        }
        for (FontId id : faces)
            if (covers(id, cluster)) return id;
        FaceEntry* primary = registry.load(faces[0]);
        if (auto id = registry.system_fallback(cluster, false, primary && primary->fixed_pitch)) return *id;
        // The retry goes one level deep, because a cluster of one character cannot reach this call
        // again. For a letter with a mark that no face has together, it finds the face for the
        // letter.
        if (cluster.size() > 1) return choose(cluster.substr(0, 1), faces);
        return faces[0];
    }

    // Shapes bytes [a, b) with one face and appends the glyphs to out. Segments must come in text
    // order, since the pen and the last run carry over from one call to the next. A char_index is
    // given when characters sit in fixed cells; it then sets each glyph's x in place of the pen.
    void shape_segment(std::string_view text, size_t a, size_t b, FontId face_id, const FontFeatures& features,
                       float font_size, const std::vector<uint32_t>* char_index, float force_width, float& pen,
                       LineLayout& out) {
        FaceEntry* face = registry.load(face_id);
        // A face that cannot be loaded leaves its stretch without glyphs and the pen unmoved.
        if (!face || a >= b) return;
        hb_buffer_clear_contents(buffer);
        // The whole text is passed with the segment as a window into it. HarfBuzz can then take
        // the neighbouring characters into account, and its cluster values are byte offsets into
        // text rather than into the segment.
        hb_buffer_add_utf8(buffer, text.data(), int(text.size()), unsigned(a), int(b - a));
        hb_buffer_guess_segment_properties(buffer);
        std::vector<hb_feature_t> feats;
        feats.reserve(features.tags.size());
        for (const auto& [tag, value] : features.tags) {
            // An OpenType feature tag is four bytes long, so a name of another length is dropped.
            if (tag.size() != 4) continue;
            feats.push_back({hb_tag_from_string(tag.data(), 4), value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
        }
        hb_shape(face->hb, buffer, feats.data(), unsigned(feats.size()));
        unsigned n = 0;
        // Both arrays belong to the buffer and must be read before it is changed again.
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        // Converts font units to logical pixels. At size 16 with 1000 units per em, k is 0.016 and
        // an advance of 600 becomes 9.6.
        float k = font_size / face->metrics.units_per_em;
        // Neighbouring segments of the same face share a run, even when they come from different
        // text runs.
        if (out.runs.empty() || out.runs.back().font_id != face_id) out.runs.push_back({face_id, {}});
        auto& glyphs = out.runs.back().glyphs;
        std::optional<size_t> boxed;  // the cluster whose missing base shows as the face's box
        for (unsigned i = 0; i < n; ++i) {
            size_t cluster = info[i].cluster;
            // After hb_shape the codepoint field holds a glyph index, no longer a character.
            if (info[i].codepoint == 0) {
                // A missing base character shows as a box, once; a missing mark
                // is left out, advance and all, so nothing lands on its neighbours.
                size_t at = cluster;
                // decode moves its index on, so it works on a copy and cluster keeps the byte
                // offset that the glyph stores.
                const char32_t base = common::utf8::decode(text, at);
                // If the face has the base, the missing glyph belongs to a mark. Otherwise the
                // first one becomes the box, and boxed holds back the rest of the cluster.
                if (registry.glyph_index(face_id, base) != 0 || boxed == cluster) continue;
                boxed = cluster;
            }
            // In cells the x depends on the character's number alone: character 5 at a width of 8
            // sits at 40, whatever the advances before it add up to. Glyphs of one cluster share
            // the cell of its first character.
            float x = char_index ? float((*char_index)[cluster]) * force_width : pen;
            // HarfBuzz counts y upwards and the layout downwards, hence the minus.
            glyphs.push_back(ShapedGlyph{GlyphId{info[i].codepoint},
                                         {x + float(pos[i].x_offset) * k, -float(pos[i].y_offset) * k},
                                         cluster,
                                         face->color,
                                         false});
            // embolden is a share of the font size that widens every advance. tab_stops and
            // TextSystem::advance add the same amount, and the three must agree or columns drift
            // apart.
            pen += float(pos[i].x_advance) * k + face->embolden * font_size;
        }
        // A taller fallback face makes the line taller. Descent is negative in the metrics but
        // positive in the layout, so its sign is turned before the maximum is taken.
        out.ascent = std::max(out.ascent, face->metrics.ascent * k);
        out.descent = std::max(out.descent, -face->metrics.descent * k);
    }

    // Where a run's tabs stop: every kTabColumns widths of a space of the run's
    // font (its first face that has one). A tab's blank glyph is that space, so
    // that a painter that does not skip blanks draws nothing for it either.
    struct TabStops {
        FontId face;
        GlyphId glyph;
        float every = 0;
    };

    TabStops tab_stops(const std::vector<FontId>& faces, float font_size) {
        for (FontId id : faces) {
            FaceEntry* face = registry.load(id);
            // A face that cannot be loaded is passed over like one that has no space.
            const uint32_t space = face ? registry.glyph_index(id, U' ') : 0;
            if (space == 0) continue;
            const float k = font_size / face->metrics.units_per_em;
            // A space 600 units wide out of 1000 is 9.6 at size 16 without emboldening, which puts
            // the stops 76.8 apart.
            const float width = float(hb_font_get_glyph_h_advance(face->hb, space)) * k + face->embolden * font_size;
            return {id, GlyphId{space}, kTabColumns * width};
        }
        // A font without a space: half an em is a space's usual width.
        return {faces[0], GlyphId{0}, kTabColumns * font_size / 2};
    }

    // The glyph is placed before the pen moves, so the tab's width is the gap up to the next
    // glyph. With stops every 64 and the pen at 70, the blank sits at 70 and the text goes on at
    // 128. The pen counts from the start of the line, so stops do not restart with a run.
    static void place_tab(size_t index, const TabStops& stops, float& pen, LineLayout& out) {
        if (out.runs.empty() || out.runs.back().font_id != stops.face) out.runs.push_back({stops.face, {}});
        out.runs.back().glyphs.push_back(ShapedGlyph{stops.glyph, {pen, 0}, index, false, true});
        pen = next_tab_stop(pen, stops.every);
    }

    // Lays out one line. Clusters that follow one another and choose the same face are gathered
    // into a segment, which is shaped once its end is known. The runs must come from fit_runs,
    // since text beyond the last run would get no glyphs.
    std::shared_ptr<LineLayout> shape(std::string_view text, float font_size,
                                      const std::vector<std::pair<size_t, uint32_t>>& runs,
                                      std::optional<float> force_width) {
        auto out = std::make_shared<LineLayout>();
        out->font_size = font_size;
        out->len = text.size();
        std::vector<uint32_t> char_index;
        if (force_width) {
            // One entry per byte and one for the end, so a byte offset gives its character's
            // number. A one-byte, a two-byte and a one-byte character give 0, 1, 1, 2 and 3.
            char_index.resize(text.size() + 1);
            uint32_t count = 0;
            for (size_t i = 0; i < text.size();) {
                size_t start = i;
                common::utf8::decode(text, i);
                for (size_t j = start; j < i; ++j) char_index[j] = count;
                ++count;
            }
            char_index[text.size()] = count;
        }
        float pen = 0;
        size_t run_start = 0;
        for (const auto& [len, interned] : runs) {
            size_t end = std::min(text.size(), run_start + len);
            std::vector<FontId> faces = chain(interned);
            const FontFeatures& features = fonts[interned].features;
            // The font's own face sets a least height even when fallbacks draw all of the run or
            // the run is empty, so a blank line is still as tall as its font.
            if (FaceEntry* primary = registry.load(faces[0])) {
                float k = font_size / primary->metrics.units_per_em;
                out->ascent = std::max(out->ascent, primary->metrics.ascent * k);
                out->descent = std::max(out->descent, -primary->metrics.descent * k);
            }
            size_t seg_start = run_start;
            // Empty while no segment is open: at the start of a run and right after a tab.
            std::optional<FontId> seg_face;
            std::optional<TabStops> stops;
            for (size_t i = run_start; i < end;) {
                const size_t cluster_start = i;
                // A tab is no glyph of a face but a move to the next stop.
                // Terminal cells keep their one character per cell.
                if (text[i] == '\t' && !force_width) {
                    if (seg_face)
                        shape_segment(text, seg_start, cluster_start, *seg_face, features, font_size, nullptr, 0, pen,
                                      *out);
                    seg_face.reset();
                    // Worked out when the run meets its first tab, then reused for the others.
                    if (!stops) stops = tab_stops(faces, font_size);
                    place_tab(cluster_start, *stops, pen, *out);
                    // The next segment starts behind the tab, which keeps the tab's byte out of
                    // HarfBuzz.
                    seg_start = ++i;
                    continue;
                }
                // The face is chosen for a whole cluster, so a base and its marks end up in the
                // same segment.
                i = next_cluster(text, i, end, cluster_chars);
                const FontId face = choose(cluster_chars, faces);
                // The segment is closed before this cluster. Shaping a stretch in one piece, not
                // cluster by cluster, is what lets ligatures and kerning work across it.
                if (seg_face && face != *seg_face) {
                    shape_segment(text, seg_start, cluster_start, *seg_face, features, font_size,
                                  force_width ? &char_index : nullptr, force_width.value_or(0), pen, *out);
                    seg_start = cluster_start;
                }
                seg_face = face;
            }
            // The last segment has no later cluster to close it. It ends with the run even when
            // the next run has the same face, because the features may differ.
            if (seg_face)
                shape_segment(text, seg_start, end, *seg_face, features, font_size, force_width ? &char_index : nullptr,
                              force_width.value_or(0), pen, *out);
            run_start = end;
            if (run_start >= text.size()) break;
        }
        // The pen has summed the glyphs' own advances, which do not matter in cells: three
        // characters at a width of 8 make 24.
        out->width = force_width ? float(char_index.back()) * *force_width : pen;
        return out;
    }

    // Run lengths adjusted to cover the text exactly.
    std::vector<std::pair<size_t, uint32_t>> fit_runs(std::string_view text, std::span<const TextRun> runs) {
        std::vector<std::pair<size_t, uint32_t>> out;
        size_t covered = 0;
        for (const auto& r : runs) {
            // The second test lets an empty text take one run of length 0, whose font then gives
            // the line its height.
            if (covered >= text.size() && !out.empty()) break;
            size_t len = std::min(r.len, text.size() - covered);
            out.emplace_back(len, intern(r.font));
            covered += len;
        }
        if (out.empty()) out.emplace_back(0, intern(Font{}));
        // The last run takes what is left, so runs of 3 and 4 on a 10-byte text become 3 and 7.
        // The lengths were clamped above, so the subtraction cannot wrap around.
        out.back().first += text.size() - covered;
        return out;
    }
};

TextSystem::TextSystem() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
TextSystem::~TextSystem() = default;

// Interned fonts are kept, as they describe what was asked for and not which face was found.
// Layouts already handed out live on through their shared pointers.
Result<void> TextSystem::add_fonts(std::span<const AssetBytes> fonts) {
    auto r = impl_->registry.add_blobs(fonts);
    if (r) {
        // New faces can change what a family resolves to, and so every layout.
        impl_->resolved.clear();
        impl_->current.clear();
        impl_->previous.clear();
        impl_->wrapped_current.clear();
        impl_->wrapped_previous.clear();
    }
    return r;
}

bool TextSystem::refresh_system_fonts() {
    if (!impl_->registry.refresh_system()) return false;
    // A family that was missing may be there now, and so every layout may change.
    impl_->resolved.clear();
    impl_->current.clear();
    impl_->previous.clear();
    impl_->wrapped_current.clear();
    impl_->wrapped_previous.clear();
    return true;
}

std::vector<std::string> TextSystem::all_font_names() { return impl_->registry.family_names(); }

std::vector<std::string> TextSystem::registered_font_names() const { return impl_->registry.registered_family_names(); }

std::function<std::vector<std::string>()> TextSystem::font_name_lister() const {
    // The system's families as the lister last found them: a call that finds
    // fontconfig's configuration as it was gives them again without listing
    // every face anew.
    struct Listed {
        std::mutex lock;
        std::optional<FontRegistry::SystemFamilies> last;
    };
    // The function holds copies of the names and a shared Listed but nothing of the TextSystem, so
    // it may run on another thread or after the TextSystem is gone.
    return [registered = impl_->registry.registered_family_names(), listed = std::make_shared<Listed>()] {
        // The set merges a family that is both registered and installed, and keeps the names
        // sorted.
        std::set<std::string> names(registered.begin(), registered.end());
        // Copies of the function share one Listed. The lock is held during the listing too, so a
        // second caller waits and then builds on the first one's result.
        std::lock_guard hold(listed->lock);
        auto fresh = FontRegistry::system_families(listed->last ? std::optional(listed->last->reading) : std::nullopt);
        // An empty result means that the last reading still holds, and its names are used again.
        if (fresh) listed->last = std::move(*fresh);
        names.insert(listed->last->names.begin(), listed->last->names.end());
        return std::vector<std::string>(names.begin(), names.end());
    };
}

FontId TextSystem::resolve_font(const Font& font) { return impl_->resolve(impl_->intern(font)); }

// Asks the registry directly, so neither a fallback nor the system default can hide that the
// family is missing.
Result<FontId> TextSystem::font_id(const Font& font) {
    auto id = impl_->registry.match(font.family, font.weight, font.style);
    if (!id) return fail("text: no font family \"{}\"", font.family);
    return *id;
}

std::optional<Font> TextSystem::font(FontId id) const {
    const FaceEntry* e = impl_->registry.entry(id);
    if (!e) return std::nullopt;
    // Features and fallbacks stay empty, since they belong to a request and not to a face.
    return Font{e->family, {}, {}, FontWeight{e->weight}, e->style};
}

Result<void> TextSystem::load(FontId id) {
    if (impl_->registry.load(id)) return {};
    // A missing entry means the id is unknown; a known face that did not load carries its reason
    // in failure.
    const FaceEntry* e = impl_->registry.entry(id);
    if (!e) return fail("text: no font {}", id.value);
    return fail("{}", e->failure);
}

FontMetrics TextSystem::metrics(FontId id) const {
    FaceEntry* e = impl_->registry.load(id);
    // A face that cannot be loaded gives default metrics instead of an error; load tells why.
    return e ? e->metrics : FontMetrics{};
}

float TextSystem::ascent(FontId id, float font_size) const {
    FontMetrics m = metrics(id);
    return m.ascent * font_size / m.units_per_em;
}

// The sign stays negative here, unlike the descent in a LineLayout.
float TextSystem::descent(FontId id, float font_size) const {
    FontMetrics m = metrics(id);
    return m.descent * font_size / m.units_per_em;
}

std::optional<GlyphId> TextSystem::glyph_for_char(FontId id, char32_t ch) const {
    uint32_t g = impl_->registry.glyph_index(id, ch);
    // Glyph 0 is the missing glyph, so it is reported as no glyph at all.
    if (g == 0) return std::nullopt;
    return GlyphId{g};
}

Result<Size> TextSystem::advance(FontId id, float font_size, char32_t ch) const {
    FaceEntry* e = impl_->registry.load(id);
    if (!e) return fail("text: font {} cannot be loaded", id.value);
    uint32_t g = impl_->registry.glyph_index(id, ch);
    if (g == 0) return fail("text: \"{}\" has no glyph for U+{:04X}", e->family, uint32_t(ch));
    float k = font_size / e->metrics.units_per_em;
    // This is the glyph's bare advance. Kerning and features are not applied, so the character may
    // take a different width in a shaped line.
    return Size{float(hb_font_get_glyph_h_advance(e->hb, g)) * k + e->embolden * font_size, 0};
}

bool TextSystem::is_emoji(FontId id) const {
    FaceEntry* e = impl_->registry.load(id);
    return e && e->color;
}

// Looks among this frame's layouts, then the last frame's, and shapes the text when both miss. The
// key is built from the fitted runs, so run lists that differ just in their excess share one
// layout.
std::shared_ptr<const LineLayout> TextSystem::layout_line(std::string_view text, float font_size,
                                                          std::span<const TextRun> runs,
                                                          std::optional<float> force_width) {
    LayoutKey key;
    key.text.assign(text);
    key.font_size = float_bits(font_size);
    key.force_width = force_width ? float_bits(*force_width) : 0;
    key.runs = impl_->fit_runs(text, runs);
    if (auto it = impl_->current.find(key); it != impl_->current.end()) return it->second;
    if (auto it = impl_->previous.find(key); it != impl_->previous.end()) {
        // Copying the pointer leaves the layout in both generations, and callers in either frame
        // get the same object.
        auto layout = it->second;
        impl_->current.emplace(std::move(key), layout);
        return layout;
    }
    // Shaping reads key.runs, so it must come before the key is moved into the map.
    std::shared_ptr<const LineLayout> layout = impl_->shape(text, font_size, key.runs, force_width);
    impl_->current.emplace(std::move(key), layout);
    return layout;
}

namespace {
// Cuts the runs to bytes [offset, offset + len). Runs of 5 and 5 cut at offset 3 for 4 bytes give
// lengths 2 and 2.
std::vector<DecorationRun> decorations_of(std::span<const TextRun> runs, size_t offset, size_t len) {
    std::vector<DecorationRun> out;
    size_t pos = 0;
    for (const auto& r : runs) {
        size_t start = std::max(pos, offset), end = std::min(pos + r.len, offset + len);
        // An empty stretch still gets one entry, of length 0.
        if (end > start || (len == 0 && out.empty()))
            out.push_back({end > start ? end - start : 0, r.color, r.background, r.underline, r.strikethrough});
        pos += r.len;
        if (pos >= offset + len && !out.empty()) break;
    }
    if (!out.empty()) {
        size_t covered = 0;
        for (const auto& d : out) covered += d.len;
        // Bytes the runs do not reach go to the last entry, just as fit_runs stretches the last
        // run, so decorations and glyphs cover the same text.
        if (covered < len) out.back().len += len - covered;
    }
    return out;
}

std::vector<TextRun> slice_runs(std::span<const TextRun> runs, size_t offset, size_t len) {
    std::vector<TextRun> out;
    size_t pos = 0;
    for (const auto& r : runs) {
        size_t start = std::max(pos, offset), end = std::min(pos + r.len, offset + len);
        if (end > start) {
            out.push_back(r);
            out.back().len = end - start;
        }
        pos += r.len;
        if (pos >= offset + len) break;
    }
    if (out.empty() && !runs.empty()) {
        // An empty line keeps the style of the text around it, for its height.
        const TextRun* near = &runs.back();
        pos = 0;
        for (const auto& r : runs) {
            // At the border of two runs this takes the one that ends there: with runs of 4 and 6,
            // an empty line at offset 4 gets the first run's style.
            if (pos + r.len >= offset) {
                near = &r;
                break;
            }
            pos += r.len;
        }
        out.push_back(*near);
        out.back().len = 0;
    }
    return out;
}
}  // namespace

// The result holds its own copy of the text, so the caller's view need not outlive the call.
ShapedLine TextSystem::shape_line(std::string_view text, float font_size, std::span<const TextRun> runs,
                                  std::optional<float> force_width) {
    auto layout = layout_line(text, font_size, runs, force_width);
    return ShapedLine(std::move(layout), std::string(text), decorations_of(runs, 0, text.size()));
}

Result<std::vector<WrappedLine>> TextSystem::shape_text(std::string_view text, float font_size,
                                                        std::span<const TextRun> runs,
                                                        std::optional<float> wrap_width) {
    size_t total = 0;
    for (const auto& r : runs) total += r.len;
    // The offsets of the lines are used as offsets into the runs below, which works when both
    // cover the same bytes.
    if (total != text.size()) return fail("text: runs cover {} bytes of a {}-byte text", total, text.size());
    std::vector<WrappedLine> lines;
    size_t start = 0;
    // The body runs at least once, so an empty text gives one empty line, and a text that ends in
    // a newline gives an empty last line.
    while (true) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(start, end - start);
        std::vector<TextRun> line_runs = slice_runs(runs, start, line.size());

        LayoutKey key;
        key.text.assign(line);
        key.font_size = float_bits(font_size);
        key.wrapped = true;
        key.wrap_width = wrap_width ? float_bits(*wrap_width) : 0;
        key.runs = impl_->fit_runs(line, line_runs);
        std::shared_ptr<const WrappedLineLayout> wrapped;
        if (auto it = impl_->wrapped_current.find(key); it != impl_->wrapped_current.end()) {
            wrapped = it->second;
        } else if (auto it = impl_->wrapped_previous.find(key); it != impl_->wrapped_previous.end()) {
            wrapped = it->second;
            impl_->wrapped_current.emplace(std::move(key), wrapped);
        } else {
            auto w = std::make_shared<WrappedLineLayout>();
            // The unwrapped line goes through the plain cache, so while it is held there a new
            // wrap width repeats the wrapping but not the shaping.
            w->unwrapped = layout_line(line, font_size, line_runs);
            w->wrap_width = wrap_width;
            // Without a width the boundaries stay empty and the line is a single row.
            if (wrap_width) w->wrap_boundaries = wrap_boundaries(line, *w->unwrapped, *wrap_width);
            wrapped = w;
            impl_->wrapped_current.emplace(std::move(key), wrapped);
        }
        lines.emplace_back(wrapped, std::string(line), decorations_of(runs, start, line.size()));
        if (nl == std::string_view::npos) break;
        // Steps over the newline, whose byte is counted in a run but belongs to no line.
        start = nl + 1;
    }
    return lines;
}

Result<RasterizedGlyph> TextSystem::rasterize_glyph(const RenderGlyphParams& params) {
    // Loading first returns the reason for a failure, and the dereference below relies on it
    // having succeeded.
    if (auto loaded = load(params.font_id); !loaded) return std::unexpected(loaded.error());
    auto raster = impl_->rasterizer.rasterize(*impl_->registry.load(params.font_id), params);
    // A glyph whose read found the file cut short says so, as every glyph of
    // the face will from now on, rather than give FreeType's number for it.
    if (!raster) {
        if (auto loaded = load(params.font_id); !loaded) return std::unexpected(loaded.error());
    }
    return raster;
}

// Meant to be called once per frame: two calls with no layout asked for in between leave both
// generations empty.
void TextSystem::finish_frame() {
    impl_->previous = std::move(impl_->current);
    // A moved-from map is valid but not promised to be empty, hence the clear.
    impl_->current.clear();
    impl_->wrapped_previous = std::move(impl_->wrapped_current);
    impl_->wrapped_current.clear();
}

}  // namespace ui
