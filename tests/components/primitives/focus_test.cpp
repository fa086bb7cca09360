/*
 * Checks how keyboard focus moves among tab stops, stays inside a trap, and returns when an
 * overlay or a focused element goes away. Trees are rebuilt by a render callback that reads
 * captured flags, so a test changes a flag, refreshes and draws, then looks at the focused id and
 * the log. Overlays take focus with `take_focus` during a draw, and what had it before is kept
 * under the given key while later frames go on asking for it. Focus comes back through
 * `give_back`, or by itself once a frame no longer contains the overlay.
 */
#include <gtest/gtest.h>

#include "components/kit/kit_fixture.h"
#include "components/primitives/focus.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::primitives::focus {
namespace {

using test_support::LogCapture;
using testing::KitFixture;

// A 10 px element that tracks the handle. `std::move` lets the built element leave by value,
// before the temporary it was built on ends.
ui::Div stop(const ui::FocusHandle& h) { return std::move(ui::div().track_focus(h).size(ui::px(10))); }

class FocusTest : public ::testing::Test {
protected:
    FocusTest() {
        bind_keys(f.app());
        // `root` and `trap_handle` are left out: they can hold focus, but Tab isn't meant to land
        // on them.
        for (auto* h : {&a, &b, &c}) h->tab_stop(true);
    }
    std::optional<ui::FocusId> focused() { return f.window().focus_order().focused_id(); }

    KitFixture f;
    ui::FocusHandle root, trap_handle, a, b, c;
};

// `a` lies outside the trap and first in the tree, so an untrapped Tab from `c` would wrap to it
// instead of `b`. From `b`, Shift-Tab wraps back to `c`, and F6 is held inside in the same way.
TEST_F(FocusTest, ATrapCyclesAmongItsOwnStops) {
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return FocusScope(root).child(stop(a)).child(FocusScope(trap_handle).trap().child(stop(b)).child(stop(c)));
    });
    c.focus(f.window());
    f.draw();
    f.key("tab");
    EXPECT_EQ(focused(), b.id());
    f.key("shift-tab");
    EXPECT_EQ(focused(), c.id());
    f.key("f6");
    EXPECT_EQ(focused(), b.id());
}

// Focus sits on the trap's own handle, the only thing inside that can have it. `a` and `b` are
// there as places it must not go, and the two presses give two warnings.
TEST_F(FocusTest, ATrapWithoutStopsLeavesFocusAndWarnsOncePerPress) {
    LogCapture log{"nuvo_component=info"};
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return FocusScope(root).child(stop(a)).child(stop(b)).child(FocusScope(trap_handle).trap().child(ui::div()));
    });
    trap_handle.focus(f.window());
    f.draw();
    f.key("tab");
    EXPECT_EQ(focused(), trap_handle.id());
    f.key("shift-tab");
    EXPECT_EQ(focused(), trap_handle.id());
    EXPECT_EQ(log.count("focus scope: trap holds no tab stop; focus stays"), 2u);
}

// Tab comes round to the same stop, so focus doesn't change here either; what sets this apart from
// the empty trap is that nothing is logged.
TEST_F(FocusTest, ATrapWithOneStopKeepsItSilently) {
    LogCapture log{"nuvo_component=info"};
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return FocusScope(root).child(stop(a)).child(stop(b)).child(FocusScope(trap_handle).trap().child(stop(c)));
    });
    c.focus(f.window());
    f.draw();
    f.key("tab");
    EXPECT_EQ(focused(), c.id());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(FocusTest, ADisabledTabStopIsSkipped) {
    f.render([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
        // Made inside the callback because it needs the window and app of the current draw. The
        // false flag keeps the handle in the tree but out of the Tab order in both directions.
        ui::FocusHandle off = tab_stop("off", false, w, app);
        return FocusScope(root).child(stop(a)).child(stop(off)).child(stop(b));
    });
    a.focus(f.window());
    f.draw();
    f.key("tab");
    EXPECT_EQ(focused(), b.id());
    f.key("shift-tab");
    EXPECT_EQ(focused(), a.id());
}

// An overlay that takes focus while shown and gives it back when closed.
struct Overlay {
    bool shown = false;
    // Makes the next draw hand focus back and leave the overlay's content out.
    bool close = false;
    bool with_stop = true;
};

