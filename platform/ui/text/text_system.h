#pragma once
// The text system: fonts registered from memory plus fontconfig's system fonts,
// font resolution with fallback, metrics, shaping (HarfBuzz) with a two-frame
// cache, wrapping, and glyph rasterising (FreeType; colour emoji from CBDT).
//
// Sizes are in logical pixels; rasterising takes the scale factor. Byte indices
// are offsets into UTF-8 text. One text system serves the whole application and
// is used from the UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/asset_source.h"
#include "ui/base/error.h"
#include "ui/base/geometry.h"
#include "ui/text/font.h"
#include "ui/text/line_layout.h"

namespace ui {

// Horizontal sub-pixel positions a glyph is rasterised at (quarters of a device pixel).
inline constexpr uint8_t kSubpixelVariants = 4;

struct RenderGlyphParams {
    FontId font_id;
    GlyphId glyph_id;
    float font_size = 0;     // logical pixels
    float scale_factor = 1;  // device pixels per logical pixel
    uint8_t subpixel_x = 0;  // 0 .. kSubpixelVariants - 1
    bool is_emoji = false;
    friend bool operator==(const RenderGlyphParams&, const RenderGlyphParams&) = default;
};

// A glyph's bitmap in device pixels. `left` and `top` place the bitmap's top-left
// corner relative to the pen position on the baseline (y grows downwards).
// Masks hold one alpha byte per pixel; colour glyphs hold premultiplied RGBA.
struct RasterizedGlyph {
    int32_t left = 0;
    int32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool color = false;
    std::vector<uint8_t> pixels;
};

class TextSystem {
public:
    // Reads fontconfig's system font list lazily, on the first lookup that needs it.
    TextSystem();
    ~TextSystem();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    // Registers font files held in memory (TrueType, OpenType or collections).
    // Registered faces win over system faces of the same family. Fails, adding
    // none, when any blob is not a font.
    Result<void> add_fonts(std::span<const AssetBytes> fonts);

    // Every family name known (registered and system), sorted and unique. A face
    // is listed under its typographic family (name ID 16) when it has one.
    std::vector<std::string> all_font_names();
    // The families of the registered fonts only, sorted and unique; unlike
    // all_font_names it never waits for the system's font list.
    std::vector<std::string> registered_font_names() const;
    // The same list made by a function that may run on any thread (listing the
    // system's fonts can take a while): it holds the registered families as
    // they are now and asks fontconfig for the system's when called. Called
    // again, it lists them anew only when fontconfig's configuration was read
    // again since (a font folder changed), so asking often costs little.
    std::function<std::vector<std::string>()> font_name_lister() const;

    // Reads the system's fonts again when fontconfig's configuration changed
    // since they were read (a family installed or removed while the program
    // runs): true when it did, and fonts then resolve afresh. Ids handed out
    // stay valid. Worth asking before a family is taken for missing.
    bool refresh_system_fonts();

    // The best face for `font`: its family, else its fallbacks in order, else a
    // system default. Always returns an id.
    FontId resolve_font(const Font& font);
    // Like resolve_font, but fails when no face of `font.family` exists.
    Result<FontId> font_id(const Font& font);
    // The face behind an id, described as a Font (its family, weight and style).
    std::optional<Font> font(FontId id) const;
    // Loads the face behind an id, when that was not done yet. Fails, saying
    // why, when its data is no font FreeType reads, or when its file changed
    // after it was opened (the face is then drawn no more).
    Result<void> load(FontId id);

    FontMetrics metrics(FontId id) const;
    float ascent(FontId id, float font_size) const;   // positive
    float descent(FontId id, float font_size) const;  // negative: below the baseline
    // The advance of the character's glyph; fails when the face lacks it.
    Result<Size> advance(FontId id, float font_size, char32_t ch) const;
    std::optional<GlyphId> glyph_for_char(FontId id, char32_t ch) const;
    // Whether the face draws in colour (emoji).
    bool is_emoji(FontId id) const;

    // Shapes one line (a "\n" in it is shaped like any character). Runs should
    // cover the text; a shortfall is styled like the last run, an excess is
    // ignored. With `force_width`, every character takes one cell of that width:
    // the glyphs of the n-th character start at n × force_width (terminal cells).
    ShapedLine shape_line(std::string_view text, float font_size, std::span<const TextRun> runs,
                          std::optional<float> force_width = std::nullopt);
    std::shared_ptr<const LineLayout> layout_line(std::string_view text, float font_size, std::span<const TextRun> runs,
                                                  std::optional<float> force_width = std::nullopt);

    // Splits text at "\n" and shapes each line, wrapped at `wrap_width` when
    // given. Fails when the runs do not cover the text exactly.
    Result<std::vector<WrappedLine>> shape_text(std::string_view text, float font_size, std::span<const TextRun> runs,
                                                std::optional<float> wrap_width = std::nullopt);

    // Glyph rasterising for the renderer.
    Result<RasterizedGlyph> rasterize_glyph(const RenderGlyphParams& params);

    // Ends a frame: layouts not used since the previous call are evicted.
    void finish_frame();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
