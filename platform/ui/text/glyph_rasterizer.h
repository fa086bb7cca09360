#pragma once
// Turns glyphs into bitmaps with FreeType: grey-scale anti-aliased masks for
// outlines, premultiplied RGBA for colour glyphs (CBDT bitmaps, scaled from the
// nearest strike). Internal to the text system.

#include "ui/base/error.h"
#include "ui/text/font_registry.h"
#include "ui/text/text_system.h"

namespace ui {

class GlyphRasterizer {
public:
    Result<RasterizedGlyph> rasterize(FaceEntry& face, const RenderGlyphParams& params);
};

}  // namespace ui