TEST_F(FocusTest, AnOverlayHandsFocusBackWhenClosed) {
    LogCapture log{"nuvo_component=info"};
    Overlay o{.shown = true};
    f.render([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
        FocusScope page(root);
        page.root();
        page.child(stop(a));
        if (o.shown) {
            // Also called in the closing frame: asking again under the same key yields the state
            // from opening, which `give_back` needs to know where focus came from.
            auto t = take_focus("takeover", w, app);
            if (o.close) {
                give_back(t, w, app);
                o.shown = false;
            } else {
                page.child(FocusScope(t.read(app).handle).trap().child(stop(b)));
            }
        }
        return page;
    });
    EXPECT_NE(focused(), a.id());  // the overlay took it (nothing had it)
    // What counts is the focus at the time of opening. Giving it to `a` now doesn't change the
    // record, so closing still reports that nothing was focused before.
    a.focus(f.window());
    f.draw();
    o.close = true;
    f.window().refresh();
    f.draw();
    EXPECT_EQ(log.count("focus: overlay closed, nothing was focused before"), 1u);

    f.window().refresh();
    f.draw();  // a frame without the overlay drops its state

    // Open again while `a` has focus: closing hands it back.
    o = Overlay{.shown = true};
    f.window().refresh();
    f.draw();
    // This time `a` had focus when the overlay opened, so it is the one recorded and restored.
    EXPECT_NE(focused(), a.id());
    o.close = true;
    f.window().refresh();
    f.draw();
    EXPECT_EQ(focused(), a.id());
    EXPECT_EQ(log.count("focus: handed back after an overlay"), 1u);
}

TEST_F(FocusTest, AnOverlayThatVanishesUnclosedStillGivesFocusBack) {
    LogCapture log{"nuvo_component=info"};
    Overlay o;
    f.render([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
        FocusScope page(root);
        page.root();
        page.child(stop(a));
        if (o.shown) {
            auto t = take_focus("takeover", w, app);
            page.child(FocusScope(t.read(app).handle).trap().child(stop(b)));
        }
        return page;
    });
    a.focus(f.window());
    f.draw();
    o.shown = true;
    f.window().refresh();
    f.draw();
    // Focus moves from the overlay's own handle to a stop inside it, so the return has to work for
    // descendants as well.
    b.focus(f.window());
    f.draw();
    o.shown = false;  // removed without give_back while `b` inside it has focus
    f.window().refresh();
    f.draw();
    EXPECT_EQ(focused(), a.id());
    EXPECT_EQ(log.count("focus: an overlay left unclosed; focus goes back"), 1u);
}

// No overlay is involved and nothing was recorded, so focus falls back to the scope marked with
// `root()` and not to the remaining stop `a`.
TEST_F(FocusTest, TheRootTakesFocusWhenTheFocusedElementLeaves) {
    LogCapture log{"nuvo_component=info"};
    bool show_b = true;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        FocusScope page(root);
        page.root();
        page.child(stop(a));
        if (show_b) page.child(stop(b));
        return page;
    });
    b.focus(f.window());
    f.draw();
    show_b = false;
    f.window().refresh();
    f.draw();
    EXPECT_EQ(focused(), root.id());
    EXPECT_EQ(log.count("focus: its element left the tree; the root takes it"), 1u);
}

TEST_F(FocusTest, AFocusedControlInsideAnOpenOverlayLeavesTheOverlayFocused) {
    bool show_c = true, open = false;
    // Kept outside the callback so that the handle can be compared after the last draw.
    ui::Entity<Takeover> taken;
    f.render([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
        FocusScope page(root);
        page.root();
        page.child(stop(a));
        if (!open) return page;  // the window's root scope exists before any overlay
        taken = take_focus("takeover", w, app);
        FocusScope overlay(taken.read(app).handle);
        overlay.trap();
        overlay.child(stop(b));
        if (show_c) overlay.child(stop(c));
        page.child(std::move(overlay));
        return page;
    });
    open = true;
    f.window().refresh();
    f.draw();
    c.focus(f.window());
    f.draw();
    show_c = false;
    f.window().refresh();
    f.draw();
    // The overlay's own handle takes over from `c`. Falling back to the page root would put the
    // keyboard outside a trap that is still open.
    EXPECT_EQ(focused(), taken.read(f.app()).handle.id());
}

}  // namespace
}  // namespace nuvo_component::primitives::focus
