#pragma once
// Keys under which both renderers keep what they rasterised: glyphs by font,
// glyph, size, scale and sub-pixel pen; SVG and path masks by name or shape
// and pixel size.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace ui::gpu {

inline uint32_t float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
inline size_t hash_mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

struct GlyphKey {
    uint32_t font, glyph, size, scale;
    uint8_t subpixel;
    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        return hash_mix(hash_mix(hash_mix(hash_mix(k.font, k.glyph), k.size), k.scale), k.subpixel);
    }
};

struct SizedKey {
    std::string name;
    uint64_t hash;
    uint32_t width, height;
    friend bool operator==(const SizedKey&, const SizedKey&) = default;
};
struct SizedKeyHash {
    size_t operator()(const SizedKey& k) const {
        return hash_mix(hash_mix(hash_mix(std::hash<std::string>()(k.name), k.hash), k.width), k.height);
    }
};

}  // namespace ui::gpu
