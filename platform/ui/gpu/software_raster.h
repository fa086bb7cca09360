#pragma once
// Per-pixel kernels of the software renderer. Pixels are premultiplied
// 0xAARRGGBB words; channel arithmetic works on two channels at once (red and
// blue, alpha and green, each in 16 bits of a 32-bit word), exactly rounded to
// 8 bits. The float functions repeat the OpenGL renderer's shaders so both
// renderers agree on coverage.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/base/color.h"

namespace ui::gpu::raster {

// Each channel of `p` times f / 255, rounded.
[[gnu::always_inline]] inline uint32_t mul8(uint32_t p, uint32_t f) {
    uint32_t rb = (p & 0x00ff00ffu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((p >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// "One, one minus source alpha". No channel overflows while every colour
// channel of `src` is at most its alpha, which the producers below keep.
[[gnu::always_inline]] inline uint32_t over(uint32_t src, uint32_t dst) { return src + mul8(dst, 255 - (src >> 24)); }

// Between a and b by f / 256 (f in 0..256), per channel.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t g = 256 - f;
    uint32_t rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
    uint32_t ag = (((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f) & 0xff00ff00u;
    return rb | ag;
}

inline uint32_t unorm8(float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A premultiplied float colour as a pixel, colour channels kept at most alpha.
inline uint32_t pack(float r, float g, float b, float a) {
    uint32_t a8 = unorm8(a);
    uint32_t r8 = std::min(unorm8(r), a8), g8 = std::min(unorm8(g), a8), b8 = std::min(unorm8(b), a8);
    return (a8 << 24) | (r8 << 16) | (g8 << 8) | b8;
}

// A straight-alpha colour premultiplied, as the shaders do it.
inline uint32_t premultiplied(const Rgba& c) {
    float a = std::clamp(c.a, 0.0f, 1.0f);
    return pack(c.r * a, c.g * a, c.b * a, a);
}

// Premultiplied RGBA bytes (a colour glyph's or an image's) as a pixel.
inline uint32_t from_premultiplied_bytes(const uint8_t* rgba) {
    uint32_t a = rgba[3];
    uint32_t r = std::min<uint32_t>(rgba[0], a), g = std::min<uint32_t>(rgba[1], a), b = std::min<uint32_t>(rgba[2], a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The pixel with its colour replaced by its luminance (Rec. 709 weights out of 256).
inline uint32_t grayscale(uint32_t p) {
    uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    uint32_t y = (54 * r + 183 * g + 19 * b) >> 8;
    return (p & 0xff000000u) | (y << 16) | (y << 8) | y;
}

// --- spans: `n` pixels from `d` ---

inline void fill_span(uint32_t* d, int64_t n, uint32_t c) { std::fill_n(d, n, c); }

inline void blend_span(uint32_t* d, int64_t n, uint32_t c) {
    uint32_t ia = 255 - (c >> 24);
    for (int64_t i = 0; i < n; ++i) d[i] = c + mul8(d[i], ia);
}

// A constant colour, stored when opaque, skipped when fully transparent.
inline void paint_span(uint32_t* d, int64_t n, uint32_t c) {
    if (n <= 0 || c == 0) return;
    if ((c >> 24) == 255)
        fill_span(d, n, c);
    else
        blend_span(d, n, c);
}

// A colour through a coverage mask (glyphs, icons, paths).
inline void mask_span(uint32_t* d, const uint8_t* m, int64_t n, uint32_t c) {
    if ((c >> 24) == 255) {
        for (int64_t i = 0; i < n; ++i) {
            uint32_t cov = m[i];
            if (cov == 0) continue;
            if (cov == 255)
                d[i] = c;
            else
                d[i] = over(mul8(c, cov), d[i]);
        }
    } else {
        for (int64_t i = 0; i < n; ++i) {
            uint32_t cov = m[i];
            if (cov == 0) continue;
            d[i] = over(cov == 255 ? c : mul8(c, cov), d[i]);
        }
    }
}

// Premultiplied pixels faded by k / 255.
inline void pixels_span(uint32_t* d, const uint32_t* s, int64_t n, uint32_t k) {
    for (int64_t i = 0; i < n; ++i) {
        uint32_t p = s[i];
        if (p == 0) continue;
        if (k != 255) p = mul8(p, k);
        d[i] = over(p, d[i]);
    }
}

// --- the shaders' functions ---

// Signed distance to a rounded box centred at the origin; the radius is the
// one of the corner in p's quadrant (r: top left, top right, bottom right,
// bottom left).
inline float rounded_box(float px, float py, float hx, float hy, const float r[4]) {
    float rad = px < 0 ? (py < 0 ? r[0] : r[3]) : (py < 0 ? r[1] : r[2]);
    float qx = std::fabs(px) - hx + rad, qy = std::fabs(py) - hy + rad;
    float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
    return std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - rad;
}

inline float coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// The approximation of erf the shadow shader uses.
inline float erf_approx(float x) {
    float s = x < 0 ? -1.0f : (x > 0 ? 1.0f : 0.0f), a = std::fabs(x);
    float t = 1.0f + (0.278393f + (0.230389f + 0.078108f * (a * a)) * a) * a;
    t *= t;
    return s - s / (t * t);
}

// A blurred box's coverage for pixels x0 .. x0 + n - 1 of a row, the shadow
// shader's sum over four gaussian samples: sample i has weight w[i] and spans
// half-width cv[i] on this side of the box. `cx` is the box's centre and k the
// erf scale (√½ / sigma). Four pixels at a time.
inline void shadow_row(float* out, int64_t x0, int64_t n, float cx, const float cv[4], const float w[4], float k) {
    using f4 = float __attribute__((vector_size(16)));
    const f4 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1}, lanes = {0, 1, 2, 3};
    auto erf4 = [&](f4 x) {
        f4 s = x < zero ? -one : (x > zero ? one : zero);
        f4 a = x < zero ? -x : x;
        f4 t = 1.0f + (0.278393f + (0.230389f + 0.078108f * (a * a)) * a) * a;
        t *= t;
        return s - s / (t * t);
    };
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        f4 px = (float(x0 + i) + lanes + 0.5f) - cx;
        f4 alpha = zero;
        for (int j = 0; j < 4; ++j) alpha += 0.5f * (erf4((px + cv[j]) * k) - erf4((px - cv[j]) * k)) * w[j];
        for (int l = 0; l < 4; ++l) out[i + l] = alpha[l];
    }
    for (; i < n; ++i) {
        float px = float(x0 + i) + 0.5f - cx, alpha = 0;
        for (int j = 0; j < 4; ++j)
            alpha += 0.5f * (erf_approx((px + cv[j]) * k) - erf_approx((px - cv[j]) * k)) * w[j];
        out[i] = alpha;
    }
}

}  // namespace ui::gpu::raster
