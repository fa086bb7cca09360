/*
 * Draws one glyph of a loaded face into a bitmap of its own: the face is sized, shifted by the
 * subpixel step, loaded, made heavier if asked and rendered, and the result is then copied out of
 * FreeType's buffer. Size, transform and glyph slot all belong to the shared FT_Face, so the steps
 * depend on their order and two calls must not use one face at the same time. Masks come out with
 * one byte per pixel, colour glyphs with four, rows packed without padding.
 */
#include "ui/text/glyph_rasterizer.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace ui {

namespace {

// Glyph bitmaps larger than this are not drawn: a hostile size must not
// allocate without bound.
constexpr uint32_t kMaxGlyphPixels = 1024;

// Box-filter resampling of premultiplied RGBA, for bitmap strikes drawn at
// another size than they were made for.
std::vector<uint8_t> resample(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) {
    // Each target pixel averages the source rectangle it covers, weighted by overlap. Going from 3
    // pixels across to 2, fx is 1.5: target 0 covers 0 to 1.5, so source 0 counts fully and source
    // 1 by half. The target sizes must not be zero, as they are divided by.
    std::vector<uint8_t> dst(size_t(dw) * dh * 4, 0);
    float fx = float(sw) / float(dw), fy = float(sh) / float(dh);
    for (uint32_t y = 0; y < dh; ++y) {
        float y0 = float(y) * fy, y1 = float(y + 1) * fy;
        for (uint32_t x = 0; x < dw; ++x) {
            float x0 = float(x) * fx, x1 = float(x + 1) * fx;
            float acc[4] = {0, 0, 0, 0}, area = 0;
            for (uint32_t sy = uint32_t(y0); sy < std::min<uint32_t>(sh, uint32_t(std::ceil(y1))); ++sy) {
                float wy = std::min(y1, float(sy + 1)) - std::max(y0, float(sy));
                for (uint32_t sx = uint32_t(x0); sx < std::min<uint32_t>(sw, uint32_t(std::ceil(x1))); ++sx) {
                    float w = wy * (std::min(x1, float(sx + 1)) - std::max(x0, float(sx)));
                    const uint8_t* p = &src[(size_t(sy) * sw + sx) * 4];
                    for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
                    area += w;
                }
            }
            uint8_t* q = &dst[(size_t(y) * dw + x) * 4];
            // Adding 0.5 rounds to nearest. The floor under the area avoids dividing by zero; a
            // pixel that gathered nothing stays 0.
            for (int c = 0; c < 4; ++c) q[c] = uint8_t(std::clamp(acc[c] / std::max(area, 1e-6f) + 0.5f, 0.0f, 255.0f));
        }
    }
    return dst;
}

}  // namespace

