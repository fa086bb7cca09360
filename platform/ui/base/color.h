#pragma once
// Colours. `Hsla` is how themes speak (hue, saturation, lightness, alpha, each
// 0..1, hue in turns); `Rgba` is what the renderer consumes: sRGB channels in
// [0, 1] with a straight (not premultiplied) alpha. Hsla converts implicitly,
// so drawing calls take either.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

struct Rgba {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    // 0xRRGGBBAA
    static constexpr Rgba hex(uint32_t rgba) {
        return {((rgba >> 24) & 0xff) / 255.0f, ((rgba >> 16) & 0xff) / 255.0f, ((rgba >> 8) & 0xff) / 255.0f,
                (rgba & 0xff) / 255.0f};
    }
    static constexpr Rgba transparent() { return {0, 0, 0, 0}; }
    static constexpr Rgba black() { return {0, 0, 0, 1}; }
    static constexpr Rgba white() { return {1, 1, 1, 1}; }

    bool is_transparent() const { return a <= 0; }
    Rgba with_alpha(float alpha) const { return {r, g, b, alpha}; }
    Rgba multiply_alpha(float f) const { return {r, g, b, a * f}; }

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Hsla {
    float h = 0;
    float s = 0;
    float l = 0;
    float a = 0;

    static constexpr Hsla transparent() { return {0, 0, 0, 0}; }
    static constexpr Hsla black() { return {0, 0, 0, 1}; }
    static constexpr Hsla white() { return {0, 0, 1, 1}; }

    bool is_transparent() const { return a <= 0; }
    Hsla with_alpha(float alpha) const { return {h, s, l, alpha}; }
    // Alpha scaled by `factor` (element opacity, faded strokes).
    Hsla faded(float factor) const { return {h, s, l, std::clamp(a * factor, 0.0f, 1.0f)}; }

    Rgba to_rgba() const {
        float hue = h - std::floor(h);
        float sat = std::clamp(s, 0.0f, 1.0f), lig = std::clamp(l, 0.0f, 1.0f);
        float c = (1 - std::fabs(2 * lig - 1)) * sat;
        float hp = hue * 6;
        float x = c * (1 - std::fabs(std::fmod(hp, 2.0f) - 1));
        float r = 0, g = 0, b = 0;
        if (hp < 1)
            r = c, g = x;
        else if (hp < 2)
            r = x, g = c;
        else if (hp < 3)
            g = c, b = x;
        else if (hp < 4)
            g = x, b = c;
        else if (hp < 5)
            r = x, b = c;
        else
            r = c, b = x;
        float m = lig - c / 2;
        return {r + m, g + m, b + m, std::clamp(a, 0.0f, 1.0f)};
    }
    operator Rgba() const { return to_rgba(); }

    friend bool operator==(const Hsla&, const Hsla&) = default;
};

inline Hsla from_rgba(Rgba c) {
    float mx = std::max({c.r, c.g, c.b});
    float mn = std::min({c.r, c.g, c.b});
    float l = (mx + mn) / 2;
    if (mx == mn) return {0, 0, l, c.a};
    float d = mx - mn;
    float s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
    float h;
    if (mx == c.r)
        h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g)
        h = (c.b - c.r) / d + 2;
    else
        h = (c.r - c.g) / d + 4;
    return {h / 6, s, l, c.a};
}

// 0xRRGGBB with full alpha, for fixed colours in code and tests.
inline Hsla rgb(uint32_t hex) { return from_rgba(Rgba::hex((hex << 8) | 0xff)); }
// 0xRRGGBBAA.
inline Hsla rgba(uint32_t hex) { return from_rgba(Rgba::hex(hex)); }

}  // namespace ui
