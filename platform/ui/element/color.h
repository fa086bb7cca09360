#pragma once
// Colours as hue, saturation, lightness and alpha, each 0..1 (hue in turns), the
// form the theme works in; converted to straight RGBA once, where drawn.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

struct Rgba {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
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
        auto hue = [](float p, float q, float t) {
            if (t < 0) t += 1;
            if (t > 1) t -= 1;
            if (t < 1.0f / 6) return p + (q - p) * 6 * t;
            if (t < 0.5f) return q;
            if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
            return p;
        };
        float hh = h - std::floor(h);
        float ss = std::clamp(s, 0.0f, 1.0f);
        float ll = std::clamp(l, 0.0f, 1.0f);
        if (ss == 0) return {ll, ll, ll, a};
        float q = ll < 0.5f ? ll * (1 + ss) : ll + ss - ll * ss;
        float p = 2 * ll - q;
        return {hue(p, q, hh + 1.0f / 3), hue(p, q, hh), hue(p, q, hh - 1.0f / 3), a};
    }
    friend bool operator==(const Hsla&, const Hsla&) = default;
};

// 0xRRGGBB with full alpha, for fixed colours in code and tests.
Hsla rgb(uint32_t hex);
// 0xRRGGBBAA.
Hsla rgba(uint32_t hex);
Hsla from_rgba(Rgba c);

}  // namespace ui
