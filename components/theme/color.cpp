/*
 * Converts colours between hue, saturation and lightness and red, green and blue, and builds hex
 * parsing and blending on those two conversions. Hex bytes become RGB floats and pass through
 * to_hsla; mix takes both ends to RGB, blends there and converts back.
 */
#include "components/theme/color.h"

#include <algorithm>
#include <cmath>

namespace nuvo_component::theme {

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

Rgba to_rgba(Hsla c) {
    // Without saturation the hue has no effect, so a grey returns its lightness as is, unclamped.
    if (c.s == 0.0f) return {c.l, c.l, c.l, c.a};
    // For h = 0.25, s = 1, l = 0.5: chroma is 1, h6 is 1.5, x is 0.5 and m is 0, so sector 1 gives
    // (0.5, 1, 0).
    const float chroma = (1.0f - std::fabs(2.0f * c.l - 1.0f)) * c.s;
    const float h6 = 6.0f * c.h;
    const float h6_mod_2 = h6 - 2.0f * std::trunc(h6 / 2.0f);
    const float x = chroma * (1.0f - std::fabs(h6_mod_2 - 1.0f));
    const float m = c.l - chroma / 2.0f;
    float r = 0, g = 0, b = 0;
    // floor(h6) of a hue outside 0..1 lands in no regular sector; such hues
    // take the last sector's shape, as does anything but the exact turn at 6.
    const float sector = std::floor(h6);
    if (sector == 0.0f) {
        r = chroma, g = x;
    } else if (sector == 1.0f) {
        r = x, g = chroma;
    } else if (sector == 2.0f) {
        g = chroma, b = x;
    } else if (sector == 3.0f) {
        g = x, b = chroma;
    } else if (sector == 4.0f) {
        r = x, b = chroma;
    } else if (sector == 6.0f) {
        r = chroma, g = x;
    } else {
        r = chroma, b = x;
    }
    return {clamp01(r + m), clamp01(g + m), clamp01(b + m), c.a};
}

Hsla to_hsla(Rgba c) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    const float l = (max + min) * 0.5f;
    const float d = max - min;
    float s = 0;
    // Both divisors reach zero at an end, 2l at black and 2 - 2l at white, so those keep
    // saturation 0.
    if (l != 0.0f && l != 1.0f) s = l < 0.5f ? d / (2.0f * l) : d / (2.0f - 2.0f * l);
    float h = 0;
    if (d != 0.0f) {
        if (max == c.r) {
            // fmod keeps the sign of its dividend, so a red leaning to blue comes out negative:
            // (1, 0, 0.5) gives -0.5, wrapped to 5.5, a hue of about 0.917.
            float q = std::fmod((c.g - c.b) / d, 6.0f);
            if (q < 0.0f) q += 6.0f;
            h = q / 6.0f;
        } else if (max == c.g) {
            h = ((c.b - c.r) / d + 2.0f) / 6.0f;
        } else {
            h = ((c.r - c.g) / d + 4.0f) / 6.0f;
        }
    }
    return {h, s, l, c.a};
}

namespace {

float byte_at(uint32_t v, int shift) { return static_cast<float>((v >> shift) & 0xffu) / 255.0f; }

}  // namespace

Hsla hex_rgb(uint32_t rrggbb) { return to_hsla({byte_at(rrggbb, 16), byte_at(rrggbb, 8), byte_at(rrggbb, 0), 1.0f}); }

Hsla hex_rgba(uint32_t rrggbbaa) {
    return to_hsla({byte_at(rrggbbaa, 24), byte_at(rrggbbaa, 16), byte_at(rrggbbaa, 8), byte_at(rrggbbaa, 0)});
}

Hsla with_alpha(Hsla c, float a) {
    c.a = clamp01(a);
    return c;
}

Hsla mix(Hsla from, Hsla to, float t) {
    // The ends skip the RGB round trip, whose rounding could change their bits.
    if (t <= 0.0f) return from;
    if (t >= 1.0f) return to;
    const Rgba x = to_rgba(from);
    const Rgba y = to_rgba(to);
    auto blend = [t](float p, float q) { return p + t * (q - p); };
    return to_hsla({blend(x.r, y.r), blend(x.g, y.g), blend(x.b, y.b), blend(x.a, y.a)});
}

}  // namespace nuvo_component::theme
