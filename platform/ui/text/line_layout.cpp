#include "ui/text/line_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/gpu/scene.h"

namespace ui {

namespace {

// Glyph starts in visual order as (x, byte index), plus the end of the line.
struct Stop {
    float x;
    size_t index;
};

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
    for (const auto& run : runs)
        for (const auto& g : run.glyphs)
            if (g.index >= index) return g.position.x;
    return width;
}

std::optional<FontId> LineLayout::font_id_for_index(size_t index) const {
    for (const auto& run : runs)
        for (const auto& g : run.glyphs)
            if (g.index >= index) return run.font_id;
    return std::nullopt;
}

// --- wrapped layouts ---------------------------------------------------------

namespace {

const ShapedGlyph& glyph_at(const LineLayout& l, WrapBoundary b) { return l.runs[b.run_ix].glyphs[b.glyph_ix]; }

struct Row {
    size_t start;  // byte index
    size_t end;
    float x0;  // unwrapped x of the row's first glyph
    float x1;  // unwrapped x where the row ends
};

std::vector<Row> rows_of(const WrappedLineLayout& w) {
    const LineLayout& l = *w.unwrapped;
    std::vector<Row> rows;
    Row cur{0, l.len, 0, l.width};
    for (const auto& b : w.wrap_boundaries) {
        const ShapedGlyph& g = glyph_at(l, b);
        cur.end = g.index;
        cur.x1 = g.position.x;
        rows.push_back(cur);
        cur = Row{g.index, l.len, g.position.x, l.width};
    }
    rows.push_back(cur);
    return rows;
}

}  // namespace

float WrappedLineLayout::width() const {
    if (wrap_boundaries.empty()) return unwrapped->width;
    float w = 0;
    for (const auto& r : rows_of(*this)) w = std::max(w, r.x1 - r.x0);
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
    auto rows = rows_of(*this);
    size_t r = 0;
    while (r + 1 < rows.size() && index >= rows[r + 1].start) ++r;
    float x = unwrapped->x_for_index(index);
    if (index >= rows[r].end && r + 1 < rows.size()) x = rows[r].x1;
    return Point{x - rows[r].x0, float(r) * line_height};
}

std::expected<size_t, size_t> WrappedLineLayout::closest_index_for_position(Point p, float line_height) const {
    auto rows = rows_of(*this);
    if (p.y < 0) return std::unexpected(size_t(0));
    size_t r = line_height > 0 ? size_t(p.y / line_height) : 0;
    if (r >= rows.size()) return std::unexpected(len());
    const Row& row = rows[r];
    float x = p.x + row.x0;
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

// --- painting ----------------------------------------------------------------

namespace {

float baseline_offset(const LineLayout& l, float line_height) {
    return (line_height - (l.ascent + l.descent)) / 2 + l.ascent;
}

// Paints the glyphs of byte range [start, end) shifted by `shift`, each in the
// colour of the decoration run that holds its byte index.
Result<void> paint_glyphs(const LineLayout& l, const std::vector<DecorationRun>& decorations, Point shift, size_t start,
                          size_t end, Scene& scene) {
    std::vector<size_t> ends;
    ends.reserve(decorations.size());
    size_t sum = 0;
    for (const auto& d : decorations) ends.push_back(sum += d.len);
    for (const auto& run : l.runs) {
        for (const auto& g : run.glyphs) {
            if (g.index < start || g.index >= end) continue;
            Rgba color = Rgba::black();
            if (!decorations.empty()) {
                size_t d = size_t(std::upper_bound(ends.begin(), ends.end(), g.index) - ends.begin());
                color = decorations[std::min(d, decorations.size() - 1)].color;
            }
            scene.paint_glyph({shift.x + g.position.x, shift.y + g.position.y}, run.font_id, g.id, l.font_size, color,
                              g.is_emoji);
        }
    }
    return {};
}

void paint_decorations(const LineLayout& l, const std::vector<DecorationRun>& decorations, Point shift, float baseline,
                       float line_height, size_t start, size_t end, bool backgrounds, Scene& scene) {
    size_t pos = 0;
    for (const auto& d : decorations) {
        size_t a = std::max(pos, start), b = std::min(pos + d.len, end);
        pos += d.len;
        if (b <= a) continue;
        float x0 = shift.x + l.x_for_index(a), x1 = shift.x + l.x_for_index(b);
        if (backgrounds) {
            if (d.background) scene.fill({{x0, shift.y}, {x1 - x0, line_height}}, *d.background);
            continue;
        }
        if (d.underline) {
            float t = d.underline->thickness;
            float y = shift.y + baseline + std::max(t, l.descent * 0.35f);
            scene.paint_underline({x0, y}, x1 - x0, t, d.underline->color.value_or(d.color), d.underline->wavy);
        }
        if (d.strikethrough) {
            float t = d.strikethrough->thickness;
            float y = shift.y + baseline - l.font_size * 0.3f - t / 2;
            scene.paint_strikethrough({x0, y}, x1 - x0, t, d.strikethrough->color.value_or(d.color));
        }
    }
}

}  // namespace

Result<void> ShapedLine::paint(Point origin, float line_height, Scene& scene) const {
    const LineLayout& l = *layout_;
    float baseline = baseline_offset(l, line_height);
    auto r = paint_glyphs(l, decorations_, {origin.x, origin.y + baseline}, 0, l.len, scene);
    paint_decorations(l, decorations_, origin, baseline, line_height, 0, l.len, false, scene);
    return r;
}

Result<void> ShapedLine::paint_background(Point origin, float line_height, Scene& scene) const {
    const LineLayout& l = *layout_;
    paint_decorations(l, decorations_, origin, 0, line_height, 0, l.len, true, scene);
    return {};
}

Result<void> WrappedLine::paint(Point origin, float line_height, Scene& scene) const {
    const LineLayout& l = *layout_->unwrapped;
    float baseline = baseline_offset(l, line_height);
    auto rows = rows_of(*layout_);
    for (size_t r = 0; r < rows.size(); ++r) {
        Point row_origin{origin.x - rows[r].x0, origin.y + float(r) * line_height};
        auto res =
            paint_glyphs(l, decorations_, {row_origin.x, row_origin.y + baseline}, rows[r].start, rows[r].end, scene);
        if (!res) return res;
        paint_decorations(l, decorations_, row_origin, baseline, line_height, rows[r].start, rows[r].end, false, scene);
    }
    return {};
}

Result<void> WrappedLine::paint_background(Point origin, float line_height, Scene& scene) const {
    const LineLayout& l = *layout_->unwrapped;
    auto rows = rows_of(*layout_);
    for (size_t r = 0; r < rows.size(); ++r) {
        Point row_origin{origin.x - rows[r].x0, origin.y + float(r) * line_height};
        paint_decorations(l, decorations_, row_origin, 0, line_height, rows[r].start, rows[r].end, true, scene);
    }
    return {};
}

}  // namespace ui
