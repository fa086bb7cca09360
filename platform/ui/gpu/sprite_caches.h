#pragma once
// What both renderers keep of a scene's icons and images, each storing it its
// own way (an atlas tile or a mask in memory; a texture or premultiplied
// pixels).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ui/base/asset_source.h"
#include "ui/base/log.h"
#include "ui/gpu/cache_keys.h"
#include "ui/gpu/scene.h"
#include "ui/gpu/svg_rasterizer.h"

namespace ui::gpu {

// Icons by path and device size. An icon is rasterised once: from the sprite's
// own document where it carries one, otherwise from the file at its path in
// the asset source. A path that fails is logged once and draws nothing.
template <class Entry>
class IconCache {
public:
    // `store` turns a mask into an Entry, or gives std::nullopt where it has no room.
    template <class Store>
    const std::optional<Entry>& get(const SvgSprite& sprite, uint32_t width, uint32_t height, const AssetSource* assets,
                                    Store&& store) {
        SizedKey key{sprite.path, 0, width, height};
        auto it = entries_.find(key);
        if (it != entries_.end()) return it->second;
        std::optional<Entry> entry;
        auto mask = sprite.document ? rasterize_svg(std::as_bytes(std::span(*sprite.document)), width, height)
                                    : load(sprite.path, width, height, assets);
        if (!mask) {
            if (reported_.insert(sprite.path).second)
                log::error("ui::gpu", "gpu: icon {} failed to draw: {}", sprite.path, mask.error().alternate());
        } else {
            entry = store(std::move(*mask));
        }
        return entries_.emplace(std::move(key), std::move(entry)).first->second;
    }

    // Forgets every icon (the asset source changed); failures stay reported.
    void clear() { entries_.clear(); }

private:
    static Result<AlphaMask> load(const std::string& path, uint32_t width, uint32_t height, const AssetSource* assets) {
        if (!assets) return fail("no asset source");
        auto bytes = assets->load(path);
        if (!bytes) return std::unexpected(bytes.error());
        if (!*bytes) return fail("not found");
        return rasterize_svg((*bytes)->bytes(), width, height);
    }

    std::unordered_map<SizedKey, std::optional<Entry>, SizedKeyHash> entries_;
    std::unordered_set<std::string> reported_;
};

// An image's pixels premultiplied by their alpha, rounded to nearest, as RGBA
// bytes; empty for an image with no pixels.
inline std::vector<uint8_t> premultiplied_rgba(const Image& image) {
    const std::size_t n = std::min(std::size_t(image.width()) * image.height() * 4, image.rgba().size());
    if (n == 0) return {};
    const uint8_t* in = image.rgba().data();
    std::vector<uint8_t> out(n);
    for (std::size_t i = 0; i + 3 < n; i += 4) {
        const uint32_t alpha = in[i + 3];
        for (std::size_t c = 0; c < 3; ++c) out[i + c] = uint8_t((in[i + c] * alpha + 127) / 255);
        out[i + 3] = uint8_t(alpha);
    }
    return out;
}

// Images by id, each uploaded the first frame it is drawn and let go once two
// frames have passed without it.
template <class Entry>
class ImageCache {
public:
    // The entry of `image`, made by `upload(premultiplied_rgba(image))` when it
    // has none; std::nullopt where the image has no pixels or the upload failed.
    template <class Upload>
    Entry* use(const Image& image, uint64_t frame, Upload&& upload) {
        auto it = entries_.find(image.id());
        if (it == entries_.end()) {
            std::vector<uint8_t> pixels = premultiplied_rgba(image);
            if (pixels.empty()) return nullptr;
            std::optional<Entry> made = upload(std::span<const uint8_t>(pixels));
            if (!made) return nullptr;
            it = entries_.emplace(image.id(), Kept{std::move(*made), frame}).first;
        }
        it->second.last_frame = frame;
        return &it->second.entry;
    }

    // Lets go of the entries not drawn in the last two frames, handing each to `release` first.
    template <class Release>
    void evict(uint64_t frame, Release&& release) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.last_frame + 2 < frame) {
                release(it->second.entry);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    template <class Release>
    void clear(Release&& release) {
        for (auto& [id, kept] : entries_) release(kept.entry);
        entries_.clear();
    }

private:
    struct Kept {
        Entry entry;
        uint64_t last_frame;
    };
    std::unordered_map<uint64_t, Kept> entries_;
};

}  // namespace ui::gpu
