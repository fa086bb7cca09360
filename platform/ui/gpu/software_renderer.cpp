#include "ui/gpu/software_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/base/log.h"
#include "ui/gpu/cache_keys.h"
#include "ui/gpu/device_pixels.h"
#include "ui/gpu/glyph_cache.h"
#include "ui/gpu/path_rasterizer.h"
#include "ui/gpu/scene.h"
#include "ui/gpu/software_raster.h"
#include "ui/gpu/sprite_caches.h"
#include "ui/gpu/svg_rasterizer.h"
#include "ui/text/text_system.h"

namespace ui::gpu {

namespace {

using namespace raster;

constexpr std::string_view kSoftwareTarget = "ui::gpu";
// Paths up to this size (device pixels, either side) are kept rasterised whole;
// larger ones are rasterised each frame, only where they can be seen.
constexpr uint32_t kLargePath = 1024;
// Rasterised paths kept across frames, in bytes; past it the cache starts afresh.
constexpr size_t kPathCacheBytes = 4u << 20;

struct SoftwareGlyph {
    bool drawn = false;  // false: an empty glyph (a space) or one that failed
    bool color = false;
    int32_t left = 0, top = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> alpha;    // coverage (monochrome)
    std::vector<uint32_t> pixels;  // premultiplied (colour)
};

struct ImagePixels {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // premultiplied
};

using IRect = PixelBox;

// A whole-numbered coordinate as an integer; NaN and far-off values land far
// outside any target.
int64_t whole(float v) {
    if (std::isnan(v)) return INT64_MIN / 4;
    return int64_t(std::clamp(v, -1e12f, 1e12f));
}
// The first pixel whose centre is at or right of v.
int64_t first_centre(float v) { return whole(std::ceil(v - 0.5f)); }

// An icon's mask with where each of its rows is covered: rows are walked
// only between their first and last covered texel, and a run of texels all
// fully covered is filled without sampling.
struct IconMask {
    struct Row {
        int64_t first = 0, end = 0;            // texels first to end - 1 hold every covered one
        int64_t full_first = 0, full_end = 0;  // the longest run of fully covered texels
    };
    AlphaMask mask;
    std::vector<Row> rows;

    explicit IconMask(AlphaMask m) : mask(std::move(m)), rows(mask.height) {
        for (uint32_t y = 0; y < mask.height; ++y) {
            const uint8_t* t = mask.pixels.data() + size_t(y) * mask.width;
            Row& r = rows[y];
            int64_t x = 0, w = int64_t(mask.width);
            while (x < w && t[x] == 0) ++x;
            r.first = r.end = x;
            for (int64_t run = -1; x < w; ++x) {
                if (t[x] != 0) r.end = x + 1;
                if (t[x] != 255) {
                    run = -1;
                    continue;
                }
                if (run < 0) run = x;
                if (x + 1 - run > r.full_end - r.full_first) r.full_first = run, r.full_end = x + 1;
            }
        }
    }
};

}  // namespace

struct SoftwareRenderer::Impl {
    std::shared_ptr<TextSystem> text;
    std::shared_ptr<const AssetSource> assets;
    GlyphCache<SoftwareGlyph> glyphs;
    IconCache<IconMask> icons;
    std::unordered_map<SizedKey, AlphaMask, SizedKeyHash> paths;
    size_t path_bytes = 0;
    std::unordered_set<std::string> reported;  // failures logged once
    ImageCache<ImagePixels> images;
    uint64_t frame = 0;
    FrameStats* stats = nullptr;

    // The frame's target.
    uint8_t* base = nullptr;
    size_t stride = 0;
    uint32_t width = 0, height = 0;
    float s = 1;
    std::vector<float> columns;  // per-column scratch (wavy lines)
    std::vector<float> profile;  // a shadow's coverage across its columns, for rows of this width
    // Where an image's columns sample: the texel to the left and the weight of the next (out of 256).
    struct Sample {
        uint32_t i0, i1, f;
    };
    std::vector<Sample> image_columns;
    float profile_width = NAN;

    uint32_t* row(int64_t y) const { return reinterpret_cast<uint32_t*>(base + size_t(y) * stride); }

    // --- device-pixel mapping, as the OpenGL renderer does it ---
    struct Edges4 {
        float x, y, w, h;
    };
    Edges4 snap(const Bounds& b) const {
        DeviceRect r = snap_to_device(b, s);
        return {r.x, r.y, r.w, r.h};
    }
    float border_px(float w) const { return border_pixels(w, s); }
    static IRect rect(const Edges4& e) { return {whole(e.x), whole(e.y), whole(e.x + e.w), whole(e.y + e.h)}; }
    // Pixels whose centres lie in [x0, x1) × [y0, y1).
    static IRect centres(float x0, float y0, float x1, float y1) {
        return {first_centre(x0), first_centre(y0), first_centre(x1), first_centre(y1)};
    }
    // What a primitive under `mask` may touch: the mask, snapped, within the
    // target. Runs of primitives share a mask; the last one is kept.
    Bounds last_mask{{NAN, NAN}, {NAN, NAN}};
    IRect last_clip;
    // What this pass may touch: the whole target, or the band being drawn again.
    IRect region;
    IRect clip(const ContentMask& mask) {
        if (mask.bounds == last_mask) return last_clip;
        last_mask = mask.bounds;
        last_clip = intersect(rect(snap(mask.bounds)), region);
        return last_clip;
    }
    // Glyphs of a run share a colour; the last one premultiplied is kept.
    Rgba last_color{NAN, NAN, NAN, NAN};
    uint32_t last_premultiplied = 0;
    uint32_t premultiplied_memo(const Rgba& c) {
        if (!(c == last_color)) {
            last_color = c;
            last_premultiplied = premultiplied(c);
        }
        return last_premultiplied;
    }

