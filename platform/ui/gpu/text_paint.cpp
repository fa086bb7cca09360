/*
 * Turns laid-out text into scene calls, matching glyphs to decoration runs by byte index, with run
 * lengths summed from zero. One helper paints glyphs; another walks the runs for either lines or
 * backgrounds, so those need separate calls. A wrapped line uses the same helpers once per row,
 * passing the row's byte range and an origin shifted to undo the row's place in the unwrapped
 * layout.
 */
#include "ui/gpu/text_paint.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "ui/gpu/scene.h"

namespace ui {

namespace {

// Spare height is split evenly above and below: ascent 12, descent 4 and line_height 20 give (20 -
// 16) / 2 + 12 = 14 from the row's top. A smaller line_height makes the share negative, so text
// overhangs both ways.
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
            // The range is half-open, so a glyph on the boundary between two rows is painted by
            // the later one only.
            if (g.blank || g.index < start || g.index >= end) continue;
            Rgba color = Rgba::black();
            if (!decorations.empty()) {
                // Finds the first end greater than the index: with ends 3 and 5, index 2 is in run
                // 0 and index 3 in run 1. Empty runs are never chosen.
                size_t d = size_t(std::upper_bound(ends.begin(), ends.end(), g.index) - ends.begin());
                // Glyphs beyond the last run's end take the last run's colour.
                color = decorations[std::min(d, decorations.size() - 1)].color;
            }
            scene.paint_glyph({shift.x + g.position.x, shift.y + g.position.y}, run.font_id, g.id, l.font_size, color,
                              g.is_emoji);
        }
    }
    return {};
}

// Where byte indices fall on a line: LineLayout::x_for_index, answered by a
// binary search when the glyphs' indices ascend (left-to-right text), so a
// line with thousands of decorations is not walked once per decoration.
class GlyphEdges {
public:
    // Keeps a reference to the layout, which must outlive this object.
    explicit GlyphEdges(const LineLayout& l) : line_(l) {
        for (const auto& run : l.runs) {
            for (const auto& g : run.glyphs) {
                if (!edges_.empty() && g.index < edges_.back().first) ascending_ = false;
                edges_.push_back({g.index, g.position.x});
            }
        }
    }
    float x(size_t index) const {
        if (!ascending_) return line_.x_for_index(index);
        // An index between two glyphs' indices resolves to the later glyph: with glyphs at 0 and
        // 3, index 1 gives the edge of 3. Past the last glyph it is the line's width.
        auto it = std::lower_bound(edges_.begin(), edges_.end(), index,
                                   [](const std::pair<size_t, float>& e, size_t i) { return e.first < i; });
        return it == edges_.end() ? line_.width : it->second;
    }

private:
    const LineLayout& line_;
    std::vector<std::pair<size_t, float>> edges_;
    bool ascending_ = true;
};

void paint_decorations(const LineLayout& l, const std::vector<DecorationRun>& decorations, Point shift, float baseline,
                       float line_height, size_t start, size_t end, bool backgrounds, Scene& scene) {
    // Built at the first run that needs placing, so plain coloured text never pays for the glyph
    // walk.
    std::optional<GlyphEdges> edges;
    size_t pos = 0;
    for (const auto& d : decorations) {
        // Clips the run to the row: run 4 to 10 in row 6 to 20 leaves 6 to 10.
        size_t a = std::max(pos, start), b = std::min(pos + d.len, end);
        // Must advance before any continue, or later runs would be placed too early.
        pos += d.len;
        if (b <= a) continue;
        // Most runs only colour their glyphs: nothing to place.
        if (backgrounds ? !d.background : !d.underline && !d.strikethrough) continue;
        if (!edges) edges.emplace(l);
        float x0 = shift.x + edges->x(a), x1 = shift.x + edges->x(b);
        if (backgrounds) {
            scene.fill({{x0, shift.y}, {x1 - x0, line_height}}, *d.background);
            continue;
        }
        if (d.underline) {
            float t = d.underline->thickness;
            // At least one thickness below the baseline: descent 4 and thickness 1 give 1.4.
            float y = shift.y + baseline + std::max(t, l.descent * 0.35f);
            scene.paint_underline({x0, y}, x1 - x0, t, d.underline->color.value_or(d.color), d.underline->wavy);
        }
        if (d.strikethrough) {
            float t = d.strikethrough->thickness;
            // With font size 10 and thickness 2, y is 3 + 1 = 4 above the baseline.
            float y = shift.y + baseline - l.font_size * 0.3f - t / 2;
            scene.paint_strikethrough({x0, y}, x1 - x0, t, d.strikethrough->color.value_or(d.color));
        }
    }
}

}  // namespace

Result<void> paint_text(Scene& scene, const ShapedLine& line, Point origin, float line_height) {
    const LineLayout& l = line.layout();
    const auto& decorations = line.decorations();
    float baseline = baseline_offset(l, line_height);
    // Glyphs take an origin already on the baseline; paint_decorations takes the row's top and
    // adds the baseline itself.
    auto r = paint_glyphs(l, decorations, {origin.x, origin.y + baseline}, 0, l.len, scene);
    paint_decorations(l, decorations, origin, baseline, line_height, 0, l.len, false, scene);
    return r;
}

void paint_text_background(Scene& scene, const ShapedLine& line, Point origin, float line_height) {
    const LineLayout& l = line.layout();
    const auto& decorations = line.decorations();
    // The baseline is 0 because backgrounds span the full line height and don't read it.
    paint_decorations(l, decorations, origin, 0, line_height, 0, l.len, true, scene);
}

Result<void> paint_text(Scene& scene, const WrappedLine& line, Point origin, float line_height) {
    const LineLayout& l = *line.layout().unwrapped;
    const auto& decorations = line.decorations();
    float baseline = baseline_offset(l, line_height);
    auto rows = line.layout().rows();
    for (size_t r = 0; r < rows.size(); ++r) {
        // Positions are those of the unwrapped line: with x0 300 and origin.x 10, a glyph at 300
        // lands at 10.
        Point row_origin{origin.x - rows[r].x0, origin.y + float(r) * line_height};
        auto res =
            paint_glyphs(l, decorations, {row_origin.x, row_origin.y + baseline}, rows[r].start, rows[r].end, scene);
        if (!res) return res;
        paint_decorations(l, decorations, row_origin, baseline, line_height, rows[r].start, rows[r].end, false, scene);
    }
    return {};
}

void paint_text_background(Scene& scene, const WrappedLine& line, Point origin, float line_height) {
    const LineLayout& l = *line.layout().unwrapped;
    const auto& decorations = line.decorations();
    auto rows = line.layout().rows();
    for (size_t r = 0; r < rows.size(); ++r) {
        // Must match the shift in paint_text, or backgrounds would slide away from their glyphs.
        Point row_origin{origin.x - rows[r].x0, origin.y + float(r) * line_height};
        paint_decorations(l, decorations, row_origin, 0, line_height, rows[r].start, rows[r].end, true, scene);
    }
}

}  // namespace ui
