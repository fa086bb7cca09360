#pragma once
// A frame's drawing as plain data: the primitives that elements paint, in
// logical pixels, to be drawn by a renderer at the window's scale factor.
//
// Order: primitives draw in the order they were painted, except that everything
// painted inside a higher layer (`push_layer`) draws above everything in lower
// layers. Clipping: every primitive carries the content mask in force when it
// was painted (`push_content_mask` intersects with the enclosing mask).
//
// Sprites name what they show (a glyph of a font, an SVG asset, an image) rather
// than holding pixels; the renderer rasterises each once into its atlases.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ui/base/color.h"
#include "ui/base/error.h"
#include "ui/base/geometry.h"
#include "ui/gpu/path.h"
#include "ui/gpu/transform.h"
#include "ui/text/font.h"

namespace ui {

// The visible region; primitives outside it are cut away.
struct ContentMask {
    Bounds bounds;
    friend bool operator==(const ContentMask&, const ContentMask&) = default;
};

// A rectangle with a fill, per-side borders (drawn inside the bounds) and
// per-corner radii.
struct Quad {
    Bounds bounds;
    Rgba background;
    Rgba border_color;
    Edges border_widths;
    Corners corner_radii;
    ContentMask mask;
    friend bool operator==(const Quad&, const Quad&) = default;
};

// A CSS-like box shadow, as elements describe it.
struct BoxShadow {
    Rgba color;
    Point offset;
    float blur_radius = 0;
    float spread_radius = 0;
};

// A blurred rounded rectangle (the shadow of a box, already offset and spread).
struct Shadow {
    Bounds bounds;
    Corners corner_radii;
    float blur_radius = 0;
    Rgba color;
    ContentMask mask;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// A horizontal line starting at `origin` (its top edge); wavy lines oscillate
// within a band a few thicknesses tall centred on that line.
struct Underline {
    Point origin;
    float width = 0;
    float thickness = 1;
    Rgba color;
    bool wavy = false;
    ContentMask mask;
    friend bool operator==(const Underline&, const Underline&) = default;
};

// One glyph, positioned by its pen origin on the baseline. `color_glyph` marks
// colour (emoji) glyphs, which keep their own colours and ignore `color`.
struct GlyphSprite {
    Point origin;
    FontId font_id;
    GlyphId glyph_id;
    float font_size = 0;
    Rgba color;
    bool color_glyph = false;
    ContentMask mask;
    // Colour glyphs ignore `color`; they fade by this instead.
    float opacity = 1;
    friend bool operator==(const GlyphSprite&, const GlyphSprite&) = default;
};

// An SVG asset drawn as an alpha mask tinted with `color`, fitted into `bounds`
// and transformed about the bounds' centre.
struct SvgSprite {
    Bounds bounds;
    std::string path;  // asset path, e.g. "icons/search.svg"; or the id of `document`
    Rgba color;
    float rotation = 0;  // radians, clockwise on screen
    float scale = 1;
    ContentMask mask;
    // The SVG text itself, for drawings made by the program rather than served
    // as assets; `path` then names it for the renderers' caches.
    std::shared_ptr<const std::string> document;
    // Moves the fitted, turned and scaled picture anywhere in the plane
    // (logical pixels); the picture is rasterised at the bounds' size.
    Transform transform;
    friend bool operator==(const SvgSprite&, const SvgSprite&) = default;
};

// Pixels held in memory: RGBA8 rows top first, straight alpha. Each image has
// a unique id so renderers can cache its upload.
class Image {
public:
    Image(uint32_t width, uint32_t height, std::vector<uint8_t> rgba);
    uint64_t id() const { return id_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    std::span<const uint8_t> rgba() const { return rgba_; }

private:
    uint64_t id_;
    uint32_t width_;
    uint32_t height_;
    std::vector<uint8_t> rgba_;
};

struct ImageSprite {
    Bounds bounds;
    std::shared_ptr<const Image> image;
    Corners corner_radii;
    float opacity = 1;
    bool grayscale = false;
    ContentMask mask;
    friend bool operator==(const ImageSprite&, const ImageSprite&) = default;
};

struct PathSprite {
    std::shared_ptr<const Path> path;
    Rgba color;
    ContentMask mask;
    friend bool operator==(const PathSprite&, const PathSprite&) = default;
};

using Primitive = std::variant<Quad, Shadow, Underline, GlyphSprite, SvgSprite, ImageSprite, PathSprite>;

class Scene {
public:
    struct Entry {
        uint32_t layer;
        Primitive primitive;
    };