    // --- quads ---
    void draw(const Quad& q) {
        Edges4 e = snap(q.bounds);
        if (!(e.w > 0 && e.h > 0)) return;
        IRect c = intersect(rect(e), clip(q.mask));
        if (c.empty()) return;
        stats->instances += 1;
        float b[4] = {0, 0, 0, 0};  // top, right, bottom, left
        if (!q.border_color.is_transparent()) {
            b[0] = border_px(q.border_widths.top), b[1] = border_px(q.border_widths.right);
            b[2] = border_px(q.border_widths.bottom), b[3] = border_px(q.border_widths.left);
        }
        const Corners& cr = q.corner_radii;
        const float r[4] = {cr.top_left * s, cr.top_right * s, cr.bottom_right * s, cr.bottom_left * s};
        bool bordered = b[0] != 0 || b[1] != 0 || b[2] != 0 || b[3] != 0;
        bool rounded = r[0] != 0 || r[1] != 0 || r[2] != 0 || r[3] != 0;
        uint32_t bg32 = premultiplied(q.background);
        if (!bordered && !rounded) {
            for (int64_t y = c.y0; y < c.y1; ++y) paint_span(row(y) + c.x0, c.x1 - c.x0, bg32);
            return;
        }

        float ba = std::clamp(q.background.a, 0.0f, 1.0f), ca = std::clamp(q.border_color.a, 0.0f, 1.0f);
        const float bg[4] = {q.background.r * ba, q.background.g * ba, q.background.b * ba, ba};
        const float bc[4] = {q.border_color.r * ca, q.border_color.g * ca, q.border_color.b * ca, ca};
        uint32_t border32 = pack(bc[0] + bg[0] * (1 - ca), bc[1] + bg[1] * (1 - ca), bc[2] + bg[2] * (1 - ca),
                                 bc[3] + bg[3] * (1 - ca));
        float hx = e.w * 0.5f, hy = e.h * 0.5f, cx = e.x + hx, cy = e.y + hy;
        // The inner edge: the box less its borders, corners less the wider adjacent border.
        float ihx = std::max(hx - (b[3] + b[1]) * 0.5f, 0.0f), ihy = std::max(hy - (b[0] + b[2]) * 0.5f, 0.0f);
        float icx = (b[3] - b[1]) * 0.5f, icy = (b[0] - b[2]) * 0.5f;
        const float ir[4] = {std::max(r[0] - std::max(b[0], b[3]), 0.0f), std::max(r[1] - std::max(b[0], b[1]), 0.0f),
                             std::max(r[2] - std::max(b[2], b[1]), 0.0f), std::max(r[3] - std::max(b[2], b[3]), 0.0f)};
        bool inner = bordered && ihx > 0 && ihy > 0;
        float in_l = e.x + b[3], in_r = e.x + e.w - b[1], in_t = e.y + b[0], in_b = e.y + e.h - b[2];

        auto shade = [&](int64_t x, int64_t y) -> uint32_t {
            float px = float(x) + 0.5f - cx, py = float(y) + 0.5f - cy;
            float outer = coverage(rounded_box(px, py, hx, hy, r));
            if (outer <= 0) return 0;
            if (!bordered) return pack(bg[0] * outer, bg[1] * outer, bg[2] * outer, bg[3] * outer);
            float inside = inner ? coverage(rounded_box(px - icx, py - icy, ihx, ihy, ir)) : 0.0f;
            float border = 1 - inside, k = 1 - ca * border;
            return pack((bc[0] * border + bg[0] * k) * outer, (bc[1] * border + bg[1] * k) * outer,
                        (bc[2] * border + bg[2] * k) * outer, (bc[3] * border + bg[3] * k) * outer);
        };
        // Away from the corners every pixel is wholly background or wholly
        // border: straight edges lie on pixel boundaries. Only rows near the
        // top and bottom, and there only columns near the sides, need shading.
        float top = e.y + std::max(r[0], r[1]), bottom = e.y + e.h - std::max(r[2], r[3]);
        float left = e.x + std::max(r[0], r[3]), right = e.x + e.w - std::max(r[1], r[2]);
        if (inner) {
            top = std::max(top, in_t + std::max(ir[0], ir[1]));
            bottom = std::min(bottom, in_b - std::max(ir[2], ir[3]));
            left = std::max(left, in_l + std::max(ir[0], ir[3]));
            right = std::min(right, in_r - std::max(ir[1], ir[2]));
        }
        int64_t band_top = whole(std::ceil(top)) + 1, band_bottom = whole(std::floor(bottom)) - 1;
        if (!rounded) band_top = INT64_MIN, band_bottom = INT64_MAX;  // square: spans throughout
        int64_t zone_l = std::clamp(whole(std::ceil(left)) + 1, c.x0, c.x1);
        int64_t zone_r = std::clamp(whole(std::floor(right)) - 1, zone_l, c.x1);
        int64_t il = whole(in_l), irr = whole(in_r), it = whole(in_t), ib = whole(in_b);

        auto spans = [&](uint32_t* d, int64_t y, int64_t x0, int64_t x1) {
            if (x1 <= x0) return;
            if (!bordered) {
                paint_span(d + x0, x1 - x0, bg32);
            } else if (inner && y >= it && y < ib) {
                int64_t a = std::clamp(il, x0, x1), z = std::clamp(irr, a, x1);
                paint_span(d + x0, a - x0, border32);
                paint_span(d + a, z - a, bg32);
                paint_span(d + z, x1 - z, border32);
            } else {
                paint_span(d + x0, x1 - x0, border32);
            }
        };
        for (int64_t y = c.y0; y < c.y1; ++y) {
            uint32_t* d = row(y);
            if (y >= band_top && y < band_bottom) {
                spans(d, y, c.x0, c.x1);
                continue;
            }
            for (int64_t x = c.x0; x < zone_l; ++x)
                if (uint32_t p = shade(x, y)) d[x] = over(p, d[x]);
            spans(d, y, zone_l, zone_r);
            for (int64_t x = zone_r; x < c.x1; ++x)
                if (uint32_t p = shade(x, y)) d[x] = over(p, d[x]);
        }
    }

