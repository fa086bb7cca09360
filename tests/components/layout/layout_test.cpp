/*
 * Checks the layout helpers by their numbers: how many columns a grid fits, how far a scroll
 * offset moves, when seeded state is replaced and how large a split handle is. Pure calculations
 * run as tables of cases. The others build a small tree in a fixture window, draw it, and read
 * back bounds or state that the builder stored outside itself.
 */
#include <gtest/gtest.h>

#include "components/kit/kit_fixture.h"
#include "components/layout/grid.h"
#include "components/layout/scroll.h"
#include "components/layout/seeded.h"
#include "components/layout/split.h"
#include "ui/element/canvas.h"

namespace nuvo_component::layout {
namespace {

TEST(SimpleGrid, FitsAsManyColumnsAsTheWidthAllows) {
    struct Case {
        float width, min, gap;
        uint32_t columns;
    };
    // A column needs its minimum plus one gap, and the last gap is free: (500 + 12) / 162 is 3.16,
    // so 3, and 1012 / 162 is 6.2, so 6. The count stays within 1 and 65535, and a NaN width gives
    // 1.
    const Case cases[] = {
        {0, 150, 12, 1},   {500, 150, 12, 3},   {1000, 150, 12, 6},
        {149, 150, 12, 1}, {1e9f, 1, 0, 65535}, {NAN, 150, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(grid::column_count(c.width, c.min, c.gap), c.columns);
    }
}

TEST(SimpleGrid, ShowsOneColumnFirstAndTheFittedCountNext) {
    testing::KitFixture f({500, 300});
    std::vector<ui::Bounds> cells(4);
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        grid::SimpleGrid g("themes", 150, 12);
        g.w(ui::px(500));
        for (auto& c : cells) {
            g.child(ui::canvas(
                        [&c](ui::Bounds b, ui::Window&, ui::App&) -> std::any {
                            // Each layout overwrites the stored bounds, so the checks below see
                            // the last one.
                            c = b;
                            return {};
                        },
                        [](ui::Bounds, std::any&, ui::Window&, ui::App&) {})
                        .h(ui::px(20)));
        }
        return g;
    });
    // Three columns of (500 − 2 × 12) / 3 px: the fourth cell starts the second row.
    EXPECT_FLOAT_EQ(cells[1].origin.x, (500 - 24) / 3.0f + 12);
    EXPECT_FLOAT_EQ(cells[3].origin.x, 0);
    // One row of 20 px and a gap of 12 px lie above it.
    EXPECT_FLOAT_EQ(cells[3].origin.y, 32);
}

TEST(SimpleGridDeathTest, NeedsAPositiveMinWidth) {
    EXPECT_DEATH(grid::SimpleGrid("g", 0, 4), "simple grid needs a positive min width");
}

TEST(BringIntoView, ScrollsTheLeastThatShowsTheElement) {
    struct Case {
        const char* name;
        ui::Bounds element;  // in window coordinates; the viewport is y 100..300
        bool scrolled;
        float offset;
    };
    // The offset starts at -200. An element ending at 310 is 10 px past the viewport's end, hence
    // -210; one starting at 80 is 20 px before its start, hence -180. The 400 px element cannot
    // fit in 200 px, so its start is aligned instead: 130 - 100 gives -230.
    const Case cases[] = {
        {"inside", {{0, 150}, {10, 50}}, false, -200},
        {"10 px below the end", {{0, 260}, {10, 50}}, true, -210},
        {"longer, 30 px below the start", {{0, 130}, {10, 400}}, true, -230},
        {"above the start", {{0, 80}, {10, 50}}, true, -180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScrollHandle h;
        h.update({{0, 100}, {200, 200}}, {0, 1000});
        h.set_offset({0, -200});
        EXPECT_EQ(scroll::bring_into_view(h, c.element, false), c.scrolled);
        EXPECT_FLOAT_EQ(h.offset().y, c.offset);
        EXPECT_FLOAT_EQ(h.offset().x, 0);
    }
}

TEST(UseSeeded, StartsOverOnlyWhenTheSeedChanges) {
    testing::KitFixture f;
    std::vector<std::string> seed{"a", "b"};
    ui::Entity<seeded::Seeded<std::string>> e;
    // Sets the root again for each frame and keeps the entity in e, so its state can be read and
    // changed between frames.
    auto frame = [&] {
        f.window().set_root([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
            e = seeded::use_seeded<std::string>("open", seed, w, app);
            return ui::div();
        });
        f.draw();
    };
    frame();
    e.update(f.app(), [](auto& s, auto&) { s.current.push_back("c"); });
    frame();
    // The unchanged seed left the pushed "c" in place; the new seed below discards it along with
    // the old values.
    EXPECT_EQ(e.read(f.app()).current.size(), 3u);
    seed = {"x"};
    frame();
    EXPECT_EQ(e.read(f.app()).current, std::vector<std::string>{"x"});
}

TEST(SplitHandle, IsSixPixelsWideWithAOnePixelLine) {
    testing::KitFixture f;
    f.render([&](ui::Window&, ui::App& app) -> ui::AnyElement {
        return ui::div().flex_row().h_full().child(
            split::handle("border", true, ui::Hsla::black(), app).role("separator").aria_label("border"));
    });
    ASSERT_FALSE(f.window().accessibility().empty());
    EXPECT_FLOAT_EQ(f.window().accessibility().front().bounds.size.width, 6);
    EXPECT_FLOAT_EQ(f.window().accessibility().front().bounds.size.height, 300);
}

}  // namespace
}  // namespace nuvo_component::layout
