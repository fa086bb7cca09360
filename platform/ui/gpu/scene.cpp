/*
 * Collects a frame's primitives in painting order and hands them out in drawing order. The paint
 * calls fold the group opacity into a primitive, drop what cannot show, store the current mask
 * with it and append it through `push`, so later changes to the stacks do not reach it. `push` and
 * `replay` note when an entry lands on a lower layer than the one before; `entries` sorts only
 * then, into a separate copy. Between frames `keep_last` must come before `reset`, which clears
 * the entries that `replay` would otherwise copy from.
 */
#include "ui/gpu/scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ui {

namespace {
// Atomic, so images built on different threads still get distinct ids; the first id is 1.
std::atomic<uint64_t> next_image_id{1};
}

Image::Image(uint32_t width, uint32_t height, std::vector<uint8_t> rgba)
    : id_(next_image_id.fetch_add(1)), width_(width), height_(height), rgba_(std::move(rgba)) {
    // Makes the buffer exactly width × height × 4 bytes: missing pixels become transparent black
    // and surplus bytes are cut. Widening to size_t comes first so that the product is not
    // computed in 32 bits.
    rgba_.resize(size_t(width_) * height_ * 4, 0);
}

Scene::Scene(Size viewport, float scale_factor) { reset(viewport, scale_factor); }

// Leaves `last_` alone, because `replay` reads it during the new frame. After `keep_last` swapped
// the lists, `entries_` holds an older frame until it is cleared here, and both sort flags start
// over with the empty list.
void Scene::reset(Size viewport, float scale_factor) {
    viewport_ = viewport;
    // A zero, negative or NaN scale fails the comparison and becomes 1.
    scale_factor_ = scale_factor > 0 ? scale_factor : 1;
    // The bottom mask and the bottom opacity are never popped, so `back()` has a value even after
    // unbalanced pops.
    masks_.assign(1, ContentMask{{{0, 0}, viewport}});
    opacities_.assign(1, 1.0f);
    layer_ = 0;
    layers_.clear();
    entries_.clear();
    sorted_ = true;
    drawn_.clear();
    drawn_valid_ = false;
}

// The copied entries already carry their masks, opacity and layers, so the current stacks have no
// effect on them. An end beyond the last frame is cut back, and an empty range changes nothing.
void Scene::replay(size_t from, size_t to) {
    to = std::min(to, last_.size());
    if (from >= to) return;
    drawn_valid_ = false;
    // Starting from the entry already at the end catches a drop at the seam too: replaying layers
    // 0, 1 after an entry on layer 1 makes the list unsorted.
    uint32_t before = entries_.empty() ? 0 : entries_.back().layer;
    for (size_t i = from; i < to; ++i) {
        if (last_[i].layer < before) sorted_ = false;
        before = last_[i].layer;
    }
    entries_.insert(entries_.end(), last_.begin() + static_cast<ptrdiff_t>(from),
                    last_.begin() + static_cast<ptrdiff_t>(to));
}

void Scene::push_content_mask(Bounds bounds) { masks_.push_back(ContentMask{masks_.back().bounds.intersect(bounds)}); }

void Scene::pop_content_mask() {
    if (masks_.size() > 1) masks_.pop_back();
}

void Scene::push_layer() {
    layers_.push_back(layer_);
    layer_ += 1;
}

void Scene::pop_layer() {
    if (layers_.empty()) return;
    layer_ = layers_.back();
    layers_.pop_back();
}

void Scene::push_opacity(float o) {
    if (!(o >= 0)) o = 0;  // NaN fades out rather than poisoning every colour
    // Factors above 1 count as 1, so a child cannot undo its parent's fade: 0.5 then 0.5 gives
    // 0.25, 0.5 then 2 stays 0.5.
    opacities_.push_back(opacities_.back() * std::min(o, 1.0f));
}

void Scene::pop_opacity() {
    if (opacities_.size() > 1) opacities_.pop_back();
}

bool Scene::visible(const Bounds& b) const {
    if (!b.is_finite() || b.is_empty()) return false;
    return masks_.back().bounds.intersects(b);
}

template <class P>
void Scene::push(P&& p) {
    // Comparing with the last entry is enough: the list is sorted as long as no neighbouring pair
    // goes down.
    if (!entries_.empty() && entries_.back().layer > layer_) sorted_ = false;
    drawn_valid_ = false;
    entries_.emplace_back(layer_, std::forward<P>(p));
}

void Scene::paint_quad(Quad quad) {
    if (!visible(quad.bounds)) return;
    if (const float o = opacity(); o < 1) {
        quad.background = quad.background.multiply_alpha(o);
        quad.border_color = quad.border_color.multiply_alpha(o);
    }
    bool has_border = !quad.border_widths.is_zero() && !quad.border_color.is_transparent();
    // Tested after fading, so a quad in a group of opacity 0 adds no entry.
    if (quad.background.is_transparent() && !has_border) return;
    quad.corner_radii = quad.corner_radii.clamp_to(quad.bounds.size);
    quad.mask = content_mask();
    push(std::move(quad));
}