    // --- shadows ---
    void draw(const Shadow& sh) {
        float margin = sh.blur_radius * s * 1.5f + 1;
        float bx = sh.bounds.left() * s, by = sh.bounds.top() * s;
        float bw = sh.bounds.size.width * s, bh = sh.bounds.size.height * s;
        IRect c = intersect(centres(bx - margin, by - margin, bx + bw + margin, by + bh + margin), clip(sh.mask));
        if (c.empty()) return;
        stats->instances += 1;
        uint32_t color = premultiplied(sh.color);
        const Corners& cr = sh.corner_radii;
        const float r[4] = {cr.top_left * s, cr.top_right * s, cr.bottom_right * s, cr.bottom_left * s};
        float hx = bw * 0.5f, hy = bh * 0.5f, cx = bx + hx, cy = by + hy;
        float sigma = std::max(sh.blur_radius * s * 0.5f, 0.0f);
        // The colour at each coverage, and what is left of the pixel below.
        uint32_t faded[256], keep[256];
        for (uint32_t a = 0; a < 256; ++a) faded[a] = mul8(color, a), keep[a] = 255 - (faded[a] >> 24);
        auto put = [&](uint32_t* d, int64_t x, float alpha) {
            uint32_t a8 = unorm8(alpha);
            if (a8 != 0) d[x] = faded[a8] + mul8(d[x], keep[a8]);
        };
        if (sigma < 0.25f) {
            for (int64_t y = c.y0; y < c.y1; ++y) {
                uint32_t* d = row(y);
                float py = float(y) + 0.5f - cy;
                for (int64_t x = c.x0; x < c.x1; ++x)
                    put(d, x, coverage(rounded_box(float(x) + 0.5f - cx, py, hx, hy, r)));
            }
            return;
        }
        constexpr float kPi = 3.141592653589793f;
        float k = std::sqrt(0.5f) / sigma;
        profile_width = NAN;
        for (int64_t y = c.y0; y < c.y1; ++y) {
            uint32_t* d = row(y);
            float py = float(y) + 0.5f - cy;
            // Four samples across the gaussian, as the shader takes them; each
            // gives a weight and, per side, the half-width of the row there.
            float low = py - hy, high = py + hy;
            float start = std::clamp(-3 * sigma, low, high), end = std::clamp(3 * sigma, low, high);
            float step = (end - start) / 4;
            float weight[4], curved[2][4];
            float corner[2] = {py < 0 ? r[0] : r[3], py < 0 ? r[1] : r[2]};
            float sy = start + step * 0.5f;
            for (int i = 0; i < 4; ++i) {
                weight[i] = std::exp(-(sy * sy) / (2 * sigma * sigma)) / (std::sqrt(2 * kPi) * sigma) * step;
                for (int side = 0; side < 2; ++side) {
                    float cn = corner[side];
                    float delta = std::min(hy - cn - std::fabs(py - sy), 0.0f);
                    curved[side][i] = hx - cn + std::sqrt(std::max(0.0f, cn * cn - delta * delta));
                }
                sy += step;
            }
            // Away from the corners every sample spans the same width: the
            // row is that width's profile across the columns, scaled.
            bool straight = true;
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < 4; ++i) straight &= curved[side][i] == curved[0][0];
            if (straight) {
                float v = curved[0][0];
                if (!(v == profile_width) || profile.size() != size_t(c.x1 - c.x0)) {
                    profile_width = v;
                    profile.resize(size_t(c.x1 - c.x0));
                    for (int64_t x = c.x0; x < c.x1; ++x) {
                        float px = float(x) + 0.5f - cx;
                        profile[size_t(x - c.x0)] = 0.5f * (erf_approx((px + v) * k) - erf_approx((px - v) * k));
                    }
                }
                float wsum = weight[0] + weight[1] + weight[2] + weight[3];
                for (int64_t x = c.x0; x < c.x1; ++x) put(d, x, profile[size_t(x - c.x0)] * wsum);
                continue;
            }
            // Left of the centre the left corners shape the rows, right of it the right ones.
            int64_t mid = std::clamp(first_centre(cx), c.x0, c.x1);
            columns.resize(size_t(c.x1 - c.x0));
            shadow_row(columns.data(), c.x0, mid - c.x0, cx, curved[0], weight, k);
            shadow_row(columns.data() + (mid - c.x0), mid, c.x1 - mid, cx, curved[1], weight, k);
            for (int64_t x = c.x0; x < c.x1; ++x) put(d, x, columns[size_t(x - c.x0)]);
        }
    }

    // --- underlines ---
    void draw(const Underline& u) {
        float t = std::max(1.0f, std::round(u.thickness * s));
        float x0 = std::round(u.origin.x * s), x1 = std::round((u.origin.x + u.width) * s);
        float y = std::round(u.origin.y * s);
        if (!(x1 > x0)) return;
        uint32_t color = premultiplied(u.color);
        if (!u.wavy) {
            IRect c = intersect(IRect{whole(x0), whole(y), whole(x1), whole(y + t)}, clip(u.mask));
            if (c.empty()) return;
            stats->instances += 1;
            for (int64_t yy = c.y0; yy < c.y1; ++yy) paint_span(row(yy) + c.x0, c.x1 - c.x0, color);
            return;
        }
        IRect c = intersect(centres(x0, y - t * 1.5f, x1, y + t * 2.5f), clip(u.mask));
        if (c.empty()) return;
        stats->instances += 1;
        // The wave's centre line and its slope depend on the column alone.
        float amplitude = t, k = 2 * 3.141592653589793f / (6 * t);
        size_t n = size_t(c.x1 - c.x0);
        columns.resize(2 * n);
        for (size_t i = 0; i < n; ++i) {
            float x = float(c.x0 + int64_t(i)) + 0.5f - x0;
            float slope = amplitude * k * std::cos(k * x);
            columns[2 * i] = y + t * 0.5f + amplitude * std::sin(k * x);
            columns[2 * i + 1] = 1 / std::sqrt(1 + slope * slope);
        }
        for (int64_t yy = c.y0; yy < c.y1; ++yy) {
            uint32_t* d = row(yy) + c.x0;
            float py = float(yy) + 0.5f;
            for (size_t i = 0; i < n; ++i) {
                float dist = std::fabs(py - columns[2 * i]) * columns[2 * i + 1];
                uint32_t a8 = unorm8(t * 0.5f + 0.5f - dist);
                if (a8 != 0) d[i] = over(mul8(color, a8), d[i]);
            }
        }
    }

