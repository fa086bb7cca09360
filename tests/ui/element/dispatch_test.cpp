// Hit testing and dispatch against the last painted frame: capture and bubble
// order, stopping, blocking overlays, clicks and click counts, drags with typed
// payloads, wheel scrolling, dropped files, key bindings and listeners.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/element/window_drag.h"
#include "window_fixture.h"

namespace ui {
namespace {

using testing::WindowFixture;

// Records what the handlers did, in call order, so that one comparison checks both who heard an
// event and when. Handlers keep a reference to it, so it must outlive the sending of events to the
// tree they belong to.
struct Log {
    std::vector<std::string> entries;
    void add(std::string s) { entries.push_back(std::move(s)); }
};

// outer (0,0 400x300) > inner (100,100 100x100) > leaf (120,120 20x20)
Div& listen(Div& d, Log& log, const char* name, bool stop) {
    // Hooks both phases of a press on the div and returns that same div, so callers can go on
    // chaining. The name is captured as a bare pointer, which is fine for the string literals
    // passed here but not for a temporary string. The stop flag acts in the bubble handler after
    // it has logged, so an element that stops the event still shows up as the last entry.
    return d
        .capture_any_mouse_down(
            [&log, name](const MouseDownEvent&, Window&, App&) { log.add(std::string("capture ") + name); })
        .on_any_mouse_down([&log, name, stop](const MouseDownEvent&, Window& w, App&) {
            log.add(std::string("bubble ") + name);
            if (stop) w.stop_propagation();
        });
}

// Builds from the innermost element outwards, since each div is handed to its parent by child().
// Insets count from the parent: the leaf's 20 inside an inner div at 100 puts it at 120 to 140 in
// the window. The inner div alone can be told to stop the bubble.
AnyElement nested(Log& log, bool stop_in_inner) {
    Div leaf = div();
    listen(leaf.absolute().top(px(20)).left(px(20)).size(px(20)), log, "leaf", false);
    Div inner = div();
    listen(inner.absolute().top(px(100)).left(px(100)).size(px(100)), log, "inner", stop_in_inner).child(leaf);
    Div outer = div();
    listen(outer.size_full().relative(), log, "outer", false).child(inner);
    return outer;
}

TEST(Dispatch, CaptureRunsOutsideInAndBubbleInsideOut) {
    WindowFixture f;
    Log log;
    f.render([&](Window&, App&) { return nested(log, false); });
    // The point lies in all three boxes: outer 0 to 400 by 0 to 300, inner 100 to 200, leaf 120 to
    // 140.
    f.down({125, 125});
    EXPECT_EQ(log.entries, (std::vector<std::string>{"capture outer", "capture inner", "capture leaf", "bubble leaf",
                                                     "bubble inner", "bubble outer"}));
}

TEST(Dispatch, OnlyHoveredElementsHearAPress) {
    WindowFixture f;
    Log log;
    f.render([&](Window&, App&) { return nested(log, false); });
    f.down({150, 150});  // inside inner, outside leaf
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"capture outer", "capture inner", "bubble inner", "bubble outer"}));
}

TEST(Dispatch, StopPropagationEndsTheBubble) {
    WindowFixture f;
    Log log;
    f.render([&](Window&, App&) { return nested(log, true); });
    // The event is sent whole so that the result of send can be checked too: it is true for a
    // press whose bubble was stopped.
    EXPECT_TRUE(f.send(MouseDownEvent{MouseButton::Left, {125, 125}, {}, 1}));
    // Looking at the last entry is enough, because "bubble outer" would come after "bubble inner"
    // if the event had gone on.
    EXPECT_EQ(log.entries.back(), "bubble inner");
}