void Scene::paint_shadows(Bounds bounds, Corners corner_radii, std::span<const BoxShadow> shadows) {
    const float o = opacity();
    for (const auto& s : shadows) {
        const Rgba color = s.color.multiply_alpha(o);
        if (color.is_transparent()) continue;
        // Spread grows the box on every side: width 100 with spread 4 becomes 108, and the origin
        // moves back by 4 before the offset.
        Bounds b{{bounds.origin.x + s.offset.x - s.spread_radius, bounds.origin.y + s.offset.y - s.spread_radius},
                 {bounds.size.width + 2 * s.spread_radius, bounds.size.height + 2 * s.spread_radius}};
        float blur = std::max(0.0f, s.blur_radius);
        if (!visible(b.dilate(blur * 3 + 1))) continue;
        Corners r = corner_radii;
        r.top_left = std::max(0.0f, r.top_left + s.spread_radius);
        r.top_right = std::max(0.0f, r.top_right + s.spread_radius);
        r.bottom_right = std::max(0.0f, r.bottom_right + s.spread_radius);
        r.bottom_left = std::max(0.0f, r.bottom_left + s.spread_radius);
        // Stores the box without its blur margin; the shadow's vertex shader adds that when
        // drawing.
        push(Shadow{b, r.clamp_to(b.size), blur, color, content_mask()});
    }
}

void Scene::paint_underline(Point origin, float width, float thickness, Rgba color, bool wavy) {
    color = color.multiply_alpha(opacity());
    if (color.is_transparent() || !(thickness > 0)) return;
    float band = wavy ? thickness * 3 : thickness;
    // A wave swings one thickness above and below the line: thickness 2 at y 100 is tested from 98
    // to 104.
    if (!visible({{origin.x, origin.y - (wavy ? thickness : 0)}, {width, band}})) return;
    push(Underline{origin, width, thickness, color, wavy, content_mask()});
}

void Scene::paint_strikethrough(Point origin, float width, float thickness, Rgba color) {
    paint_underline(origin, width, thickness, color, false);
}

// The visibility box is deliberately generous: at font size 10 it runs from 10 left to 20 right of
// the pen, and from 15 above to 10 below the baseline. Colour glyphs skip the tint's transparency
// test because only the opacity fades them.
void Scene::paint_glyph(Point origin, FontId font, GlyphId glyph, float font_size, Rgba color, bool color_glyph) {
    const float o = opacity();
    color = color.multiply_alpha(o);
    if (!color_glyph && color.is_transparent()) return;
    if (color_glyph && !(o > 0)) return;
    if (!(font_size > 0)) return;
    // A glyph's ink can reach about a font size around its pen position.
    if (!visible({{origin.x - font_size, origin.y - font_size * 1.5f}, {font_size * 3, font_size * 2.5f}})) return;
    push(GlyphSprite{origin, font, glyph, font_size, color, color_glyph, content_mask(), o});
}

void Scene::paint_svg(Bounds bounds, std::string path, Rgba color, float rotation, float scale) {
    color = color.multiply_alpha(opacity());
    if (color.is_transparent() || !(scale > 0)) return;
    // Leaves room for rotation: a square turned by 45 degrees reaches about 1.41 times as far,
    // within the 1.5 used here.
    float reach = std::max(1.0f, scale) * 1.5f;
    Bounds reach_bounds{
        {bounds.center().x - bounds.size.width * reach / 2, bounds.center().y - bounds.size.height * reach / 2},
        {bounds.size.width * reach, bounds.size.height * reach}};
    if (bounds.empty() || !visible(reach_bounds)) return;
    push(SvgSprite{bounds, std::move(path), color, rotation, scale, content_mask()});
}

void Scene::paint_svg_document(Bounds bounds, std::string id, std::shared_ptr<const std::string> document, Rgba color,
                               const Transform& transform) {
    color = color.multiply_alpha(opacity());
    if (!document || color.is_transparent() || bounds.empty() || !transform.is_finite()) return;
    // A transform that flattens the picture leaves nothing to draw.
    if (!(std::fabs(transform.determinant()) > 1e-12f)) return;
    if (!visible(transform.map_bounds(bounds))) return;
    SvgSprite sprite{bounds, std::move(id), color, 0, 1, content_mask()};
    sprite.document = std::move(document);
    sprite.transform = transform;
    push(std::move(sprite));
}

void Scene::paint_image(Bounds bounds, std::shared_ptr<const Image> image, Corners corner_radii, float opacity,
                        bool grayscale) {
    // The parameter hides the method of the same name, hence `this->`. A NaN product fails the
    // test below and drops the image.
    opacity *= this->opacity();
    if (!image || image->width() == 0 || image->height() == 0 || !(opacity > 0)) return;
    if (!visible(bounds)) return;
    push(ImageSprite{bounds, std::move(image), corner_radii.clamp_to(bounds.size), std::min(opacity, 1.0f), grayscale,
                     content_mask()});
}

void Scene::paint_path(std::shared_ptr<const Path> path, Rgba color) {
    color = color.multiply_alpha(opacity());
    if (!path || color.is_transparent()) return;
    if (!visible(path->bounds())) return;
    push(PathSprite{std::move(path), color, content_mask()});
}

void Scene::fill(Bounds bounds, Rgba color, Corners corner_radii) {
    paint_quad(Quad{bounds, color, {}, {}, corner_radii, {}});
}

void Scene::outline(Bounds bounds, Rgba color, float width, Corners corner_radii) {
    paint_quad(Quad{bounds, {}, color, Edges::all(width), corner_radii, {}});
}

std::span<const Scene::Entry> Scene::entries() {
    if (sorted_) return entries_;
    if (!drawn_valid_) {
        drawn_.assign(entries_.begin(), entries_.end());
        // The sort must be stable to keep painting order within a layer: A, B, C on layers 0, 1, 0
        // draw as A, C, B.
        std::stable_sort(drawn_.begin(), drawn_.end(),
                         [](const Entry& a, const Entry& b) { return a.layer < b.layer; });
        drawn_valid_ = true;
    }
    return drawn_;
}

}  // namespace ui