    // --- blits ---
    void blit_mask(int64_t x, int64_t y, uint32_t w, uint32_t h, const uint8_t* mask, uint32_t color,
                   const IRect& clip_to) {
        IRect c = intersect(IRect{x, y, x + int64_t(w), y + int64_t(h)}, clip_to);
        if (c.empty() || color == 0) return;
        stats->instances += 1;
        for (int64_t yy = c.y0; yy < c.y1; ++yy)
            mask_span(row(yy) + c.x0, mask + size_t(yy - y) * w + size_t(c.x0 - x), c.x1 - c.x0, color);
    }

    void blit_pixels(int64_t x, int64_t y, uint32_t w, uint32_t h, const uint32_t* pixels, uint32_t k,
                     const IRect& clip_to) {
        IRect c = intersect(IRect{x, y, x + int64_t(w), y + int64_t(h)}, clip_to);
        if (c.empty() || k == 0) return;
        stats->instances += 1;
        for (int64_t yy = c.y0; yy < c.y1; ++yy)
            pixels_span(row(yy) + c.x0, pixels + size_t(yy - y) * w + size_t(c.x0 - x), c.x1 - c.x0, k);
    }

    // --- glyphs ---
    const SoftwareGlyph& glyph(const GlyphSprite& g, uint8_t subpixel) {
        return glyphs.get(*text, g, s, subpixel, reported, [](const RasterizedGlyph& raster, SoftwareGlyph& entry) {
            size_t n = size_t(raster.width) * raster.height;
            if (raster.pixels.size() < n * (raster.color ? 4 : 1)) return false;
            entry.color = raster.color;
            entry.left = raster.left;
            entry.top = raster.top;
            entry.width = raster.width;
            entry.height = raster.height;
            if (raster.color) {
                entry.pixels.resize(n);
                for (size_t i = 0; i < n; ++i) entry.pixels[i] = from_premultiplied_bytes(&raster.pixels[i * 4]);
            } else {
                entry.alpha.assign(raster.pixels.begin(), raster.pixels.begin() + ptrdiff_t(n));
            }
            return true;
        });
    }

    void draw(const GlyphSprite& g) {
        float x = g.origin.x * s;
        float baseline = std::round(g.origin.y * s);
        if (!std::isfinite(x) || !std::isfinite(baseline)) return;
        float xi = std::floor(x);
        uint8_t subpixel = uint8_t(std::min<float>(kSubpixelVariants - 1, std::floor((x - xi) * kSubpixelVariants)));
        const SoftwareGlyph& e = glyph(g, subpixel);
        if (!e.drawn) return;
        int64_t px = whole(xi) + e.left, py = whole(baseline) + e.top;
        if (e.color)
            blit_pixels(px, py, e.width, e.height, e.pixels.data(), unorm8(g.opacity), clip(g.mask));
        else
            blit_mask(px, py, e.width, e.height, e.alpha.data(), premultiplied_memo(g.color), clip(g.mask));
    }

    // --- icons ---
    void draw(const SvgSprite& sv) {
        Edges4 e = snap(sv.bounds);
        if (!(e.w > 0 && e.h > 0) || !(sv.scale > 0)) return;
        const std::optional<IconMask>& kept =
            icons.get(sv, uint32_t(std::min(e.w, 1e6f)), uint32_t(std::min(e.h, 1e6f)), assets.get(),
                      [](AlphaMask mask) { return std::optional<IconMask>(std::in_place, std::move(mask)); });
        if (!kept) return;
        const AlphaMask& m = kept->mask;
        uint32_t color = premultiplied(sv.color);
        if (sv.rotation == 0 && sv.scale == 1 && sv.transform.is_identity()) {
            blit_mask(whole(e.x), whole(e.y), m.width, m.height, m.pixels.data(), color, clip(sv.mask));
            return;
        }
        // Turned, scaled and moved: the mask's rectangle goes through the
        // transform in device pixels, and each pixel it covers maps back into
        // the mask, sampled linearly; past the mask's edge there is nothing.
        float cx = e.x + e.w / 2, cy = e.y + e.h / 2;
        Transform device = sv.transform;
        device.tx *= s, device.ty *= s;
        device = device.rotate(sv.rotation, {cx, cy}).scale(sv.scale, sv.scale, {cx, cy});
        float det = device.determinant();
        if (!(std::fabs(det) > 1e-12f) || !device.is_finite()) return;
        Bounds reach = device.map_bounds({{e.x, e.y}, {e.w, e.h}});
        IRect c =
            intersect(centres(reach.left() - 1, reach.top() - 1, reach.right() + 1, reach.bottom() + 1), clip(sv.mask));
        if (c.empty() || color == 0) return;
        stats->instances += 1;
        // The inverse, from a device pixel's centre to the mask's texels: along
        // a row the texel position moves by a fixed step per pixel.
        float ia = device.d / det, ib = -device.b / det, ic = -device.c / det, id = device.a / det;
        const float w = float(m.width), h = float(m.height);
        const float sx_texel = w / e.w, sy_texel = h / e.h;
        const float step_x = ia * sx_texel, step_y = ib * sy_texel;
        // The pixels of a row whose sample lies in 0 <= v0 + step i < limit.
        auto within = [](float v0, float step, float limit, int64_t& from, int64_t& to) {
            if (step == 0) {
                if (!(v0 >= 0 && v0 < limit)) to = from;
                return;
            }
            float a = (0 - v0) / step, b = (limit - v0) / step;
            if (a > b) std::swap(a, b);
            from = std::max(from, int64_t(std::floor(std::max(a, -1e9f))));
            to = std::min(to, int64_t(std::ceil(std::min(b, 1e9f))) + 1);
        };
        for (int64_t y = c.y0; y < c.y1; ++y) {
            float dy = float(y) + 0.5f - device.ty;
            float dx0 = float(c.x0) + 0.5f - device.tx;
            float lx0 = ((ia * dx0 + ic * dy) - e.x) * sx_texel, ly0 = ((ib * dx0 + id * dy) - e.y) * sy_texel;
            int64_t from = 0, to = c.x1 - c.x0;
            within(lx0, step_x, w, from, to);
            within(ly0, step_y, h, from, to);
            if (from >= to) continue;
            uint32_t* d = row(y) + c.x0;
            if (step_y == 0) {
                // Upright (moved and scaled, not turned): the whole row samples
                // between the same two rows of texels with the same weight.
                upright_row(d, from, to, lx0, step_x, ly0, *kept, color);
                continue;
            }
            turned_row(d, from, to, lx0, step_x, ly0, step_y, *kept, color);
        }
    }

