// Focus: a press moves focus unless prevented, tab order with wrapping, focus
// in/out on exactly one handle, and "the focused element left the tree".

#include <gtest/gtest.h>

#include "ui/element/window_focus.h"
#include "window_fixture.h"

namespace ui {
namespace {

using testing::WindowFixture;

// Checks where the focus goes after presses, tab steps, direct calls and changes to the tree, and
// who is told of it. Each test ties its handles to elements with track_focus in a first frame,
// since the handles take their place in the tree from there. It then moves the focus and asks the
// handles, or reads a log that the subscriptions write to.
TEST(Focus, APressFocusesTheTrackedElementUnlessPrevented) {
    WindowFixture f;
    FocusHandle field, button;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .flex()
            .child(div().track_focus(field).size(px(50)))
            .child(div().track_focus(button).size(px(50)).on_mouse_down(
                MouseButton::Left, [](const MouseDownEvent&, Window& w, App&) { w.prevent_default(); }));
    });
    f.click({10, 10});
    EXPECT_TRUE(field.is_focused(f.window()));
    f.click({60, 10});  // the button prevents the default: the field keeps focus
    EXPECT_TRUE(field.is_focused(f.window()));
    f.click({300, 200});  // nothing focusable there: focus stays
    EXPECT_TRUE(field.is_focused(f.window()));
}

TEST(Focus, NextAndPreviousWalkTabStopsInOrderAndWrap) {
    WindowFixture f;
    FocusHandle a, b, c, skipped;
    a.tab_stop(true);
    b.tab_stop(true);
    c.tab_stop(true).tab_index(-1);  // a lower index comes first
    skipped.tab_stop(false);
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .child(div().track_focus(a).h(px(10)))
            .child(div().track_focus(skipped).h(px(10)))
            .child(div().track_focus(b).h(px(10)))
            .child(div().track_focus(c).h(px(10)));
    });
    struct Step {
        bool forward;
        FocusHandle* expect;
    };
    // Nothing has the focus at first, so the first step forward lands on c, whose index of -1 puts
    // it ahead of a and b. The order is c, a, b: the fourth step wraps from b to c, and the last
    // one wraps back from a to c. The element that is no tab stop is never expected.
    const Step steps[] = {{true, &c}, {true, &a}, {true, &b}, {true, &c}, {false, &b}, {false, &a}, {false, &c}};
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        s.forward ? f.window().focus_order().focus_next() : f.window().focus_order().focus_prev();
        f.draw();
        EXPECT_TRUE(s.expect->is_focused(f.window()));
    }
}

TEST(Focus, ContainsFocusedFollowsTheTree) {
    WindowFixture f;
    FocusHandle outer, inner, other;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .child(div().track_focus(outer).child(div().track_focus(inner).size(px(10))))
            .child(div().track_focus(other).size(px(10)));
    });
    inner.focus(f.window());
    f.draw();
    EXPECT_TRUE(outer.contains_focused(f.window()));
    // A handle's own focus does not count here: inner holds the focus, so this is true for outer,
    // which encloses it, and false for inner itself.
    EXPECT_TRUE(outer.within_focused(f.window()));
    EXPECT_FALSE(other.contains_focused(f.window()));
    EXPECT_FALSE(inner.within_focused(f.window()));
}

TEST(Focus, InAndOutFireForExactlyTheirHandle) {
    WindowFixture f;
    FocusHandle outer, inner;
    std::vector<std::string> log;
    f.render([&](Window&, App&) -> AnyElement {
        return div().track_focus(outer).child(div().track_focus(inner).size(px(10)));
    });
    // Outer encloses inner, yet it must hear nothing while the focus is on inner; a listener that
    // also heard of descendants would log "outer in" first.
    auto s1 = f.window().focus_order().on_focus_in(outer, [&](Window&, App&) { log.push_back("outer in"); });
    auto s2 = f.window().focus_order().on_focus_out(outer, [&](Window&, App&) { log.push_back("outer out"); });
    auto s3 = f.window().focus_order().on_focus_in(inner, [&](Window&, App&) { log.push_back("inner in"); });
    auto s4 = f.window().focus_order().on_focus_out(inner, [&](Window&, App&) { log.push_back("inner out"); });
    f.app().update([&](App&) { inner.focus(f.window()); });
    f.test_app().run_until_parked();
    // One move gives two entries, the old handle's "inner out" before the new one's "outer in".
    // The blur below then adds only "outer out", as no handle gains the focus.
    f.app().update([&](App&) { outer.focus(f.window()); });
    f.test_app().run_until_parked();
    f.app().update([&](App&) { f.window().focus_order().blur(); });
    f.test_app().run_until_parked();
    EXPECT_EQ(log, (std::vector<std::string>{"inner in", "inner out", "outer in", "outer out"}));
}

TEST(Focus, TheFocusedElementLeavingTheTreeIsReported) {
    WindowFixture f;
    FocusHandle root, field;
    // The root's builder holds this by reference, so setting it to false drops the field from the
    // next frame that is drawn.
    bool show_field = true;
    std::vector<std::string> log;
    f.render([&](Window&, App&) -> AnyElement {
        Div d = div();
        d.track_focus(root);
        if (show_field) d.child(div().track_focus(field).size(px(10)));
        return d;
    });
    auto sub = f.window().focus_order().on_focus_lost([&](Window& w, App&) {
        log.push_back("lost");
        // Root stays in the tree, so once it has the focus a further frame finds nothing missing
        // and reports nothing.
        root.focus(w);
    });
    field.focus(f.window());
    f.draw();
    show_field = false;
    f.draw();
    EXPECT_EQ(log, std::vector<std::string>{"lost"});
    EXPECT_TRUE(root.is_focused(f.window()));
    f.draw();
    EXPECT_EQ(log.size(), 1u);  // told once
}

}  // namespace
}  // namespace ui
