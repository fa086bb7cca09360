// Graph cells as they are painted: the strokes of merges, branches and
// passing lanes, their colours, and the commit's dot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/git/commits/graph.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "support/log_capture.h"
#include "ui/element/div.h"
#include "ui/gpu/path.h"

namespace nuvo_component::git::commits {
namespace {

using testing::KitFixture;

// Lanes 10 px wide, rows 40 px high, the cell at (0, 0): lane k's centre is
// at x = 10k + 5, the top at y = 0, the middle at 20 and the bottom at 40.
constexpr float kLane = 10, kRow = 40;

// Stands for one painted line, in window pixels. The defaulted equality compares the coordinates
// exactly, and lets a whole vector of strokes be checked at once.
struct Stroke {
    ui::Point from, to;
    size_t colour;  // series index
    bool operator==(const Stroke&) const = default;
};

// What one frame left in the scene. The strokes keep their paint order, and the dot stays empty
// when no quad was painted.
struct Painted {
    std::vector<Stroke> strokes;
    std::optional<ui::Quad> dot;
    float width = 0;
};

// Draws a single cell through a real frame, then reads the scene back into strokes and a dot. The
// graph's width is separate from the row's own, since a row may use fewer lanes than the graph
// has.
Painted paint(const GraphRow& row, size_t graph_width) {
    KitFixture f;
    std::array<ui::Hsla, 8> series;
    // Each series gets its own hue, i / 8, so a painted colour can be traced back to one index.
    for (size_t i = 0; i < series.size(); ++i) series[i] = ui::Hsla{static_cast<float>(i) / 8, 0.5f, 0.5f, 1};
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().flex_row().items_start().child(lanes_cell(row, graph_width, series, kLane, kRow, 1.5f));
    });
    auto index_of = [&](ui::Rgba c) {
        for (size_t i = 0; i < series.size(); ++i)
            if (series[i].to_rgba() == c) return i;
        // 99 lies outside the series' 0 to 7, so a colour that matches none makes the caller's
        // comparison fail.
        return size_t(99);
    };
    Painted out;
    for (const auto& e : f.window().scene().entries()) {
        if (const auto* p = std::get_if<ui::PathSprite>(&e.primitive)) {
            const auto& v = p->path->verbs();
            EXPECT_EQ(v.size(), 2u);
            EXPECT_FLOAT_EQ(p->path->stroke_width(), 1.5f);
            // The first verb's point is where the stroke starts, the second's where it ends.
            out.strokes.push_back({v[0].points[0], v[1].points[0], index_of(p->color)});
        } else if (const auto* q = std::get_if<ui::Quad>(&e.primitive)) {
            // A later quad replaces an earlier one, so the dot is the last quad in the scene.
            out.dot = *q;
            // From here on the alpha is no longer an opacity: callers must read it as an index.
            out.dot->background.a = static_cast<float>(index_of(q->background));  // the series index, to compare
        }
    }
    return out;
}