    // One row of an upright transformed mask: pixels `from` to `to` of `d`,
    // whose samples lie at x lx0 + step × i and y ly (texels, ly within the
    // mask), sampled linearly as the general loop samples them.
    static void upright_row(uint32_t* d, int64_t from, int64_t to, float lx0, float step, float ly,
                            const IconMask& icon, uint32_t color) {
        const AlphaMask& m = icon.mask;
        const int64_t mh = int64_t(m.height);
        const float sy = ly - 0.5f, fy0 = std::floor(sy);
        const int64_t ty = int64_t(fy0);
        const Texels rows{.top = ty >= 0 ? m.pixels.data() + size_t(ty) * m.width : nullptr,
                          .bottom = ty + 1 < mh ? m.pixels.data() + size_t(ty + 1) * m.width : nullptr,
                          .width = m.width,
                          .fy = uint32_t((sy - fy0) * 256.0f)};
        auto sample = [&](int64_t a, int64_t b) { sample_row(d, a, b, lx0, step, rows, color); };
        if (!(step > 0))
            sample(from, to);
        else
            by_reach(d, from, to, lx0, step, icon, ty, color, sample);
    }

    // One row of a turned mask: pixel i's sample lies at x lx0 + step_x × i
    // and y ly0 + step_y × i (texels). Along the row the sample crosses the
    // mask's rows of texels a few at a time; each run of pixels between the
    // same two rows is split by the rows' reach.
    static void turned_row(uint32_t* d, int64_t from, int64_t to, float lx0, float step_x, float ly0, float step_y,
                           const IconMask& icon, uint32_t color) {
        auto sample = [&](int64_t a, int64_t b) { turned_pixels(d, a, b, lx0, step_x, ly0, step_y, icon.mask, color); };
        if (!(step_x > 0) || !std::isfinite(step_y)) {
            sample(from, to);
            return;
        }
        auto row_at = [&](int64_t i) {
            const float sy = (ly0 + step_y * float(i)) - 0.5f;
            return int64_t(std::floor(sy));
        };
        while (from < to) {
            const int64_t ty = row_at(from);
            // The row changes where the sample's y crosses the next row's centre.
            const float next = step_y > 0 ? float(ty) + 1.5f : float(ty) + 0.5f;
            const int64_t end =
                first_where([&](int64_t i) { return row_at(i) != ty; }, from + 1, to, guess(next, ly0, step_y));
            by_reach(d, from, end, lx0, step_x, icon, ty, color, sample);
            from = end;
        }
    }

    // Pixels `from` to `to` whose samples lie between the texel rows ty and
    // ty + 1 (along x at lx0 + step × i, step > 0): those whose four texels
    // are all empty are skipped, those whose four are all full are filled
    // (their coverage is whole whatever the weights), and `sample(a, b)`
    // draws the rest.
    template <class Sample>
    static void by_reach(uint32_t* d, int64_t from, int64_t to, float lx0, float step, const IconMask& icon, int64_t ty,
                         uint32_t color, Sample&& sample) {
        const int64_t mh = int64_t(icon.mask.height);
        const IconMask::Row* top = ty >= 0 && ty < mh ? &icon.rows[size_t(ty)] : nullptr;
        const IconMask::Row* bottom = ty + 1 >= 0 && ty + 1 < mh ? &icon.rows[size_t(ty + 1)] : nullptr;
        int64_t covered_first = INT64_MAX, covered_end = INT64_MIN;
        for (const IconMask::Row* r : {top, bottom}) {
            if (!r || r->end <= r->first) continue;
            covered_first = std::min(covered_first, r->first);
            covered_end = std::max(covered_end, r->end);
        }
        if (covered_first >= covered_end) return;
        // Pixel i samples the texel columns c and c + 1, c growing with i.
        auto column = [&](int64_t i) {
            const float sx = (lx0 + step * float(i)) - 0.5f;
            return int64_t(std::floor(sx));
        };
        auto first_column = [&](int64_t c, int64_t lo, int64_t hi) {
            return first_where([&](int64_t i) { return column(i) >= c; }, lo, hi, guess(float(c) + 0.5f, lx0, step));
        };
        // Nothing where both columns lie outside the rows' covered reach.
        from = first_column(covered_first - 1, from, to);
        to = first_column(covered_end, from, to);
        int64_t fill_from = to, fill_to = to;
        if (top && bottom) {
            const int64_t full_first = std::max(top->full_first, bottom->full_first);
            const int64_t full_end = std::min(top->full_end, bottom->full_end);
            if (full_end - full_first >= 2) {
                fill_from = first_column(full_first, from, to);
                fill_to = first_column(full_end - 1, fill_from, to);
            }
        }
        sample(from, fill_from);
        const uint32_t full = mul8(color, 255u);
        if ((full >> 24) == 255)
            std::fill(d + fill_from, d + fill_to, full);
        else
            for (int64_t i = fill_from; i < fill_to; ++i) d[i] = over(full, d[i]);
        sample(fill_to, to);
    }

    // The first i in lo..hi - 1 for which `holds` (which, once it holds, holds
    // for every later i), or hi; walked from `near`, which should be close.
    template <class Holds>
    static int64_t first_where(Holds&& holds, int64_t lo, int64_t hi, int64_t near) {
        int64_t i = std::clamp(near, lo, hi);
        while (i > lo && holds(i - 1)) --i;
        while (i < hi && !holds(i)) ++i;
        return i;
    }

    // About the first i whose sample v0 + step × i reaches `at`.
    static int64_t guess(float at, float v0, float step) {
        const double i = std::ceil((double(at) - double(v0)) / double(step));
        if (!std::isfinite(i)) return 0;
        return int64_t(std::clamp(i, -1e12, 1e12));
    }

    // Two rows of a mask's texels (none: outside the mask) and the weight of the lower (out of 256).
    struct Texels {
        const uint8_t* top;
        const uint8_t* bottom;
        uint32_t width;
        uint32_t fy;
    };

