#pragma once
// Looking into a drawn frame: the quads and icons painted at a point, for
// tests whose point is a colour, a border or a glyph rather than a layout.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/utf8.h"
#include "components/typography/ellipsis.h"
#include "ui/element/window.h"
#include "ui/gpu/scene.h"
#include "ui/text/text_system.h"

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

// One glyph a frame paints: where its ink lies (its bitmap at scale 1), the
// mask that clips it, where its pen stood and how far it moves the pen, and the
// character it shows when that is ASCII (a space too) or "…" (else 0).
struct PaintedGlyph {
    ui::Bounds ink;
    ui::Bounds mask;
    ui::Point origin;
    float advance = 0;
    char32_t ch = 0;
    // Some of its ink lies outside its mask: the glyph shows cut.
    bool cut() const {
        constexpr float kSlack = 1;  // a bitmap's antialiased edge may pass its box by a pixel
        return ink.left() < mask.left() - kSlack || ink.right() > mask.right() + kSlack ||
               ink.top() < mask.top() - kSlack || ink.bottom() > mask.bottom() + kSlack;
    }
};

// The glyphs whose pen stands inside `band` (its top included, its bottom
// not), left to right.
inline std::vector<PaintedGlyph> glyphs_in(ui::Window& window, ui::Bounds band) {
    const auto& ts = window.text_system();
    std::vector<PaintedGlyph> out;
    if (!ts) return out;
    std::map<std::pair<uint32_t, uint32_t>, char32_t> chars;  // (font, glyph) -> character
    std::vector<uint32_t> fonts_read;
    for (const auto& e : window.scene().entries()) {
        const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive);
        if (!g || g->origin.y < band.top() || g->origin.y >= band.bottom()) continue;
        if (std::find(fonts_read.begin(), fonts_read.end(), g->font_id.value) == fonts_read.end()) {
            fonts_read.push_back(g->font_id.value);
            auto read = [&](char32_t c) {
                if (auto id = ts->glyph_for_char(g->font_id, c))
                    chars.emplace(std::pair{g->font_id.value, id->value}, c);
            };
            for (char32_t c = 0x20; c < 0x7f; ++c) read(c);
            read(U'\u2026');
        }
        PaintedGlyph p{{}, g->mask.bounds, g->origin, 0, 0};
        if (auto it = chars.find({g->font_id.value, g->glyph_id.value}); it != chars.end()) {
            p.ch = it->second;
            if (auto a = ts->advance(g->font_id, g->font_size, p.ch)) p.advance = a->width;
        }
        auto r = ts->rasterize_glyph({g->font_id, g->glyph_id, g->font_size, 1, 0, g->color_glyph});
        if (r) {
            p.ink = {{g->origin.x + static_cast<float>(r->left), g->origin.y + static_cast<float>(r->top)},
                     {static_cast<float>(r->width), static_cast<float>(r->height)}};
        }
        out.push_back(p);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.origin.x < b.origin.x; });
    return out;
}

// The text painted in `band`, read back from its glyphs (ASCII and
// "…"; anything else reads as "?"): a blank where a space left a small gap,
// " | " where a wider one parts two pieces (a gap between elements).
inline std::string painted_text(ui::Window& window, ui::Bounds band) {
    std::string out;
    std::optional<float> pen;
    for (const PaintedGlyph& g : glyphs_in(window, band)) {
        if (pen) {
            const float gap = g.origin.x - *pen;
            if (gap > 6) {
                out += " | ";
            } else if (gap > 1.5f) {
                out += ' ';
            }
        }
        common::utf8::append(out, g.ch ? g.ch : U'?');
        pen = g.origin.x + g.advance;
    }
    return out;
}

// The pieces of a line `painted_text` read, left to right: the text between
// its " | " gaps.
inline std::vector<std::string> painted_pieces(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t bar = line.find(" | "); bar != std::string::npos; bar = line.find(" | ", at)) {
        out.push_back(line.substr(at, bar - at));
        at = bar + 3;
    }
    out.push_back(line.substr(at));
    return out;
}

// The accessible facts of the element whose role and label match.
inline const ui::Accessible* accessible(const ui::Window& w, std::string_view role, std::string_view label = {}) {
    for (const auto& a : w.accessibility()) {
        if (a.role == role && (label.empty() || a.label == label)) return &a;
    }
    return nullptr;
}

}  // namespace nuvo_component::testing