TEST(LanesCell, StrokesOfMergesBranchesAndPassingLanes) {
    struct Case {
        const char* name;
        GraphRow row;
        std::vector<Stroke> strokes;
    };
    // Strokes are expected in the order of the row's edges. Enter stops at the middle and Leave
    // starts there, while Pass runs from top to bottom. Enter and Pass take the colour of the lane
    // they come from, Leave that of the lane it goes to: the pass from lane 2 to 1 runs from x =
    // 25 to 15 in colour 2, the leave from 0 to 1 has colour 1.
    const Case cases[] = {
        {"a merge: two lines arrive at the dot",
         GraphRow{{{0, 0, EdgeKind::Enter}, {1, 0, EdgeKind::Enter}, {0, 0, EdgeKind::Leave}}, 0, 2},
         {{{5, 0}, {5, 20}, 0}, {{15, 0}, {5, 20}, 1}, {{5, 20}, {5, 40}, 0}}},
        {"a branch: the dot's lines leave for two parents",
         GraphRow{{{0, 0, EdgeKind::Leave}, {0, 1, EdgeKind::Leave}}, 0, 2},
         {{{5, 20}, {5, 40}, 0}, {{5, 20}, {15, 40}, 1}}},
        {"a side lane passes, one shifts left",
         GraphRow{{{0, 0, EdgeKind::Pass}, {2, 1, EdgeKind::Pass}, {1, 1, EdgeKind::Enter}}, 1, 3},
         {{{5, 0}, {5, 40}, 0}, {{25, 0}, {15, 40}, 2}, {{15, 0}, {15, 20}, 1}}},
        {"a root commit: nothing leaves", GraphRow{{{0, 0, EdgeKind::Enter}}, 0, 1}, {{{5, 0}, {5, 20}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Painted p = paint(c.row, c.row.width);
        EXPECT_EQ(p.strokes, c.strokes);
    }
}

TEST(LanesCell, TheDotIsRoundInItsLanesColour) {
    struct Case {
        size_t lane;
        float centre_x;
        size_t colour;
    };
    // Lane 9's dot takes series colour 1.
    for (const Case c : {Case{0, 5, 0}, Case{2, 25, 2}, Case{9, 95, 1}}) {
        SCOPED_TRACE(c.lane);
        // The graph is ten lanes wide in each case so that lane 9 fits: its centre is 9 * 10 + 5 =
        // 95, and its colour wraps round the eight series, 9 mod 8 = 1.
        const Painted p = paint(GraphRow{{}, c.lane, c.lane + 1}, 10);
        ASSERT_TRUE(p.dot);
        // 4.5 px across, so a corner radius of 2.25 makes the square a circle.
        const float d = 0.45f * kLane;
        EXPECT_FLOAT_EQ(p.dot->bounds.size.width, d);
        EXPECT_FLOAT_EQ(p.dot->bounds.size.height, d);
        EXPECT_FLOAT_EQ(p.dot->bounds.center().x, c.centre_x);
        EXPECT_FLOAT_EQ(p.dot->bounds.center().y, kRow / 2);
        EXPECT_FLOAT_EQ(p.dot->corner_radii.top_left, d / 2);
        EXPECT_EQ(static_cast<size_t>(p.dot->background.a), c.colour);
    }
}

// The row itself is one lane wide in a graph of three, so the sibling must start at 30 px and not
// at 10; that keeps the text of all rows aligned.
TEST(LanesCell, TheCellIsAsWideAsTheGraph) {
    KitFixture f;
    std::array<ui::Hsla, 8> series{};
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .id("row")
            .role("row")
            .flex_row()
            .items_start()
            .child(lanes_cell(GraphRow{{}, 0, 1}, 3, series, kLane, kRow, 1.5f))
            .child(ui::div().id("after").role("cell").aria_label("after").w(ui::px(10)).h(ui::px(10)));
    });
    const auto* after = testing::accessible(f.window(), "cell", "after");
    ASSERT_TRUE(after);
    EXPECT_FLOAT_EQ(after->bounds.left(), 3 * kLane);
}

// The first edge's x comes to about 10^39, above a float's limit of roughly 3.4 * 10^38. The
// second edge stays finite at 5 * 10^29, so exactly one error is expected.
TEST(LanesCell, AStrokeThatCannotBeBuiltIsSkippedAndLogged) {
    test_support::LogCapture logs;
    KitFixture f;
    std::array<ui::Hsla, 8> series{};
    series.fill(ui::Hsla{0, 0, 0, 1});
    // Lane 10^9 of lanes 10^30 px wide lies past the largest float; the
    // frame goes on (what is left lies far off the window).
    const GraphRow row{{{1000000000, 0, EdgeKind::Pass}, {0, 0, EdgeKind::Enter}}, 0, 1};
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().child(lanes_cell(row, 1, series, 1e30f, kRow, 1.5f));
    });
    const auto errors = logs.messages(ui::log::Level::Error);
    // Stops the test here on a wrong count, because the next line reads the first message.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("commit graph: a stroke failed to build: ")) << errors[0];
}

}  // namespace
}  // namespace nuvo_component::git::commits
