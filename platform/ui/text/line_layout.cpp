/*
 * Translates between byte indexes and positions in shaped text, by walking the glyphs anew on each
 * call. A wrapped layout keeps the coordinates of the unwrapped line: rows() cuts that line at the
 * boundaries, and a row's x0 is subtracted to get an x within the row and added to get back.
 */
#include "ui/text/line_layout.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Glyph starts in visual order as (x, byte index), plus the end of the line.
struct Stop {
    float x;
    size_t index;
};

// Neighbouring glyphs with the same index make one stop, at the x of the first. The end of the
// line is not in the list, so callers start with it as their first candidate.
std::vector<Stop> stops_of(const LineLayout& l) {
    std::vector<Stop> out;
    for (const auto& run : l.runs)
        for (const auto& g : run.glyphs)
            if (out.empty() || out.back().index != g.index) out.push_back({g.position.x, g.index});
    return out;
}

}  // namespace

size_t LineLayout::index_for_x(float x) const {
    size_t found = 0;
    bool any = false;
    // The scan runs through to the end, so the last glyph starting at or before x wins; an x left
    // of them all gives 0.
    for (const auto& run : runs)
        for (const auto& g : run.glyphs)
            if (g.position.x <= x) found = g.index, any = true;
    return any ? found : 0;
}

size_t LineLayout::closest_index_for_x(float x) const {
    auto stops = stops_of(*this);
    size_t best = len;
    float best_d = std::fabs(width - x);
    for (const auto& s : stops) {
        float d = std::fabs(s.x - x);
        if (d < best_d || (d == best_d && s.index < best)) best = s.index, best_d = d;
    }
    return best;
}

float LineLayout::x_for_index(size_t index) const {
    // An index inside a character or ligature moves on to the next glyph: with glyphs at bytes 0
    // and 3, index 1 gives the x of the second.
    for (const auto& run : runs)
        for (const auto& g : run.glyphs)
            if (g.index >= index) return g.position.x;
    return width;
}

std::optional<FontId> LineLayout::font_id_for_index(size_t index) const {
    for (const auto& run : runs)
        for (const auto& g : run.glyphs)
            if (g.index >= index) return run.font_id;
    // Reached for an index beyond those of all glyphs, such as the end of the line, and for a line
    // without glyphs.
    return std::nullopt;
}

// --- wrapped layouts ---------------------------------------------------------

namespace {

const ShapedGlyph& glyph_at(const LineLayout& l, WrapBoundary b) { return l.runs[b.run_ix].glyphs[b.glyph_ix]; }

}  // namespace

std::vector<WrappedRow> WrappedLineLayout::rows() const {
    const LineLayout& l = *unwrapped;
    std::vector<WrappedRow> rows;
    WrappedRow cur{0, l.len, 0, l.width};
    // Each boundary ends one row and starts the next at the same glyph, so rows meet without gaps:
    // a boundary at byte 4 of 9 gives [0, 4) and [4, 9).
    for (const auto& b : wrap_boundaries) {
        const ShapedGlyph& g = glyph_at(l, b);
        cur.end = g.index;
        cur.x1 = g.position.x;
        rows.push_back(cur);
        cur = WrappedRow{g.index, l.len, g.position.x, l.width};
    }
    rows.push_back(cur);
    return rows;
}

float WrappedLineLayout::width() const {
    if (wrap_boundaries.empty()) return unwrapped->width;
    float w = 0;
    for (const auto& r : rows()) w = std::max(w, r.x1 - r.x0);
    // Rows 80 and 60 wide, cut from a line of 140 at a wrap width of 100, report 100; a row wider
    // than that reports its own width.
    return wrap_width ? std::max(w, std::min(*wrap_width, unwrapped->width)) : w;
}

Size WrappedLineLayout::size(float line_height) const {
    return {width(), line_height * float(wrap_boundaries.size() + 1)};
}

std::vector<size_t> WrappedLineLayout::row_starts() const {
    std::vector<size_t> out;
    for (const auto& b : wrap_boundaries) out.push_back(glyph_at(*unwrapped, b).index);
    return out;
}

std::optional<Point> WrappedLineLayout::position_for_index(size_t index, float line_height) const {
    if (index > len()) return std::nullopt;
    const std::vector<WrappedRow> all = rows();
    // An index on a boundary belongs to the row it opens, not to the end of the row before.
    size_t r = 0;
    while (r + 1 < all.size() && index >= all[r + 1].start) ++r;
    float x = unwrapped->x_for_index(index);
    if (index >= all[r].end && r + 1 < all.size()) x = all[r].x1;
    return Point{x - all[r].x0, float(r) * line_height};
}

std::expected<size_t, size_t> WrappedLineLayout::closest_index_for_position(Point p, float line_height) const {
    const std::vector<WrappedRow> all = rows();
    if (p.y < 0) return std::unexpected(size_t(0));
    // Without a positive line height, row 0 is used.
    size_t r = line_height > 0 ? size_t(p.y / line_height) : 0;
    if (r >= all.size()) return std::unexpected(len());
    const WrappedRow& row = all[r];
    float x = p.x + row.x0;
    // The row's end is a candidate too, although the same index starts the next row.
    size_t best = row.end;
    float best_d = std::fabs(row.x1 - x);
    for (const auto& s : stops_of(*unwrapped)) {
        if (s.index < row.start || s.index >= row.end) continue;
        float d = std::fabs(s.x - x);
        if (d < best_d || (d == best_d && s.index < best)) best = s.index, best_d = d;
    }
    if (p.x < 0 || x > row.x1) return std::unexpected(best);
    return best;
}

}  // namespace ui
