/*
 * Makes a canvas of fixed size whose paint callback draws one row of the graph, the strokes first
 * and the dot last. The callback owns copies of the row and the colours, so painting needs nothing
 * of the caller's after this returns. Positions come from the bounds handed over at paint.
 */
#include "components/git/commits/graph.h"

#include <algorithm>
#include <memory>

#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/gpu/path.h"

namespace nuvo_component::git::commits {

namespace {

constexpr std::string_view kGraphTarget = "nuvo_component::git::commits";

}  // namespace

ui::Canvas lanes_cell(GraphRow row, size_t graph_width, const std::array<ui::Hsla, 8>& series, float lane_width,
                      float row_height, float stroke_width) {
    auto paint = [row = std::move(row), series, lane_width, stroke_width](ui::Bounds b, std::any&, ui::Window& window,
                                                                          ui::App&) {
        const float top = b.origin.y;
        const float middle = top + b.size.height / 2;
        const float bottom = top + b.size.height;
        // Lanes count from 0 and a centre lies half a lane in: with lanes 16 px wide, lane 2 is
        // centred 40 px from the cell's left edge.
        auto centre = [&](size_t lane) { return b.origin.x + lane_width * (static_cast<float>(lane) + 0.5f); };
        for (const GraphEdge& e : row.edges) {
            float start = top, end = bottom;
            if (e.kind == EdgeKind::Enter) end = middle;
            if (e.kind == EdgeKind::Leave) start = middle;
            auto path =
                ui::PathBuilder().move_to({centre(e.from), start}).line_to({centre(e.to), end}).stroke(stroke_width);
            if (!path) {
                ui::log::error(kGraphTarget, "commit graph: a stroke failed to build: {}", path.error().alternate());
                continue;
            }
            // An edge between lanes 0 and 3 takes lane 3's colour whichever way it runs. Past the
            // eighth lane the colours repeat, so lane 9 looks like lane 1.
            const ui::Hsla colour = series[std::max(e.from, e.to) % series.size()];
            window.scene().paint_path(std::make_shared<ui::Path>(std::move(*path)), colour.to_rgba());
        }
        const float d = kDotShare * lane_width;
        window.scene().fill(ui::Bounds{{centre(row.lane) - d / 2, middle - d / 2}, {d, d}},
                            series[row.lane % series.size()].to_rgba(), ui::Corners::all(d / 2));
    };
    ui::Canvas cell([](ui::Bounds, ui::Window&, ui::App&) -> std::any { return {}; }, std::move(paint));
    cell.flex_none().w(ui::px(lane_width * static_cast<float>(graph_width))).h(ui::px(row_height));
    return cell;
}

}  // namespace nuvo_component::git::commits
