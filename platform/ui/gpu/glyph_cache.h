#pragma once
// The glyphs a renderer has rasterised, each once, under the key of its font,
// glyph, size, scale and sub-pixel pen. Runs of text repeat glyphs (spaces,
// common letters), so the last lookup is kept aside. How a raster is held (a
// tile of an atlas, pixels in memory) is the renderer's: `store` fills an entry
// from a non-empty raster and says whether it could.

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ui/base/log.h"
#include "ui/gpu/cache_keys.h"
#include "ui/gpu/scene.h"
#include "ui/text/text_system.h"

namespace ui::gpu {

template <class Entry>
class GlyphCache {
public:
    // Entry has `bool drawn`, false for an empty glyph (a space) or one that failed.
    // Failures are logged once each, remembered in `reported`.
    template <class Store>
    const Entry& get(TextSystem& text, const GlyphSprite& g, float scale, uint8_t subpixel,
                     std::unordered_set<std::string>& reported, Store&& store) {
        GlyphKey key{g.font_id.value, g.glyph_id.value, float_bits(g.font_size), float_bits(scale), subpixel};
        if (last_ && key == last_key_) return *last_;
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            Entry entry;
            auto raster = text.rasterize_glyph({g.font_id, g.glyph_id, g.font_size, scale, subpixel, g.color_glyph});
            if (!raster) {
                std::string why = raster.error().message();
                if (reported.insert(why).second) log::error("ui::gpu", "gpu: a glyph failed to draw: {}", why);
            } else if (raster->width > 0 && raster->height > 0) {
                entry.drawn = store(*raster, entry);
            }
            it = entries_.emplace(key, std::move(entry)).first;
        }
        last_key_ = key;
        last_ = &it->second;
        return it->second;
    }

private:
    std::unordered_map<GlyphKey, Entry, GlyphKeyHash> entries_;
    GlyphKey last_key_{};
    const Entry* last_ = nullptr;  // nodes of the map stay put as it grows
};

}  // namespace ui::gpu