    // Pixels `from` to `to` of an upright row, each sampled linearly between two rows of texels.
    static void sample_row(uint32_t* d, int64_t from, int64_t to, float lx0, float step, const Texels& rows,
                           uint32_t color) {
        const float w = float(rows.width);
        const int64_t mw = int64_t(rows.width);
        const uint8_t *top = rows.top, *bottom = rows.bottom;
        const uint32_t fy = rows.fy, gy = 256 - fy;
        for (int64_t i = from; i < to; ++i) {
            float lx = lx0 + step * float(i);
            if (!(lx >= 0 && lx < w)) continue;
            float sx = lx - 0.5f, fx0 = std::floor(sx);
            int64_t tx = int64_t(fx0);
            uint32_t t00 = 0, t10 = 0, t01 = 0, t11 = 0;
            if (tx >= 0 && tx + 1 < mw) {
                if (top) t00 = top[tx], t10 = top[tx + 1];
                if (bottom) t01 = bottom[tx], t11 = bottom[tx + 1];
            } else {
                const bool left = tx >= 0, right = tx + 1 < mw;
                if (top) t00 = left ? top[tx] : 0, t10 = right ? top[tx + 1] : 0;
                if (bottom) t01 = left ? bottom[tx] : 0, t11 = right ? bottom[tx + 1] : 0;
            }
            if ((t00 | t10 | t01 | t11) == 0) continue;
            uint32_t fx = uint32_t((sx - fx0) * 256.0f);
            uint32_t upper = t00 * (256 - fx) + t10 * fx, lower = t01 * (256 - fx) + t11 * fx;
            uint32_t cov = (upper * gy + lower * fy + 32768) >> 16;
            if (cov == 0) continue;
            d[i] = cov >= 255 && (color >> 24) == 255 ? color : over(mul8(color, std::min(cov, 255u)), d[i]);
        }
    }

    // Pixels `from` to `to` of a turned row, each sampled linearly where its sample lies.
    static void turned_pixels(uint32_t* d, int64_t from, int64_t to, float lx0, float step_x, float ly0, float step_y,
                              const AlphaMask& m, uint32_t color) {
        const float w = float(m.width), h = float(m.height);
        const int64_t mw = int64_t(m.width), mh = int64_t(m.height);
        const uint8_t* texels = m.pixels.data();
        auto texel = [&](int64_t tx, int64_t ty) -> uint32_t {
            if (tx < 0 || ty < 0 || tx >= mw || ty >= mh) return 0;
            return texels[size_t(ty) * m.width + size_t(tx)];
        };
        for (int64_t i = from; i < to; ++i) {
            float lx = lx0 + step_x * float(i), ly = ly0 + step_y * float(i);
            if (!(lx >= 0 && lx < w && ly >= 0 && ly < h)) continue;
            float sx = lx - 0.5f, sy = ly - 0.5f;
            float fx0 = std::floor(sx), fy0 = std::floor(sy);
            int64_t tx = int64_t(fx0), ty = int64_t(fy0);
            uint32_t t00, t10, t01, t11;
            if (tx >= 0 && ty >= 0 && tx + 1 < mw && ty + 1 < mh) {
                const uint8_t* p = texels + size_t(ty) * m.width + size_t(tx);
                t00 = p[0], t10 = p[1], t01 = p[m.width], t11 = p[m.width + 1];
            } else {
                t00 = texel(tx, ty), t10 = texel(tx + 1, ty), t01 = texel(tx, ty + 1), t11 = texel(tx + 1, ty + 1);
            }
            if ((t00 | t10 | t01 | t11) == 0) continue;
            // Bilinear in 8.8 fixed point.
            uint32_t fx = uint32_t((sx - fx0) * 256.0f), fy = uint32_t((sy - fy0) * 256.0f);
            uint32_t top = t00 * (256 - fx) + t10 * fx, bot = t01 * (256 - fx) + t11 * fx;
            uint32_t cov = (top * (256 - fy) + bot * fy + 32768) >> 16;
            if (cov != 0) d[i] = over(mul8(color, std::min(cov, 255u)), d[i]);
        }
    }

