// Listeners: element handlers that call a view's member function as an update
// of the view, through a weak handle.

#include "ui/app/listener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/app/app.h"
#include "ui/app/view.h"
#include "ui/element/div.h"
#include "ui/element/window_fixture.h"
#include "ui/element/window_focus.h"

namespace ui {
namespace {

using testing::WindowFixture;

struct Save : ActionBase<Save> {
    static constexpr std::string_view kName = "test::ListenerSave";
};

// A view whose member functions record how they were called. Each shape of
// member function a listener supports is here once.
struct Recorder {
    std::vector<std::string> heard;
    // The one handle that render tracks, the focus subscriptions watch and focused() asks about,
    // so all three mean the same element.
    FocusHandle focus;

    void clicked(const ClickEvent& e, Window&, Context<Recorder>& cx) {
        heard.push_back("click " + std::to_string(e.click_count()));
        // The second test counts this notify to prove that the context belongs to the entity being
        // updated.
        cx.notify();
    }
    void key(const KeyDownEvent& e, Window&, Context<Recorder>&) { heard.push_back("key " + e.keystroke.key); }
    void moved(const MouseMoveEvent& e, Bounds b, Context<Recorder>&) {
        // Taking off the element's left edge gives x within the element: 30 - 0 is 30. The cast
        // makes the text "30" rather than "30.000000".
        heard.push_back("move " + std::to_string(static_cast<int>(e.position.x - b.origin.x)));
    }
    // Records only the first path, so a drop must carry at least one.
    void dropped(const std::vector<std::string>& paths, Context<Recorder>&) { heard.push_back("drop " + paths[0]); }
    void save(Context<Recorder>&) { heard.push_back("save"); }
    // Serves both focus in and focus out; the window's focus at the time of the call tells them
    // apart.
    void focused(Window& w, Context<Recorder>&) { heard.push_back(focus.is_focused(w) ? "in" : "out"); }
    // The values bound by cx.listener come first and the context last; the click event and the
    // window are left out.
    bool step(int by, const char* name, Context<Recorder>&) {
        heard.push_back(std::string(name) + " " + std::to_string(by));
        return true;  // dropped by the handler
    }