    // `viewport` is the window's content size in logical pixels; it is the
    // outermost content mask.
    explicit Scene(Size viewport = {}, float scale_factor = 1);

    // Empties the scene for a new frame of the given size and scale.
    void reset(Size viewport, float scale_factor);
    // A new frame starts: what the scene holds becomes the last frame, from
    // which `replay` copies (kept until the next frame starts).
    void keep_last() { std::swap(last_, entries_); }
    // Appends the entries [from, to) of the last frame, in their painting order
    // and on their layers: the drawing of a part of the window that did not
    // change, painted in the same layer, mask and opacity as then.
    void replay(size_t from, size_t to);
    // The layer painting goes to (how many layers are pushed).
    uint32_t layer() const { return layer_; }
    Size viewport() const { return viewport_; }
    float scale_factor() const { return scale_factor_; }

    // Clipping: the new mask is the intersection with the current one.
    void push_content_mask(Bounds bounds);
    void pop_content_mask();
    ContentMask content_mask() const { return masks_.back(); }

    // Everything painted until the matching pop draws above what lower layers hold.
    void push_layer();
    void pop_layer();

    // Group opacity: everything painted until the matching pop fades by `o`,
    // multiplied with the enclosing groups' (children fade with their parent,
    // whatever paints them). Overlapping primitives inside a group blend with
    // each other as they would at full opacity, then each fades on its own.
    void push_opacity(float o);
    void pop_opacity();
    float opacity() const { return opacities_.back(); }

    // Painting. Each primitive takes the current content mask; primitives that
    // are empty, fully transparent or entirely clipped away are dropped.
    void paint_quad(Quad quad);
    void paint_shadows(Bounds bounds, Corners corner_radii, std::span<const BoxShadow> shadows);
    void paint_underline(Point origin, float width, float thickness, Rgba color, bool wavy);
    void paint_strikethrough(Point origin, float width, float thickness, Rgba color);
    void paint_glyph(Point origin, FontId font, GlyphId glyph, float font_size, Rgba color, bool color_glyph);
    void paint_svg(Bounds bounds, std::string path, Rgba color, float rotation = 0, float scale = 1);
    // An SVG document fitted into `bounds` and then moved by `transform`; `id`
    // names the document in the renderers' caches, so one id is one document.
    void paint_svg_document(Bounds bounds, std::string id, std::shared_ptr<const std::string> document, Rgba color,
                            const Transform& transform);
    void paint_image(Bounds bounds, std::shared_ptr<const Image> image, Corners corner_radii = {}, float opacity = 1,
                     bool grayscale = false);
    void paint_path(std::shared_ptr<const Path> path, Rgba color);

    // Conveniences over paint_quad.
    void fill(Bounds bounds, Rgba color, Corners corner_radii = {});
    void outline(Bounds bounds, Rgba color, float width, Corners corner_radii = {});

    // The primitives in drawing order (layers resolved). Valid until the next paint.
    std::span<const Entry> entries();
    size_t size() const { return entries_.size(); }

private:
    bool visible(const Bounds& b) const;
    // Builds the entry in place: a primitive is moved once, not three times.
    template <class P>
    void push(P&& p);

    Size viewport_;
    float scale_factor_;
    std::vector<ContentMask> masks_;
    std::vector<float> opacities_;
    uint32_t layer_ = 0;
    std::vector<uint32_t> layers_;
    std::vector<Entry> entries_;  // in painting order
    bool sorted_ = true;          // painting order is drawing order
    std::vector<Entry> last_;     // the last frame's entries_
    // The entries in drawing order when layers make it differ from
    // painting order (entries_ keeps painting order for `replay`).
    std::vector<Entry> drawn_;
    bool drawn_valid_ = false;
};

}  // namespace ui
