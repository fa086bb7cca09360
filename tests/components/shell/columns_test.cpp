/*
 * Tests the column shell as a whole: resizing by its border lines, header layout, moving the
 * window by the header, the route of a close request, and the resize band around a window without
 * platform decorations. The drag tests close the loop a real owner would: a move makes the shell
 * report a width, the callback stores it, and the next render passes it back in. Pointer events
 * are sent in window coordinates, so the numbers follow from the column widths and the 38 px
 * header. Probes record where their boxes were laid out.
 */
#include <gtest/gtest.h>

#include "components/buttons/icon_button.h"
#include "components/kit/kit_fixture.h"
#include "components/shell/columns.h"
#include "components/shell/frame.h"
#include "ui/element/canvas.h"

namespace nuvo_component::shell {
namespace {

using columns::ColumnShell;
using columns::ShellColumn;
using test_support::LogCapture;
using testing::KitFixture;

// A box that records where it was laid out.
ui::AnyElement probe(ui::Bounds& out) {
    return ui::canvas(
               [&out](ui::Bounds b, ui::Window&, ui::App&) -> std::any {
                   out = b;
                   return {};
               },
               [](ui::Bounds, std::any&, ui::Window&, ui::App&) {})
        .size(ui::px(4));
}

// The workspace's shape: sessions | terminal | panel, both sides resizable.
struct Workspace {
    // The widths live here, not in the shell: render() passes them in and the callbacks write them
    // back. Without that write a drag would report widths but the column would never follow.
    float left = 300, right = 300;
    std::vector<float> left_reports, right_reports;
    ui::Bounds left_body, title_box;

    // The callbacks keep this pointer and the probes keep references to members, so the object
    // must stay where it is while its elements are in use. The terminal sets no width and
    // therefore fills what the other two leave.
    ui::AnyElement render() {
        return ColumnShell("workspace")

            .column(ShellColumn("sessions")
                        .title("Sessions")
                        .resizable(left, 160, 960,
                                   [this](float w, ui::Window&, ui::App&) {
                                       left_reports.push_back(w);
                                       left = w;
                                   })
                        .child(probe(left_body)))
            .column(ShellColumn("terminal").title("zsh").child(probe(title_box)))
            .column(
                ShellColumn("panel").title("Git").resizable(right, 160, 960, [this](float w, ui::Window&, ui::App&) {
                    right_reports.push_back(w);
                    right = w;
                }));
    }
};

class ColumnDrag : public ::testing::Test {
protected:
    ColumnDrag() : f({1400, 600}) {
        f.render([this](ui::Window&, ui::App&) { return ws.render(); });
    }
    // Presses on a border line at `x` and drags it to each of `to` in turn.
    void drag(float x, std::initializer_list<float> to) {
        // A height of 300 is well below the 38 px header, so the press can only meet the border
        // line and not the region that moves the window.
        f.down({x, 300});
        for (float t : to) f.move({t, 300}, ui::MouseButton::Left);
        // The release happens at the last position of the list, so the list needs at least one
        // entry.
        f.up({*(to.end() - 1), 300});
    }
    KitFixture f;
    Workspace ws;
};

TEST_F(ColumnDrag, ARightEdgeHandleFollowsThePointerWithinLimits) {
    // From 298 to 328 is 30 px, so 300 becomes 330. Every further press in this test lies 2 px
    // left of the edge that the drag before it left behind (328, 958, 700), so the steps depend on
    // their order.
    drag(298, {310, 328});
    EXPECT_EQ(ws.left, 330) << ::testing::PrintToString(ws.left_reports);
    drag(328, {340, 1100});  // 770 px further: held at the limit
    EXPECT_EQ(ws.left, 960);
    drag(958, {940, 700});  // 258 px back: 702
    EXPECT_EQ(ws.left, 702);
    drag(700, {680, 100});  // 600 px left: held at the lower limit
    EXPECT_EQ(ws.left, 160);
    // The limits must hold for every width reported on the way, not just for the last one.
    for (float w : ws.left_reports) {
        EXPECT_GE(w, 160);
        EXPECT_LE(w, 960);
    }
}

TEST_F(ColumnDrag, ALeftEdgeHandleNarrowsItsColumnWhenDraggedRight) {
    // The panel's divider lies on its left edge, at 1400 − 300.
    drag(1101, {1110, 1131});
    EXPECT_EQ(ws.right, 270);
    EXPECT_TRUE(ws.left_reports.empty());
}

TEST_F(ColumnDrag, APressWithoutMovementReportsNothing) {
    f.click({298, 300});
    EXPECT_TRUE(ws.left_reports.empty());
    EXPECT_EQ(f.platform_window().window_moves(), 0);
}

TEST_F(ColumnDrag, ADragBackToThePressReportsTheWidthFromTheStart) {
    f.down({298, 300});
    f.move({310, 300}, ui::MouseButton::Left);
    f.move({320, 300}, ui::MouseButton::Left);
    // 320 - 298 = 22 px from the press, added to the starting 300 and not to the width reported by
    // the move before.
    EXPECT_EQ(ws.left, 322);
    ws.left = 500;  // the owner holds another width by now
    // The new width reaches the shell only through a render, so one is forced in the middle of the
    // drag.
    f.window().refresh();
    f.draw();
    f.move({298, 300}, ui::MouseButton::Left);
    // The drag still counts from the 300 px at the press. A shell that started again from the
    // owner's 500 would report nothing here, since the pointer is back where it began.
    EXPECT_EQ(ws.left, 300);
    f.up({298, 300});
}

TEST_F(ColumnDrag, TheBorderPressDoesNotMoveTheWindow) {
    drag(298, {310, 328});
    EXPECT_EQ(f.platform_window().window_moves(), 0);
}

TEST(ColumnShellLayout, TheFirstHeaderLeavesRoomForTheSystemButtonsOverTheContent) {
    struct Case {
        const char* name;
        bool decorations;
        bool full_screen;
        float left;
    };
    // A window manager's frame holds the buttons outside the content: no room.
    for (const Case& c : {Case{"windowed", false, false, 78}, Case{"full screen", false, true, 12},
                          Case{"in the window manager's frame", true, false, 12}}) {
        SCOPED_TRACE(c.name);
        KitFixture f({600, 300}, c.decorations);
        // Full screen is entered before the first render, so the header is laid out once, already
        // in that state.
        if (c.full_screen) f.platform_window().toggle_fullscreen();
        ui::Bounds lead;
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ColumnShell("only").column(ShellColumn("main").leading(probe(lead)));
        });
        EXPECT_FLOAT_EQ(lead.origin.x, c.left);
    }
}