    // --- images ---
    void draw(const ImageSprite& im) {
        Edges4 e = snap(im.bounds);
        if (!(e.w > 0 && e.h > 0) || !im.image) return;
        IRect c = intersect(rect(e), clip(im.mask));
        if (c.empty()) return;
        const Image& image = *im.image;
        const ImagePixels* kept = images.use(image, frame, [&](std::span<const uint8_t> premultiplied) {
            ImagePixels p{image.width(), image.height(), std::vector<uint32_t>(premultiplied.size() / 4)};
            for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = from_premultiplied_bytes(&premultiplied[i * 4]);
            return std::optional<ImagePixels>(std::move(p));
        });
        if (!kept) return;
        const ImagePixels& img = *kept;
        stats->instances += 1;
        const Corners& cr = im.corner_radii;
        const float r[4] = {cr.top_left * s, cr.top_right * s, cr.bottom_right * s, cr.bottom_left * s};
        bool rounded = r[0] != 0 || r[1] != 0 || r[2] != 0 || r[3] != 0;
        float hx = e.w * 0.5f, hy = e.h * 0.5f, cx = e.x + hx, cy = e.y + hy;
        uint32_t k = unorm8(im.opacity);
        int64_t ex = whole(e.x), ey = whole(e.y);
        bool same_size = e.w == float(img.width) && e.h == float(img.height);
        auto sample = [](float pos, float dst, uint32_t n) {
            float sx = pos / dst * float(n) - 0.5f;
            float f0 = std::floor(sx);
            int64_t i = int64_t(f0);
            uint32_t f = uint32_t((sx - f0) * 256 + 0.5f);
            auto at = [&](int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, int64_t(n) - 1)); };
            return Sample{at(i), at(i + 1), f};
        };
        std::vector<Sample>& cols = image_columns;
        cols.resize(size_t(c.x1 - c.x0));
        for (int64_t x = c.x0; x < c.x1; ++x) cols[size_t(x - c.x0)] = sample(float(x - ex) + 0.5f, e.w, img.width);
        for (int64_t y = c.y0; y < c.y1; ++y) {
            uint32_t* d = row(y);
            Sample sy = sample(float(y - ey) + 0.5f, e.h, img.height);
            if (same_size) sy.i0 = uint32_t(y - ey);
            const uint32_t* r0 = &img.pixels[size_t(sy.i0) * img.width];
            const uint32_t* r1 = &img.pixels[size_t(sy.i1) * img.width];
            float py = float(y) + 0.5f - cy;
            for (int64_t x = c.x0; x < c.x1; ++x) {
                uint32_t p;
                if (same_size) {
                    p = r0[x - ex];
                } else {
                    const Sample& sx = cols[size_t(x - c.x0)];
                    p = lerp(lerp(r0[sx.i0], r0[sx.i1], sx.f), lerp(r1[sx.i0], r1[sx.i1], sx.f), sy.f);
                }
                if (im.grayscale) p = grayscale(p);
                uint32_t kk = k;
                if (rounded) kk = unorm8(im.opacity * coverage(rounded_box(float(x) + 0.5f - cx, py, hx, hy, r)));
                if (kk == 0 || p == 0) continue;
                d[x] = over(kk == 255 ? p : mul8(p, kk), d[x]);
            }
        }
    }

    // --- paths ---
    void draw(const PathSprite& ps) {
        if (!ps.path) return;
        const Path& path = *ps.path;
        Bounds b = path.bounds();
        float x0 = std::floor(b.left() * s), y0 = std::floor(b.top() * s);
        float x1 = std::ceil(b.right() * s), y1 = std::ceil(b.bottom() * s);
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
        if (!(x1 > x0 && y1 > y0)) return;
        // Clip what cannot be seen before rasterising, so a path far larger
        // than the window costs no more than the window.
        Edges4 vis = snap(ps.mask.bounds);
        float cx0 = std::max(x0, std::max(0.0f, vis.x)), cy0 = std::max(y0, std::max(0.0f, vis.y));
        float cx1 = std::min(x1, std::min(float(width), vis.x + vis.w));
        float cy1 = std::min(y1, std::min(float(height), vis.y + vis.h));
        if (!(cx1 > cx0 && cy1 > cy0)) return;
        uint32_t color = premultiplied(ps.color);
        if (x1 - x0 > float(kLargePath) || y1 - y0 > float(kLargePath)) {
            uint32_t w = uint32_t(cx1 - cx0), h = uint32_t(cy1 - cy0);
            AlphaMask mask = rasterize_path(path, s, {cx0, cy0}, w, h);
            blit_mask(whole(cx0), whole(cy0), w, h, mask.pixels.data(), color, clip(ps.mask));
            return;
        }
        uint32_t w = uint32_t(x1 - x0), h = uint32_t(y1 - y0);
        // The same shape at the same sub-pixel offset and scale reuses its mask.
        uint64_t offset = (uint64_t(float_bits(b.left() * s - x0)) << 32) | float_bits(b.top() * s - y0);
        SizedKey key{std::to_string(float_bits(s)), hash_mix(path.shape_hash(), offset), w, h};
        auto it = paths.find(key);
        if (it == paths.end()) {
            // Paths change from frame to frame; past the budget, start afresh.
            if (path_bytes + size_t(w) * h > kPathCacheBytes) {
                paths.clear();
                path_bytes = 0;
            }
            path_bytes += size_t(w) * h;
            it = paths.emplace(std::move(key), rasterize_path(path, s, {x0, y0}, w, h)).first;
        }
        blit_mask(whole(x0), whole(y0), w, h, it->second.pixels.data(), color, clip(ps.mask));
    }

    // --- what each primitive touches, for drawing only what changed ---
    // Every pixel a primitive's draw writes lies in its extent; computed with
    // the whole target as the region.
    IRect extent(const Quad& q) {
        Edges4 e = snap(q.bounds);
        if (!(e.w > 0 && e.h > 0)) return {};
        return intersect(rect(e), clip(q.mask));
    }
    IRect extent(const Shadow& sh) {
        float margin = sh.blur_radius * s * 1.5f + 1;
        float bx = sh.bounds.left() * s, by = sh.bounds.top() * s;
        float bw = sh.bounds.size.width * s, bh = sh.bounds.size.height * s;
        return intersect(centres(bx - margin, by - margin, bx + bw + margin, by + bh + margin), clip(sh.mask));
    }
    IRect extent(const Underline& u) {
        float t = std::max(1.0f, std::round(u.thickness * s));
        float x0 = std::round(u.origin.x * s), x1 = std::round((u.origin.x + u.width) * s);
        float y = std::round(u.origin.y * s);
        if (!(x1 > x0)) return {};
        if (!u.wavy) return intersect(IRect{whole(x0), whole(y), whole(x1), whole(y + t)}, clip(u.mask));
        return intersect(centres(x0, y - t * 1.5f, x1, y + t * 2.5f), clip(u.mask));
    }
    IRect extent(const GlyphSprite& g) {
        float x = g.origin.x * s;
        float baseline = std::round(g.origin.y * s);
        if (!std::isfinite(x) || !std::isfinite(baseline)) return {};
        float xi = std::floor(x);
        uint8_t subpixel = uint8_t(std::min<float>(kSubpixelVariants - 1, std::floor((x - xi) * kSubpixelVariants)));
        const SoftwareGlyph& e = glyph(g, subpixel);
        if (!e.drawn) return {};
        int64_t px = whole(xi) + e.left, py = whole(baseline) + e.top;
        return intersect(IRect{px, py, px + int64_t(e.width), py + int64_t(e.height)}, clip(g.mask));
    }
    IRect extent(const SvgSprite& sv) {
        Edges4 e = snap(sv.bounds);
        if (!(e.w > 0 && e.h > 0) || !(sv.scale > 0)) return {};
        // Drawn straight at its corner, or turned and scaled about its centre.
        const int64_t x = whole(e.x), y = whole(e.y);
        const IRect straight{x, y, x + whole(std::min(e.w, 1e6f)), y + whole(std::min(e.h, 1e6f))};
        float radius = std::hypot(e.w, e.h) * 0.5f * sv.scale + 1;
        float cx = e.x + e.w / 2, cy = e.y + e.h / 2;
        const IRect turned = centres(cx - radius, cy - radius, cx + radius, cy + radius);
        const IRect both{std::min(straight.x0, turned.x0), std::min(straight.y0, turned.y0),
                         std::max(straight.x1, turned.x1), std::max(straight.y1, turned.y1)};
        return intersect(both, clip(sv.mask));
    }
    IRect extent(const ImageSprite& im) {
        Edges4 e = snap(im.bounds);
        if (!(e.w > 0 && e.h > 0) || !im.image) return {};
        return intersect(rect(e), clip(im.mask));
    }
    IRect extent(const PathSprite& ps) {
        if (!ps.path) return {};
        Bounds b = ps.path->bounds();
        float x0 = std::floor(b.left() * s), y0 = std::floor(b.top() * s);
        float x1 = std::ceil(b.right() * s), y1 = std::ceil(b.bottom() * s);
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return {};
        return intersect(IRect{whole(x0), whole(y0), whole(x1), whole(y1)}, clip(ps.mask));
    }

    // Prepares a frame into `target`; false when there is nothing to draw into.
    bool begin(const PixelBuffer& target, float scale) {
        frame += 1;
        s = scale;
        base = target.pixels;
        stride = target.stride;
        width = target.width;
        height = target.height;
        region = IRect{0, 0, int64_t(width), int64_t(height)};
        last_mask = Bounds{{NAN, NAN}, {NAN, NAN}};
        return target.pixels && target.width != 0 && target.height != 0;
    }

    // A window's background is usually an opaque rectangle over everything:
    // clearing to its colour saves painting every pixel once more. The index
    // of the first entry left to draw.
    size_t take_background(std::span<const Scene::Entry> entries, Rgba& clear) {
        if (entries.empty()) return 0;
        const auto* q = std::get_if<Quad>(&entries[0].primitive);
        if (!q) return 0;
        float vw = float(width), vh = float(height);
        auto e = snap(q->bounds);
        auto mask = snap(q->mask.bounds);
        if (q->background.a >= 1 && q->corner_radii.is_zero() &&
            (q->border_widths.is_zero() || q->border_color.is_transparent()) && e.x <= 0 && e.y <= 0 &&
            e.x + e.w >= vw && e.y + e.h >= vh && mask.x <= 0 && mask.y <= 0 && mask.x + mask.w >= vw &&
            mask.y + mask.h >= vh) {
            clear = q->background;
            return 1;
        }
        return 0;
    }

    // Clears `area` and draws the entries from `first` on, touching nothing
    // outside it; with `extents`, only the entries whose extent meets it.
    void paint(std::span<const Scene::Entry> entries, size_t first, uint32_t clear, const IRect& area,
               std::span<const IRect> extents = {}) {
        region = area;
        last_mask = Bounds{{NAN, NAN}, {NAN, NAN}};
        for (int64_t y = area.y0; y < area.y1; ++y) raster::fill_span(row(y) + area.x0, area.x1 - area.x0, clear);
        for (size_t i = first; i < entries.size(); ++i) {
            if (!extents.empty() && !extents[i].overlaps(area)) continue;
            std::visit([&](const auto& p) { draw(p); }, entries[i].primitive);
        }
    }

    void evict_images() {
        images.evict(frame, [](const ImagePixels&) {});
    }
};