    AnyElement render(Window&, Context<Recorder>& cx) {
        // The two 100 px boxes sit side by side, so x = 30 hits the target and x = 150 the bound
        // one. Only the target tracks focus and names a key context.
        return div()
            .flex()
            .child(div()
                       .id("target")
                       .size(px(100))
                       .key_context("Recorder")
                       .track_focus(focus)
                       .on_click(cx.listener(&Recorder::clicked))
                       .on_key_down(cx.listener(&Recorder::key))
                       .on_mouse_move(cx.listener(&Recorder::moved))
                       .on_drop_paths(cx.listener(&Recorder::dropped))
                       .on_action<Save>(cx.listener(&Recorder::save)))
            .child(div().id("bound").size(px(100)).on_click(cx.listener(&Recorder::step, 5, "step")));
    }
};

// A click takes a press and a release at the same point. Both carry the count, which the handler
// then reports, as in "click 2".
void click(WindowFixture& f, Point at, uint32_t count = 1) {
    f.send(MouseDownEvent{MouseButton::Left, at, {}, count});
    f.send(MouseUpEvent{MouseButton::Left, at, {}, count});
}

TEST(Listener, ElementsCallTheViewsMemberFunctionsWithTheirEvents) {
    WindowFixture f;
    // Applies only in the key context "Recorder", which the target div sets, so ctrl-s needs the
    // focus that the click step gives.
    f.app().bind_keys({KeyBinding::make("ctrl-s", Save{}, "Recorder")});
    auto view = f.app().new_entity<Recorder>([](Context<Recorder>&) { return Recorder{}; });
    f.render([&](Window&, App&) { return AnyElement(ui::view(view)); });
    // Keeps the focus listeners alive through all the steps; a dropped subscription would end its
    // listener.
    std::vector<Subscription> subscriptions;
    view.update(f.app(), [&](Recorder& r, Context<Recorder>& cx) {
        subscriptions.push_back(f.window().focus_order().on_focus_in(r.focus, cx.listener(&Recorder::focused)));
        subscriptions.push_back(f.window().focus_order().on_focus_out(r.focus, cx.listener(&Recorder::focused)));
    });

    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> heard;
    };
    // The order matters: the click gives the target focus, both key steps rely on it, and the last
    // step takes it away. The click on the second box must leave focus alone, since it expects
    // "step 5" without an "out".
    const Step steps[] = {
        {"a move with the element's bounds",
         [&] {
             f.send(MouseMoveEvent{{30, 10}, std::nullopt, {}});
         },
         {"move 30"}},
        {"a press focuses, then the click",
         [&] {
             // Focus moves on the press and the click is heard on the release, so "in" comes
             // before "click 2".
             click(f, {30, 10}, 2);
         },
         {"in", "click 2"}},
        {"a key", [&] { f.key("x"); }, {"key x"}},
        {"an action the function does not take", [&] { f.key("ctrl-s"); }, {"save"}},
        {"dropped paths",
         [&] {
             f.send(FileDropEvent{FileDropEvent::Phase::Submit, {10, 10}, {"/tmp/a"}});
         },
         {"drop /tmp/a"}},
        {"bound values come first",
         [&] {
             click(f, {150, 10});
         },
         {"step 5"}},
        {"focus leaves: a handler of the window alone",
         [&] {
             f.window().focus_order().blur();
             // The blur is called directly instead of sent as input, so pending work is run here
             // to let the focus listener be heard before the comparison.
             f.test_app().run_until_parked();
         },
         {"out"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        view.update(f.app(), [](Recorder& r, Context<Recorder>&) { r.heard.clear(); });
        step.act();
        // Compares the whole list, so an extra or repeated call fails the step as surely as a
        // missing one.
        EXPECT_EQ(view.read(f.app()).heard, step.heard);
    }
}

TEST(Listener, UpdatesTheEntityWhileItLivesAndDoesNothingOnceItIsGone) {
    WindowFixture f;
    auto view = f.app().new_entity<Recorder>([](Context<Recorder>&) { return Recorder{}; });
    // Does not keep the entity alive, which leaves `view` as the handle that decides its lifetime.
    const WeakEntity<Recorder> weak = view.downgrade();
    int notified = 0;
    Subscription observing = f.app().observe(view, [&](Entity<Recorder>, App&) { ++notified; });
    // Stored as plain functions, the listeners can be called with no element or rendered frame,
    // and can outlast the view.
    std::function<void(const ClickEvent&, Window&, App&)> click = listener(weak, &Recorder::clicked);
    std::function<void(Window&, App&)> focus = listener(weak, &Recorder::focused);

    // A default ClickEvent counts as one click, hence "click 1" below.
    click(ClickEvent{}, f.window(), f.app());
    EXPECT_EQ(view.read(f.app()).heard, (std::vector<std::string>{"click 1"}));
    EXPECT_EQ(notified, 1);  // the context given is the entity's own
    view = {};
    EXPECT_FALSE(weak.alive());
    click(ClickEvent{}, f.window(), f.app());
    // focused() never notifies, so for this call the test shows only that it returns; the click
    // before it is what the unchanged count covers.
    focus(f.window(), f.app());
    EXPECT_EQ(notified, 1);
}

// Which handler types a listener converts to: the one whose arguments the
// member function takes, so an element's overloads (an action handler with or
// without DispatchControl) stay unambiguous.
using SaveListener = decltype(listener(WeakEntity<Recorder>{}, &Recorder::save));
using ClickListener = decltype(listener(WeakEntity<Recorder>{}, &Recorder::clicked));
using StepListener = decltype(listener(WeakEntity<Recorder>{}, &Recorder::step, 1, "n"));
// save() takes neither event nor window, yet it fits the handler that passes the action, and the
// next check rules out the form with DispatchControl. A mismatch breaks the build rather than a
// test run.
static_assert(std::is_constructible_v<std::function<void(const Save&, Window&, App&)>, SaveListener>);
static_assert(
    !std::is_constructible_v<std::function<void(const Save&, DispatchControl&, Window&, App&)>, SaveListener>);
static_assert(std::is_constructible_v<std::function<void(const ClickEvent&, Window&, App&)>, ClickListener>);
static_assert(!std::is_constructible_v<std::function<void(const KeyDownEvent&, Window&, App&)>, ClickListener>);
// clicked() needs a window, so a handler that passes none is refused even though the event type
// matches.
static_assert(!std::is_constructible_v<std::function<void(const ClickEvent&, App&)>, ClickListener>);
static_assert(std::is_constructible_v<std::function<void(const ClickEvent&, Window&, App&)>, StepListener>);

}  // namespace
}  // namespace ui