TEST(ColumnShellLayout, AFixedColumnKeepsItsWidthAndTheFillerTakesTheRest) {
    KitFixture f({800, 300});
    ui::Bounds a, b;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ColumnShell("settings")
            .column(ShellColumn("sections").width(ui::rems(12.5f)).child(probe(a)))
            .column(ShellColumn("page").title("Appearance").child(probe(b)));
    });
    EXPECT_FLOAT_EQ(a.origin.x, 0);
    // 12.5 rem at 16 px per rem is 200 px, which is where the filling column has to start.
    EXPECT_FLOAT_EQ(b.origin.x, 200);
    EXPECT_FLOAT_EQ(a.origin.y, 38);  // below the 2.375 rem header
}

TEST(ColumnShellDeathTest, ProgrammingErrorsOfTheOwnerStop) {
    // Reversed limits stop the program in the resizable() call itself; the two errors below depend
    // on the whole set of columns and only show when the shell is rendered.
    EXPECT_DEATH(ShellColumn("left").resizable(300, 960, 160, [](float, ui::Window&, ui::App&) {}),
                 "shell column left: limits 960 to 160 run backwards");
    EXPECT_DEATH(
        {
            KitFixture f;
            f.render([](ui::Window&, ui::App&) -> ui::AnyElement { return ColumnShell("empty"); });
        },
        "column shell empty needs a column");
    // Column a has a fixed width and b a resizable one, so neither fills and b has no line to be
    // dragged by. Columns are counted from 0, which makes b column 1.
    EXPECT_DEATH(
        {
            KitFixture f;
            f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
                return ColumnShell("s")
                    .column(ShellColumn("a").width(ui::px(100)))
                    .column(ShellColumn("b").resizable(100, 50, 200, [](float, ui::Window&, ui::App&) {}));
            });
        },
        "column shell s: column 1 resizes, but no border lies toward a filling column");
}

TEST(DragRegion, NestedRegionsMoveOnceAndDoubleClickOnce) {
    KitFixture f({600, 300});
    f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
        return ColumnShell("w").column(ShellColumn("main").title("Title"));
    });
    auto& pw = f.platform_window();
    // The title region lies inside the header region.
    f.down({300, 19});
    f.move({305, 19}, ui::MouseButton::Left);
    f.move({310, 19}, ui::MouseButton::Left);
    f.up({310, 19});
    // Both regions see the press and both moves, yet the window may be told to move only once.
    EXPECT_EQ(pw.window_moves(), 1);

    // The last argument is the click count of one growing series: the second click is the double
    // click, and the third must not count as another.
    f.click({300, 19}, 1);
    f.click({300, 19}, 2);
    f.click({300, 19}, 3);
    EXPECT_EQ(pw.title_bar_double_clicks(), 1);
}

TEST(DragRegion, APressOnAHeaderButtonDoesNotMoveTheWindow) {
    KitFixture f({600, 300}, /*decorations=*/false);
    int clicks = 0;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ColumnShell("w").column(ShellColumn("main").leading(
            buttons::icon_button::IconButton("new", primitives::icon::IconName::Plus)
                .on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++clicks; })));
    });
    // The button sits right after the 78 px padding, 28 px square, centred in 38.
    f.down({92, 19});
    f.move({100, 19}, ui::MouseButton::Left);
    f.up({92, 19});
    EXPECT_EQ(f.platform_window().window_moves(), 0);
}