// The two children are siblings, and the overlay comes second and covers the first completely. Its
// handler does not stop propagation, so it is block_mouse that keeps the press from the element
// below.
TEST(Dispatch, ABlockingOverlayHidesWhatIsBelow) {
    WindowFixture f;
    Log log;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .size_full()
            .relative()
            .child(div().id("below").size_full().on_any_mouse_down(
                [&](const MouseDownEvent&, Window&, App&) { log.add("below"); }))
            .child(div().absolute().inset(px(0)).block_mouse().on_any_mouse_down(
                [&](const MouseDownEvent&, Window&, App&) { log.add("overlay"); }));
    });
    f.down({10, 10});
    EXPECT_EQ(log.entries, std::vector<std::string>{"overlay"});
}

TEST(Dispatch, ClickNeedsPressAndReleaseOnTheSameElementAndCarriesTheCount) {
    WindowFixture f;
    std::vector<uint32_t> clicks;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .flex()
            .child(div().id("a").size(px(50)).on_click(
                [&](const ClickEvent& e, Window&, App&) { clicks.push_back(e.click_count()); }))
            .child(div().id("b").size(px(50)));
    });
    // Element a spans x 0 to 50 and b 50 to 100. A double click arrives as one event with a count
    // of 2, so the two click calls give the entries 1 and 2.
    f.click({10, 10});
    f.click({10, 10}, 2);
    f.down({10, 10});
    f.move({60, 10}, MouseButton::Left);
    f.up({60, 10});  // released on b: no click
    EXPECT_EQ(clicks, (std::vector<uint32_t>{1, 2}));
}

TEST(Dispatch, ActiveStyleWhilePressedAndHoverStylePaintsTheScene) {
    WindowFixture f;
    // Three different colours, so that the background alone tells which style was painted.
    const Hsla base = rgb(0x112233), hover = rgb(0x445566), pressed = rgb(0x778899);
    f.render([&](Window&, App&) -> AnyElement {
        return div().child(div()
                               .id("button")
                               .size(px(50))
                               .bg(base)
                               .cursor(CursorStyle::PointingHand)
                               .hover([&](StyleRefinement& s) { s.bg(hover); })
                               .active([&](StyleRefinement& s) { s.bg(pressed); }));
    });
    // Gives the background of the first quad in the current scene. The outer div sets no
    // background, so that quad is the button's. The scene is read anew at each call, so the result
    // follows the frame painted after the last event.
    auto fill = [&] {
        for (const auto& e : f.window().scene().entries()) {
            if (auto* q = std::get_if<Quad>(&e.primitive)) return q->background;
        }
        return Rgba{};
    };
    EXPECT_EQ(fill(), base.to_rgba());
    f.move({10, 10});
    EXPECT_EQ(fill(), hover.to_rgba());
    // The pointer is still over the button, so hover and active both apply here, and the pressed
    // colour has to win.
    f.send(MouseDownEvent{MouseButton::Left, {10, 10}, {}, 1});
    EXPECT_EQ(fill(), pressed.to_rgba());
    // Releasing alone leaves the pointer over the button; the move to 200, outside its 50 pixels,
    // is what takes the hover style off as well.
    f.up({10, 10});
    f.move({200, 200});
    EXPECT_EQ(fill(), base.to_rgba());
}

// The payload carries an index so that the log can show the same value reaching both the move
// listener and the drop target.
struct Row {
    int index;
};
// A second payload type for a listener on the same target, which must stay silent because drops
// are matched by type.
struct OtherPayload {};