SoftwareRenderer::SoftwareRenderer(std::shared_ptr<TextSystem> text_system, std::shared_ptr<const AssetSource> assets)
    : impl_(std::make_unique<Impl>()) {
    impl_->text = std::move(text_system);
    impl_->assets = std::move(assets);
}

SoftwareRenderer::~SoftwareRenderer() = default;

void SoftwareRenderer::set_asset_source(std::shared_ptr<const AssetSource> assets) {
    impl_->assets = std::move(assets);
    impl_->icons.clear();
}

Result<void> SoftwareRenderer::draw(Scene& scene, const PixelBuffer& target, Rgba clear) {
    Impl& m = *impl_;
    stats_ = {};
    m.stats = &stats_;
    if (!m.begin(target, scene.scale_factor())) {
        m.evict_images();
        return {};
    }
    if (target.stride < size_t(target.width) * 4 || target.stride % 4 != 0 ||
        reinterpret_cast<uintptr_t>(target.pixels) % 4 != 0)
        return fail("gpu: cannot draw into {}x{} pixels with rows of {} bytes", target.width, target.height,
                    target.stride);
    auto entries = scene.entries();
    const size_t first = m.take_background(entries, clear);
    stats_.instances += uint32_t(first);
    m.paint(entries, first, raster::premultiplied(clear), m.region);
    stats_.draw_calls = stats_.instances;
    m.evict_images();
    return {};
}

Result<std::vector<PixelRect>> SoftwareRenderer::draw_changes(Scene& scene, const PixelBuffer& target, Rgba clear,
                                                              FrameMemory& memory) {
    Impl& m = *impl_;
    stats_ = {};
    m.stats = &stats_;
    if (!m.begin(target, scene.scale_factor())) {
        memory.forget();
        m.evict_images();
        return std::vector<PixelRect>{};
    }
    if (target.stride < size_t(target.width) * 4 || target.stride % 4 != 0 ||
        reinterpret_cast<uintptr_t>(target.pixels) % 4 != 0) {
        memory.forget();
        return fail("gpu: cannot draw into {}x{} pixels with rows of {} bytes", target.width, target.height,
                    target.stride);
    }
    auto entries = scene.entries();
    const size_t first = m.take_background(entries, clear);
    stats_.instances += uint32_t(first);

    // What each primitive touches, with the whole target as the region.
    std::vector<IRect> extents;
    const std::vector<IRect> bands = memory.changes(
        entries, [&](const Primitive& p) { return std::visit([&](const auto& q) { return m.extent(q); }, p); }, extents,
        FrameTarget{target.pixels, target.width, target.height, target.stride, scene.scale_factor(), clear});
    const uint32_t clear32 = raster::premultiplied(clear);
    std::vector<PixelRect> drawn;
    for (const IRect& b : bands) {
        m.paint(entries, first, clear32, b, extents);
        drawn.push_back(b.rect());
    }
    stats_.draw_calls = stats_.instances;
    m.evict_images();
    return drawn;
}

}  // namespace ui::gpu