Result<RasterizedGlyph> GlyphRasterizer::rasterize(FaceEntry& face, const RenderGlyphParams& params) {
    FT_Face ft = face.ft;
    float px = params.font_size * params.scale_factor;
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(px > 0) || px > float(kMaxGlyphPixels)) return fail("text: glyph size {} px cannot be drawn", px);

    float strike_scale = 1;
    if (face.scalable) {
        // FreeType wants 1/64 points, and at 72 dpi a point is a pixel: 16.5 px is passed as 1056.
        // The width of 0 means "same as the height".
        if (FT_Set_Char_Size(ft, 0, FT_F26Dot6(std::lround(px * 64)), 72, 72) != 0)
            return fail("text: \"{}\" cannot be sized to {} px", face.family, px);
    } else {
        if (ft->num_fixed_sizes <= 0) return fail("text: \"{}\" has no sizes", face.family);
        // The smallest strike at least as big as asked, else the biggest.
        int best = 0;
        for (int i = 0; i < ft->num_fixed_sizes; ++i) {
            float s = float(ft->available_sizes[i].y_ppem) / 64;
            float b = float(ft->available_sizes[best].y_ppem) / 64;
            // With strikes of 20, 109 and 64 px and 32 px asked, 109 replaces 20, which is too
            // small, and 64 then replaces 109 as the tighter fit. With 200 px asked, 109 stays as
            // the biggest.
            if ((s >= px && (b < px || s < b)) || (b < px && s > b)) best = i;
        }
        if (FT_Select_Size(ft, best) != 0) return fail("text: \"{}\" strike failed", face.family);
        // A 64 px strike used for 32 px text gives 0.5.
        strike_scale = px / (float(ft->available_sizes[best].y_ppem) / 64);
    }
    // Multiplied before dividing, because integer division would turn each fraction of a pixel
    // into 0. If there were 4 variants, step 1 would be 16 units, a quarter of a pixel.
    FT_Vector delta{FT_Pos(params.subpixel_x) * 64 / kSubpixelVariants, 0};
    FT_Set_Transform(ft, nullptr, &delta);
    FT_Int32 flags = FT_LOAD_TARGET_LIGHT;
    if (face.color) flags |= FT_LOAD_COLOR;
    FT_Error err = FT_Load_Glyph(ft, params.glyph_id.value, flags);
    if (err == 0 && face.embolden > 0 && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // A face made heavier: the outline grows by the strength across and up,
        // moved so that its left side and baseline stay; the shaper gave each
        // advance the same strength.
        const FT_Pos strength = FT_Pos(std::lround(face.embolden * px * 64));
        err = FT_Outline_EmboldenXY(&ft->glyph->outline, strength, strength);
        if (err == 0) FT_Outline_Translate(&ft->glyph->outline, strength / 2, strength / 2);
    }
    if (err == 0 && ft->glyph->format != FT_GLYPH_FORMAT_BITMAP) err = FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_LIGHT);
    // Reset before the error is looked at: the transform stays on the face and would shift the
    // next glyph loaded from it, even after a failure.
    FT_Set_Transform(ft, nullptr, nullptr);
    if (err != 0)
        return fail("text: glyph {} of \"{}\" failed to render (freetype error {})", params.glyph_id.value, face.family,
                    int(err));

    const FT_Bitmap& bm = ft->glyph->bitmap;
    RasterizedGlyph out;
    out.left = ft->glyph->bitmap_left;
    // FreeType measures bitmap_top upwards from the baseline, while `top` grows downwards: a glyph
    // reaching 12 px above the baseline gets -12.
    out.top = -ft->glyph->bitmap_top;
    out.width = bm.width;
    out.height = bm.rows;
    // Checked before any buffer is sized from these numbers. A glyph can reach beyond its font
    // size, so the bound is twice the one on the size.
    if (out.width > kMaxGlyphPixels * 2 || out.height > kMaxGlyphPixels * 2)
        return fail("text: glyph {} is too large to draw", params.glyph_id.value);
    int pitch = bm.pitch;
    auto row = [&](uint32_t y) {
        // The pitch is the distance between rows in bytes and may include padding. When it is
        // negative the bottom row is stored first, so row 0 of 10 lies 9 rows into the buffer.
        return pitch >= 0 ? bm.buffer + size_t(y) * pitch : bm.buffer + size_t(bm.rows - 1 - y) * size_t(-pitch);
    };
    switch (bm.pixel_mode) {
        case FT_PIXEL_MODE_GRAY:
            out.pixels.resize(size_t(out.width) * out.height);
            for (uint32_t y = 0; y < out.height; ++y)
                std::copy_n(row(y), out.width, &out.pixels[size_t(y) * out.width]);
            break;
        case FT_PIXEL_MODE_MONO:
            out.pixels.resize(size_t(out.width) * out.height);
            // Eight pixels to a byte, the leftmost in the highest bit: x = 10 tests 0x20 in byte
            // 1.
            for (uint32_t y = 0; y < out.height; ++y)
                for (uint32_t x = 0; x < out.width; ++x)
                    out.pixels[size_t(y) * out.width + x] = (row(y)[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            break;
        case FT_PIXEL_MODE_BGRA: {
            out.color = true;
            std::vector<uint8_t> rgba(size_t(out.width) * out.height * 4);
            for (uint32_t y = 0; y < out.height; ++y)
                for (uint32_t x = 0; x < out.width; ++x) {
                    const uint8_t* p = row(y) + size_t(x) * 4;
                    uint8_t* q = &rgba[(size_t(y) * out.width + x) * 4];
                    // FreeType's BGRA is already premultiplied, so swapping red and blue is the
                    // whole conversion.
                    q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
                }
            if (strike_scale != 1 && out.width > 0 && out.height > 0) {
                // At least 1, so that a thin glyph does not vanish: 1 px at a scale of 0.4 would
                // round to 0. The offsets are scaled along with the size to keep the glyph in
                // place.
                uint32_t dw = std::max<uint32_t>(1, uint32_t(std::lround(float(out.width) * strike_scale)));
                uint32_t dh = std::max<uint32_t>(1, uint32_t(std::lround(float(out.height) * strike_scale)));
                rgba = resample(rgba, out.width, out.height, dw, dh);
                out.left = int32_t(std::lround(float(out.left) * strike_scale));
                out.top = int32_t(std::lround(float(out.top) * strike_scale));
                out.width = dw;
                out.height = dh;
            }
            out.pixels = std::move(rgba);
            break;
        }
        default: return fail("text: glyph {} of \"{}\" has an unsupported bitmap", params.glyph_id.value, face.family);
    }
    return out;
}

}  // namespace ui