TEST(Dispatch, DragCarriesATypedPayloadToMoveListenersAndTheDropTarget) {
    WindowFixture f;
    std::vector<std::string> log;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .flex()
            .on_drag_move<Row>([&](const DragMoveEvent<Row>& e, Window&, App&) {
                // The cast to int keeps decimals out of the logged text, giving "70".
                log.push_back("move " + std::to_string(e.payload.index) + " at " +
                              std::to_string(static_cast<int>(e.event.position.x)));
            })
            .child(div().id("source").size(px(50)).on_drag(Row{7}))
            .child(div()
                       .id("target")
                       .size(px(50))
                       .on_drop<OtherPayload>([&](const OtherPayload&, Window&, App&) { log.push_back("wrong type"); })
                       .on_drop<Row>(
                           [&](const Row& r, Window&, App&) { log.push_back("dropped " + std::to_string(r.index)); }));
    });
    // The source covers x 0 to 50 and the target 50 to 100, so the press at 10 starts on the
    // source and the release at 75 lands on the target.
    f.down({10, 10});
    f.move({11, 10}, MouseButton::Left);  // within the threshold: no drag yet
    EXPECT_FALSE(f.window().drags().active());
    f.move({70, 10}, MouseButton::Left);
    ASSERT_TRUE(f.window().drags().active());
    f.move({75, 10}, MouseButton::Left);
    f.up({75, 10});
    EXPECT_FALSE(f.window().drags().active());
    // The move that starts the drag is its first move.
    EXPECT_EQ(log, (std::vector<std::string>{"move 7 at 70", "move 7 at 75", "dropped 7"}));
}

// A wheel turned towards the user (negative y, as X's button 5 arrives) goes on
// towards the end of the content, as the terminal's scrollback does; turned
// away, back towards the start.
TEST(Dispatch, WheelScrollsAScrollContainerWithinItsContent) {
    WindowFixture f;
    ScrollHandle handle;
    // Two children of 200 in a box of 100 leave 300 to scroll. Without flex_shrink_0 the column
    // could shrink them to fit, and nothing would be left to scroll.
    f.render([&](Window&, App&) -> AnyElement {
        return div().child(div()
                               .id("list")
                               .w(px(100))
                               .h(px(100))
                               .flex()
                               .flex_col()
                               .overflow_y_scroll()
                               .track_scroll(handle)
                               .child(div().h(px(200)).flex_shrink_0())
                               .child(div().h(px(200)).flex_shrink_0()));
    });
    // The maximum is given as a positive size, while the offset itself runs from 0 down to -300.
    EXPECT_EQ(handle.max_offset(), (Size{0, 300}));
    // A notch is three lines of the text in force.
    const float line = TextStyle{}.line_height_px(f.window().rem_size());
    struct Case {
        const char* name;
        ScrollWheelEvent wheel;
        Point offset;
    };
    // The cases share one handle and depend on their order, each starting from the offset the last
    // one left. The flag after the delta is true for pixels and false for notches. Five notches
    // are 15 lines, which from -25 pass -300 as long as a line is taller than about 18.3 pixels;
    // the offset is then held at -300.
    const Case cases[] = {
        {"pixels towards the user go on", {{50, 50}, {0, -25}, true, {}}, {0, -25}},
        {"five notches run past the end", {{50, 50}, {0, -5}, false, {}}, {0, -300}},
        {"a notch away goes back three lines", {{50, 50}, {0, 1}, false, {}}, {0, -300 + 3 * line}},
        {"back past the start", {{50, 50}, {0, 1000}, true, {}}, {0, 0}},
        {"outside, nothing moves", {{250, 250}, {0, -25}, true, {}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.send(c.wheel);
        EXPECT_EQ(handle.offset(), c.offset);
    }
}

TEST(Dispatch, ShiftTurnsTheWheelSideways) {
    WindowFixture f;
    ScrollHandle handle;
    // The strip is 100 wide with 300 of content, so offsets may run from 0 to -200. The turns
    // below stay inside that range, so clamping hides no wrong sign.
    f.render([&](Window&, App&) -> AnyElement {
        return div().child(div().id("strip").w(px(100)).h(px(30)).flex().overflow_x_scroll().track_scroll(handle).child(
            div().w(px(300)).h(px(30)).flex_shrink_0()));
    });
    f.send(ScrollWheelEvent{{50, 10}, {0, -40}, true, {}});
    EXPECT_EQ(handle.offset(), (Point{0, 0}));  // a vertical wheel does not move a sideways strip
    // Towards the user goes right, away goes back left, as a sideways turn to the right and left does.
    f.send(ScrollWheelEvent{{50, 10}, {0, -40}, true, Modifiers{.shift = true}});
    EXPECT_EQ(handle.offset(), (Point{-40, 0}));
    // A sideways delta counts the other way from a vertical one: 30 to the right takes the offset
    // from -40 to -70, whereas a vertical delta with shift is added as it is, so 50 then gives
    // -20.
    f.send(ScrollWheelEvent{{50, 10}, {30, 0}, true, {}});
    EXPECT_EQ(handle.offset(), (Point{-70, 0}));
    f.send(ScrollWheelEvent{{50, 10}, {0, 50}, true, Modifiers{.shift = true}});
    EXPECT_EQ(handle.offset(), (Point{-20, 0}));
}

TEST(Dispatch, DroppedFilesReachTheElementUnderThePointer) {
    WindowFixture f;
    std::vector<std::string> got;
    f.render([&](Window&, App&) -> AnyElement {
        return div().child(div().size(px(50)).on_drop_paths(
            [&](const std::vector<std::string>& paths, Window&, App&) { got = paths; }));
    });
    // This point is outside the 50 by 50 element, so its handler must not run.
    f.send(FileDropEvent{FileDropEvent::Phase::Submit, {100, 100}, {"/tmp/x"}});
    EXPECT_TRUE(got.empty());
    // The space in the first path checks that it arrives as one path and is not split.
    f.send(FileDropEvent{FileDropEvent::Phase::Submit, {10, 10}, {"/tmp/a b", "/tmp/c"}});
    EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a b", "/tmp/c"}));
}

// An action without data, shared by the key tests below, which bind it to ctrl-s in the "Editor"
// context.
struct EditorSave : ActionBase<EditorSave> {
    static constexpr std::string_view kName = "test::Save";
};

TEST(Dispatch, KeysResolveInTheFocusedContextsThenReachListeners) {
    WindowFixture f;
    f.app().bind_keys({KeyBinding::make("ctrl-s", EditorSave{}, "Editor")});
    FocusHandle editor;
    std::vector<std::string> log;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .key_context("Workspace")
            .on_key_down(
                [&](const KeyDownEvent& e, Window&, App&) { log.push_back("workspace key " + e.keystroke.key); })
            .child(div().key_context("Editor").track_focus(editor).size(px(50)).on_action<EditorSave>(
                [&](const EditorSave&, Window&, App&) { log.push_back("save"); }));
    });
    f.key("ctrl-s");  // nothing focused: Editor is not on the path
    // Keys go by the last painted frame, so a frame is drawn after the focus moves and before the
    // next key.
    editor.focus(f.window());
    f.draw();
    f.key("ctrl-s");
    f.key("x");
    // The first ctrl-s finds no binding and reaches the key listener as plain "s", without its
    // modifier. The second becomes the action, and no key entry for it follows. The unbound x
    // travels from the focused editor up to the workspace.
    EXPECT_EQ(log, (std::vector<std::string>{"workspace key s", "save", "workspace key x"}));
}

