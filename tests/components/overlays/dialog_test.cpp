/*
 * Drives a modal dialog through a headless window and checks how it handles focus, keys, presses,
 * scrolling and layout. The fixture installs one render callback that rebuilds the page and, while
 * `open` is set, the dialog; tests change plain members or captured locals, ask for a new frame
 * and then send keys or clicks. The dialog never removes itself: its close callback counts the
 * call and clears `open`, and the next frame leaves it out. Results are read back from the
 * accessibility list, the scene, the focus order, the log and the counters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/buttons/button.h"
#include "components/forms/text/actions.h"
#include "components/forms/text/element.h"
#include "components/forms/text/text_input.h"
#include "components/kit/kit_fixture.h"
#include "components/overlays/dialog.h"
#include "components/primitives/focus.h"
#include "ui/element/div.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::overlays::dialog {
namespace {

using forms::text::InputEvent;
using forms::text::TextInput;
using test_support::LogCapture;
using testing::KitFixture;

// A page with a focusable stop and a button that owns a dialog: it renders the
// dialog while `open` and drops it in the close callback. The dialog holds two
// text fields; the first is its `focus_first`.
class DialogTest : public ::testing::Test {
protected:
    // Without the two sets of bindings, Tab, Escape and Enter would have no actions to run. The
    // page handle is made a tab stop so that Tab has somewhere to escape to if the dialog fails to
    // hold focus.
    DialogTest() {
        primitives::focus::bind_keys(f.app());
        forms::text::actions::bind_keys(f.app());
        page.tab_stop(true);
        for (auto* field : {&first, &second}) {
            *field = f.app().new_entity<TextInput>(
                [&](ui::Context<TextInput>& cx) { return TextInput::create(f.window(), cx); });
        }
        for (auto* field : {&first, &second}) {
            // `field` is captured by copy and points at the member, not at the entity, so
            // comparing it with `&first` tells which field sent the event even after the loop has
            // ended.
            subs.push_back(f.app().subscribe<InputEvent>(*field, [this, field](auto, InputEvent e, ui::App&) {
                if (e == InputEvent::Submitted) submitted.push_back(field == &first ? "first" : "second");
            }));
        }
    }

    // `configure` adds to the dialog of each frame.
    void show(std::function<void(Dialog&)> configure = {}) {
        // The callback is stored and runs again at each draw, so it captures `configure` by copy,
        // while `open` is read through `this` and seen at its current value.
        f.render([this, configure](ui::Window& w, ui::App& app) -> ui::AnyElement {
            primitives::focus::FocusScope scope(root);
            scope.root().size_full();
            scope.child(ui::div()
                            .id("page")
                            .role("page")
                            .track_focus(page)
                            .size(ui::px(50))
                            .on_click([this](const ui::ClickEvent&, ui::Window&, ui::App&) { ++page_clicks; }));
            if (open) {
                // Closing only clears the flag. The elements of the last frame stay as they are
                // until another draw, so a second call of the callback before then still runs and
                // counts.
                Dialog d("rename", "Rename session", [this](ui::Window&, ui::App&) {
                    ++closes;
                    open = false;
                });
                d.description("The name shows in the sessions column.")
                    .child(ui::div().h(ui::px(24)).child(forms::text::element::render_field(first, w, app)))
                    .child(ui::div().h(ui::px(24)).child(forms::text::element::render_field(second, w, app)))
                    .focus_first(first.read(app).focus_handle());
                // An empty `std::function` throws when called, hence the test. It runs after the
                // two fields are added, so children from `configure` come below them.
                if (configure) configure(d);
                scope.child(std::move(d));
            }
            return scope;
        });
    }
    // `open` and the tests' locals are plain variables that the window can't observe, so a change
    // to them needs `refresh()` before the draw. After a focus change the tests call `f.draw()`
    // alone.
    void frame() {
        f.window().refresh();
        f.draw();
    }
    bool focused(const ui::Entity<TextInput>& field) {
        return field.read(f.app()).focus_handle().is_focused(f.window());
    }
    // Returns the first entry with the role; an empty label matches any label. The pointer leads
    // into the window's list for the last frame, so look the element up again after drawing rather
    // than keeping it.
    const ui::Accessible* find(std::string_view role, std::string_view label = {}) {
        for (const auto& a : f.window().accessibility())
            if (a.role == role && (label.empty() || a.label == label)) return &a;
        return nullptr;
    }

    // Declared first, so it is built before the handles, entities and subscriptions below and
    // destroyed after them.
    KitFixture f{{600, 400}};
    ui::FocusHandle root, page;
    ui::Entity<TextInput> first, second;
    std::vector<ui::Subscription> subs;
    std::vector<std::string> submitted;
    bool open = false;
    int closes = 0, page_clicks = 0;
};

// The page gets focus and a frame of its own before the dialog opens, so there is something to
// return to. The return is checked before the test asks for another frame: it belongs to closing,
// not to the later removal of the dialog.
TEST_F(DialogTest, FocusGoesToFocusFirstAndComesBackToThePageOnEscape) {
    LogCapture log{"nuvo_component=info"};
    show();
    page.focus(f.window());
    f.draw();
    open = true;
    frame();
    EXPECT_TRUE(focused(first));
    f.key("escape");
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(open);
    EXPECT_EQ(f.window().focus_order().focused_id(), page.id());
    EXPECT_EQ(log.count("dialog rename: closed"), 1u);
    frame();
    EXPECT_EQ(find("dialog"), nullptr);
}

TEST_F(DialogTest, TabStaysInsideTheDialog) {
    show([](Dialog& d) {
        d.action([](const CloseFn&) -> ui::AnyElement { return buttons::button::Button("ok", "OK"); });
    });
    page.focus(f.window());
    f.draw();
    open = true;
    frame();
    // The test holds no handle for the button, so "OK" stands for focus that is on none of the
    // three known stops.
    auto where = [&]() -> std::string {
        if (focused(first)) return "first";
        if (focused(second)) return "second";
        if (f.window().focus_order().focused_id() == page.id()) return "page";
        return "OK";
    };
    std::vector<std::string> seen;
    // Six presses from `first` make two full laps of the three stops, so the wrap from the button
    // to `first` is seen twice and "page" would show up if focus leaked out.
    for (int i = 0; i < 6; ++i) {
        f.key("tab");
        frame();
        seen.push_back(where());
    }
    // first → second → the OK button → first ...
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "OK", "first", "second", "OK", "first"}));
    f.key("shift-tab");
    EXPECT_EQ(where(), "OK");
    f.key("shift-tab");
    EXPECT_EQ(where(), "second");
}

// The dialog is reopened for each key, and the final count of 3 shows that each press closed it
// exactly once.
TEST_F(DialogTest, EscapeClosesWhateverTheModifiers) {
    show();
    for (const char* key : {"escape", "shift-escape", "ctrl-alt-escape"}) {
        SCOPED_TRACE(key);
        open = true;
        frame();
        f.key(key);
        EXPECT_FALSE(open);
    }
    EXPECT_EQ(closes, 3);
}

// The listener sits between the focused element and the dialog, so it sees the key first. Focus is
// moved there only after the opening frame, because opening puts it on `first`.
TEST_F(DialogTest, AKeyListenerOnTheFocusedPathThatStopsEscapeKeepsItOpen) {
    show([this](Dialog& d) {
        d.child(ui::div()
                    .on_key_down([](const ui::KeyDownEvent& e, ui::Window& w, ui::App&) {
                        if (e.keystroke.key == "escape") w.stop_propagation();
                    })
                    .child(ui::div().track_focus(page).size(ui::px(10))));
    });
    open = true;
    frame();
    page.focus(f.window());
    f.draw();
    f.key("escape");
    EXPECT_TRUE(open);
    EXPECT_EQ(closes, 0);
}

TEST_F(DialogTest, APressOnTheScrimClosesUnlessTheDialogForbidsIt) {
    // Captured by reference, so the render callback picks up the later change to false at the next
    // frame without another `show`.
    bool allow = true;
    show([&](Dialog& d) { d.close_on_scrim(allow); });
    open = true;
    frame();
    const ui::Accessible* panel = find("dialog", "Rename session");
    ASSERT_TRUE(panel);
    EXPECT_FLOAT_EQ(panel->bounds.size.width, 440);
    f.click(panel->bounds.center());
    EXPECT_TRUE(open);
    f.click({10, 10});  // over the page's own stop, under the scrim
    EXPECT_FALSE(open);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(page_clicks, 0);

    // Forbidding the close doesn't open the scrim to presses: it still takes this one, so the
    // page's count stays at 0.
    allow = false;
    open = true;
    frame();
    f.click({10, 10});
    EXPECT_TRUE(open);
    EXPECT_EQ(page_clicks, 0);
}

// Enter is tried from `second` first, where nothing must happen, then from `first`. `submitted` is
// checked at the end and so covers both presses: with a handler set, neither field submits.
TEST_F(DialogTest, EnterRunsTheHandlerOnlyFromFocusFirstAndNeverReachesTheFields) {
    int entered = 0;
    show([&](Dialog& d) {
        d.on_enter([&](const CloseFn& close) -> CloseFn {
            // `close` is copied because it is a reference parameter of the outer lambda, which has
            // returned by the time Enter is pressed. `entered` lives in the test body and can be
            // held by reference.
            return [&, close](ui::Window& w, ui::App& a) {
                ++entered;
                close(w, a);
            };
        });
    });
    open = true;
    frame();
    second.read(f.app()).focus_handle().focus(f.window());
    f.draw();
    f.key("enter");
    EXPECT_EQ(entered, 0);
    EXPECT_TRUE(open);
    first.read(f.app()).focus_handle().focus(f.window());
    f.draw();
    f.key("enter");
    EXPECT_EQ(entered, 1);
    EXPECT_FALSE(open);
    EXPECT_TRUE(submitted.empty());
}

TEST_F(DialogTest, WithoutAnEnterHandlerEnterIsTheFieldsOwn) {
    show();
    open = true;
    frame();
    // No focus call is needed: opening has already put focus on `first`, which is why its name is
    // the one submitted.
    f.key("enter");
    EXPECT_EQ(submitted, std::vector<std::string>{"first"});
    EXPECT_TRUE(open);
}

// Both calls come from one click, with no frame between them. The second is passed on and logged
// like the first, and focus must still end on the page.
TEST_F(DialogTest, ASecondRunOfTheCloseCallbackRepeatsItHarmlessly) {
    LogCapture log{"nuvo_component=info"};
    show([](Dialog& d) {
        d.action([](const CloseFn& close) -> ui::AnyElement {
            return buttons::button::Button("twice", "Done")
                .on_click([close](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                    close(w, a);
                    close(w, a);
                });
        });
    });
    page.focus(f.window());
    f.draw();
    open = true;
    frame();
    f.click(find("button", "Done")->bounds.center());
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(open);
    EXPECT_EQ(log.count("dialog rename: closed"), 2u);
    // This frame is drawn without the dialog, so the opening below starts afresh instead of
    // continuing the closed one.
    frame();
    EXPECT_EQ(f.window().focus_order().focused_id(), page.id());
    EXPECT_EQ(find("dialog"), nullptr);

    // It opens again as new: focus moves in and comes back once more.
    open = true;
    frame();
    EXPECT_TRUE(focused(first));
    f.key("escape");
    EXPECT_EQ(f.window().focus_order().focused_id(), page.id());
}

TEST_F(DialogTest, ATallBodyScrollsInsideAPanelThatFitsTheWindow) {
    show([](Dialog& d) {
        // Twelve items of 40 px make 480 px, more than the 400 px window, so the body has to
        // scroll.
        for (int i = 0; i < 12; ++i) d.child(ui::div().role("item").h(ui::px(40)));
    });
    open = true;
    frame();
    // Lets the opening animation finish, so that the bounds measured below are the resting ones.
    f.test_app().advance_clock(std::chrono::milliseconds(200));
    frame();
    const ui::Accessible* panel = find("dialog");
    ASSERT_TRUE(panel);
    // A margin of 38 px is kept above and below: 400 - 2 * 38 = 324 px of panel, from y = 38 to y
    // = 362.
    EXPECT_FLOAT_EQ(panel->bounds.size.height, 400 - 76);
    EXPECT_FLOAT_EQ(panel->bounds.origin.y, 38);
    // The number is copied out because the entry belongs to a frame that is about to be replaced.
    const float before = find("item")->bounds.origin.y;
    f.move(panel->bounds.center());
    f.send(ui::ScrollWheelEvent{panel->bounds.center(), {0, -100}, true, {}});
    frame();
    EXPECT_LT(find("item")->bounds.origin.y, before);
}

TEST_F(DialogTest, WithReducedMotionTheDialogIsInPlaceAfterAMillisecond) {
    // Set before the dialog opens, so its opening is already drawn under the reduced setting.
    f.app().update_global<theme::Theme>([](theme::Theme& t, ui::App&) { t.reduce_motion = true; });
    show();
    open = true;
    frame();
    f.test_app().advance_clock(std::chrono::milliseconds(1));
    frame();
    const auto& p = theme::ActiveTheme::theme(f.app()).palette;
    const ui::Accessible* panel = find("dialog");
    ASSERT_TRUE(panel);
    // Scene quads carry no role, so the panel's is recognised by its exact bounds. `found` keeps
    // the test from passing when no quad matches and the colour is never compared.
    bool found = false;
    for (const auto& e : f.window().scene().entries()) {
        if (auto* q = std::get_if<ui::Quad>(&e.primitive); q && q->bounds == panel->bounds) {
            EXPECT_EQ(q->background, p.surface_raised.to_rgba());
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // Exactly centred, so no offset from an opening movement is left after 1 ms.
    EXPECT_FLOAT_EQ(panel->bounds.origin.y, (400 - panel->bounds.size.height) / 2);
}

TEST_F(DialogTest, AWindowFillingDialogCoversTheWindowBelowTheTitleStrip) {
    show([](Dialog& d) { d.fill_window(true); });
    page.focus(f.window());
    f.draw();
    open = true;
    frame();
    f.test_app().advance_clock(std::chrono::milliseconds(200));
    frame();
    const ui::Accessible* panel = find("dialog");
    ASSERT_TRUE(panel);
    // The sheet starts at y = 38 and takes the rest of the height, 400 - 38 = 362. The press at y
    // = 45 below is thus on the sheet and also within the page's 50 px stop.
    EXPECT_EQ(panel->bounds, (ui::Bounds{{0, 38}, {600, 362}}));
    f.click({25, 45});  // over the page's stop: the sheet takes it
    EXPECT_EQ(page_clicks, 0);
    const ui::Accessible* close = find("button", "Close");
    ASSERT_TRUE(close);
    f.click(close->bounds.center());
    EXPECT_FALSE(open);
    EXPECT_EQ(f.window().focus_order().focused_id(), page.id());
}

// The title strip above a window-filling sheet shows the page's header, but
// a press there is the sheet's: it closes as a scrim would (or, where the
// dialog forbids that, does nothing) and never reaches the page.
TEST_F(DialogTest, APressAboveAWindowFillingDialogNeverReachesThePage) {
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        closes = 0;
        page_clicks = 0;
        // Rendering is set up anew in each pass, with `allow` captured by value.
        show([allow](Dialog& d) { d.fill_window(true).close_on_scrim(allow); });
        open = true;
        frame();
        ASSERT_TRUE(find("dialog"));
        f.click({25, 20});  // over the page's stop, in the strip above the sheet
        EXPECT_EQ(page_clicks, 0);
        EXPECT_EQ(open, !allow);
        EXPECT_EQ(closes, allow ? 1 : 0);
        // Where the scrim may not close it, the dialog is still open here. Clearing the flag and
        // drawing once gives the next pass a new dialog and leaves the page uncovered for the last
        // click.
        open = false;
        frame();
    }
    f.click({25, 20});
    EXPECT_EQ(page_clicks, 1) << "with no dialog the page takes the press";
}

// `EXPECT_DEATH` runs the block in a child process and matches its error output, so the kit is
// built inside the block instead of coming from the fixture. No key is sent: rendering such a
// dialog is enough to stop.
TEST(DialogDeathTest, AnEnterHandlerWithoutFocusFirstStopsTheProgram) {
    EXPECT_DEATH(
        {
            KitFixture f;
            f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
                return Dialog("d", "Title", [](ui::Window&, ui::App&) {}).on_enter([](const CloseFn& close) {
                    return close;
                });
            });
        },
        "a dialog that takes Enter names its field with focus_first");
}

}  // namespace
}  // namespace nuvo_component::overlays::dialog