TEST(ColumnShellLayout, HeaderItemsScrollSidewaysOnlyForSidewaysGestures) {
    KitFixture f({300, 300});
    ui::Bounds lead;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        // The 600 px item is wider than the whole window, which gives the header something to
        // scroll.
        return ColumnShell("w").column(
            ShellColumn("main").title("Title").leading(probe(lead)).leading(ui::div().w(ui::px(600)).h(ui::px(10))));
    });
    const float x0 = lead.origin.x;
    // A purely vertical gesture over the header leaves the items in place; the sideways one after
    // it shifts them left by its full 40 px.
    f.send(ui::ScrollWheelEvent{{100, 19}, {0, 40}, true, {}});
    EXPECT_FLOAT_EQ(lead.origin.x, x0);
    f.send(ui::ScrollWheelEvent{{100, 19}, {40, 0}, true, {}});
    EXPECT_FLOAT_EQ(lead.origin.x, x0 - 40);
}

TEST(CloseRoute, TheOwnerDecidesAndTheHookIsSetOnce) {
    LogCapture log{"nuvo_component=info"};
    KitFixture f;
    int closes = 0;
    // Read by reference at each build, so flipping it later removes the callback at the next draw.
    bool with_callback = true;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        ColumnShell s("w");
        s.column(ShellColumn("main"));
        if (with_callback) s.on_close([&](ui::Window&, ui::App&) { ++closes; });
        return s;
    });
    // The shell is built a second time with its callback before the request comes, so a hook set
    // once per frame would log twice.
    f.window().refresh();
    f.draw();
    // False keeps the platform from closing the window: on_close has run instead, and the owner
    // decides.
    EXPECT_FALSE(f.platform_window().simulate_close_request());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(log.count("title bar: system close routed to on_close"), 1u);

    with_callback = false;
    f.window().refresh();
    f.draw();
    // With no callback the close goes ahead, and the earlier one must not run again.
    EXPECT_TRUE(f.platform_window().simulate_close_request());
    EXPECT_EQ(closes, 1);
}

TEST(ResizeEdges, FollowTheBandAndSkipTiledSides) {
    using E = ui::ResizeEdge;
    struct Case {
        ui::Point p;
        ui::Tiling tiling;
        std::optional<E> edge;
    };
    const ui::Size size{400, 300};
    // The band is 10 px wide and stops short of 10: a point 5 px from two sides gives a corner,
    // from one side an edge. A tiled side is left out of the test, so (5, 5) with the left tiled
    // falls back from TopLeft to Top. NaN compares false with everything, so that x touches
    // neither side and only the top remains.
    const Case cases[] = {
        {{5, 5}, {}, E::TopLeft},
        {{395, 5}, {}, E::TopRight},
        {{200, 5}, {}, E::Top},
        {{5, 295}, {}, E::BottomLeft},
        {{395, 295}, {}, E::BottomRight},
        {{200, 295}, {}, E::Bottom},
        {{5, 150}, {}, E::Left},
        {{395, 150}, {}, E::Right},
        {{200, 150}, {}, std::nullopt},
        {{10, 10}, {}, std::nullopt},  // the band ends at 10
        {{5, 150}, {.left = true}, std::nullopt},
        {{5, 5}, {.left = true}, E::Top},
        {{5, 5}, {true, true, true, true}, std::nullopt},
        {{NAN, 5}, {}, E::Top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(frame::edge_at(c.p, size, 10, c.tiling), c.edge);
    }
}

TEST(ResizeBorder, StartsResizesFromTheBandOnly) {
    // The fixture first: the first one in a process registers the fonts, which logs.
    KitFixture f({400, 300}, /*decorations=*/false);
    LogCapture log{"nuvo_component=info"};
    f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
        return frame::ResizeBorder().child(ColumnShell("w").column(ShellColumn("main")));
    });
    // The platform window is told the width of the band, the same 10 px in which presses start a
    // resize.
    EXPECT_FLOAT_EQ(f.platform_window().client_inset(), 10);
    f.click({5, 5});
    EXPECT_EQ(f.platform_window().last_resize_edge(), ui::ResizeEdge::TopLeft);
    EXPECT_EQ(log.count("window: resize from TopLeft"), 1u);
    f.click({200, 150});
    // This counts all captured messages, so the press in the middle must log nothing whatever, not
    // just no resize.
    EXPECT_EQ(log.messages().size(), 1u);

    // A tiled side has no band: a press at the content's edge starts nothing.
    f.platform_window().simulate_tiling({.left = true});
    f.window().refresh();
    f.draw();
    f.click({5, 150});
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST(ResizeBorder, WithPlatformDecorationsIsAPlainBox) {
    KitFixture f({400, 300}, /*decorations=*/true);
    ui::Bounds inside;
    // With platform decorations the child starts at 0 with no band around it, and the press in the
    // corner, which began a resize in the test above, starts none.
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return frame::ResizeBorder().child(probe(inside)); });
    f.click({5, 5});
    EXPECT_FALSE(f.platform_window().last_resize_edge());
    EXPECT_FLOAT_EQ(inside.origin.x, 0);
}

}  // namespace
}  // namespace nuvo_component::shell