TEST(Dispatch, ADivsCaptureHandlerCanEndAnActionBeforeTheFocusedElement) {
    WindowFixture f;
    f.app().bind_keys({KeyBinding::make("ctrl-s", EditorSave{}, "Editor")});
    FocusHandle editor;
    bool take = false;
    std::vector<std::string> log;
    f.render([&](Window&, App&) -> AnyElement {
        // This listener sits on the parent of the focused element and hears the action on the way
        // in, before the child's on_action.
        return div()
            .capture_action<EditorSave>([&](const EditorSave&, DispatchControl& control, Window&, App&) {
                log.push_back("capture");
                if (take) control.stop_propagation();
            })
            .child(div().key_context("Editor").track_focus(editor).size(px(50)).on_action<EditorSave>(
                [&](const EditorSave&, Window&, App&) { log.push_back("save"); }));
    });
    editor.focus(f.window());
    f.draw();
    f.key("ctrl-s");
    // The handler holds this flag by reference, so the next ctrl-s sees the new value: the action
    // ends at the parent and "save" is logged just once.
    take = true;
    f.window().refresh();
    f.draw();
    f.key("ctrl-s");
    EXPECT_EQ(log, (std::vector<std::string>{"capture", "save", "capture"}));
}

TEST(Dispatch, ADivsBubbleHandlerCanDeclineAnAction) {
    WindowFixture f;
    f.app().bind_keys({KeyBinding::make("ctrl-s", EditorSave{}, "Editor")});
    FocusHandle editor;
    std::vector<std::string> log;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .on_action<EditorSave>([&](const EditorSave&, Window&, App&) { log.push_back("outer"); })
            .child(div().key_context("Editor").track_focus(editor).size(px(50)).on_action<EditorSave>(
                [&](const EditorSave&, DispatchControl& control, Window&, App&) {
                    log.push_back("declined");
                    // This form of the handler is given a DispatchControl; propagate sends the
                    // action on to the parent's listener, which then logs "outer".
                    control.propagate();
                }));
    });
    editor.focus(f.window());
    f.draw();
    f.key("ctrl-s");
    EXPECT_EQ(log, (std::vector<std::string>{"declined", "outer"}));
}

