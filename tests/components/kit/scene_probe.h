#pragma once
// Looking into a drawn frame: the quads and icons painted at a point, for
// tests whose point is a colour, a border or a glyph rather than a layout.

#include <optional>
#include <string_view>
#include <vector>

#include "components/typography/ellipsis.h"
#include "ui/element/window.h"
#include "ui/gpu/scene.h"

namespace nuvo_component::testing {

// The quads under `p`, in drawing order, optionally only those of `size`.
inline std::vector<ui::Quad> quads_at(ui::Window& window, ui::Point p, std::optional<ui::Size> size = std::nullopt) {
    std::vector<ui::Quad> out;
    for (const auto& e : window.scene().entries()) {
        const auto* q = std::get_if<ui::Quad>(&e.primitive);
        if (!q || !q->bounds.contains(p)) continue;
        if (size && (q->bounds.size.width != size->width || q->bounds.size.height != size->height)) continue;
        out.push_back(*q);
    }
    return out;
}

// The topmost quad of `size` under `p`.
inline std::optional<ui::Quad> quad_at(ui::Window& window, ui::Point p, ui::Size size) {
    auto qs = quads_at(window, p, size);
    if (qs.empty()) return std::nullopt;
    return qs.back();
}

// The icons (SVG sprites) whose bounds hold `p`.
inline std::vector<ui::SvgSprite> icons_at(ui::Window& window, ui::Point p) {
    std::vector<ui::SvgSprite> out;
    for (const auto& e : window.scene().entries()) {
        const auto* s = std::get_if<ui::SvgSprite>(&e.primitive);
        if (s && s->bounds.contains(p)) out.push_back(*s);
    }
    return out;
}

// Compares a drawn colour with a palette colour (straight alpha, small rounding).
inline bool same_colour(ui::Rgba a, ui::Hsla b, float opacity = 1) {
    ui::Rgba c = b.to_rgba();
    auto near = [](float x, float y) { return std::abs(x - y) < 0.004f; };
    return near(a.r, c.r) && near(a.g, c.g) && near(a.b, c.b) && near(a.a, c.a * opacity);
}

// How many ellipses ("…") the frame paints in the window's own text style (the
// UI font): each line the kit cuts to its box ends in one, while a line cut by
// a clip alone ends mid-glyph and paints none.
inline size_t ellipses(ui::Window& window) {
    const auto line = typography::fit::shape("\u2026", window);
    if (!line || line->layout().runs.empty() || line->layout().runs[0].glyphs.empty()) return 0;
    const ui::FontId font = line->layout().runs[0].font_id;
    const ui::GlyphId glyph = line->layout().runs[0].glyphs[0].id;
    size_t n = 0;
    for (const auto& e : window.scene().entries()) {
        const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive);
        if (g && g->font_id == font && g->glyph_id == glyph) ++n;
    }
    return n;
}

// The accessible facts of the element whose role and label match.
inline const ui::Accessible* accessible(const ui::Window& w, std::string_view role, std::string_view label = {}) {
    for (const auto& a : w.accessibility()) {
        if (a.role == role && (label.empty() || a.label == label)) return &a;
    }
    return nullptr;
}

}  // namespace nuvo_component::testing