TEST(Accessibility, ADivRecordsItsSelectedAndToggledStates) {
    WindowFixture f;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .child(div().role("radio").aria_selected(true).size(px(10)))
            .child(div().role("button").aria_toggled(Toggled::Mixed).size(px(10)))
            .child(div().role("plain").size(px(10)));
    });
    const auto& a = f.window().accessibility();
    // The three children with a role are recorded in child order, the outer div without one is
    // not. The size is asserted first because the indexing below would otherwise read past the
    // end.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].selected, true);
    // A state that was never set stays empty, which is different from false: a radio has no
    // toggled state at all.
    EXPECT_EQ(a[0].toggled, std::nullopt);
    EXPECT_EQ(a[1].toggled, Toggled::Mixed);
    EXPECT_EQ(a[1].selected, std::nullopt);
    EXPECT_EQ(a[2].selected, std::nullopt);
}

TEST(Accessibility, ADivRecordsWhetherItIsOpenItsPlaceAndItsRange) {
    WindowFixture f;
    f.render([&](Window&, App&) -> AnyElement {
        return div()
            .child(div().role("treeitem").aria_expanded(false).aria_position(2, 7).size(px(10)))
            .child(div().role("slider").aria_range({.value = 40, .min = 30, .max = 100, .step = 1}).size(px(10)));
    });
    const auto& a = f.window().accessibility();
    ASSERT_EQ(a.size(), 2u);
    // Comparing with false also proves the state was set, since an empty optional does not equal
    // false.
    EXPECT_EQ(a[0].expanded, false);
    EXPECT_EQ(a[0].position, (std::pair<size_t, size_t>{2, 7}));
    EXPECT_FALSE(a[0].range);
    EXPECT_EQ(a[1].range, (AccessibleRange{40, 30, 100, 1, false}));
    // Here the optional itself is tested, not the value in it, so a recorded "false" would fail:
    // the slider must have no expanded state.
    EXPECT_FALSE(a[1].expanded);
}

TEST(Dispatch, EnterOnAFocusedClickableElementClicksIt) {
    WindowFixture f;
    FocusHandle button;
    std::vector<bool> clicks;
    f.render([&](Window&, App&) -> AnyElement {
        return div().child(div().id("ok").track_focus(button).size(px(40)).on_click(
            [&](const ClickEvent& e, Window&, App&) { clicks.push_back(e.keyboard); }));
    });
    // Nothing has focus yet, so this enter clicks nothing; that is why four inputs leave three
    // entries.
    f.key("enter");
    button.focus(f.window());
    f.draw();
    f.key("enter");
    f.key("space");
    f.click({5, 5});
    // Enter and space both count as keyboard clicks, and the mouse click at the end reports false.
    EXPECT_EQ(clicks, (std::vector<bool>{true, true, false}));
}

}  // namespace
}  // namespace ui
