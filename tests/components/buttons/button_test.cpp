/*
 * Draws buttons and icon buttons in a test window and checks their measures, colours, clicks,
 * keyboard focus and tooltips. The usual path is to render, find a button by its accessible label,
 * take its bounds from that record, send mouse or key input through the fixture, and read what the
 * click handlers recorded. Where a render closure captures a test's flags by reference, a changed
 * flag shows only after the window is refreshed and drawn again.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "components/buttons/button.h"
#include "components/buttons/icon_button.h"
#include "components/kit/kit_fixture.h"
#include "components/primitives/focus.h"
#include "components/theme/theme.h"
#include "ui/element/window_focus.h"
#include "ui/element/window_tooltip.h"

namespace nuvo_component::buttons {
namespace {

using button::Button;
using button::GroupPosition;
using button::Size;
using button::Tone;
using icon_button::IconButton;
using primitives::icon::IconName;
using testing::KitFixture;

// Gives the first button with exactly this label, or null. The pointer leads into the window's own
// list, so look the button up again after a redraw instead of keeping it.
const ui::Accessible* find(const ui::Window& w, std::string_view label) {
    for (const auto& a : w.accessibility()) {
        if (a.role == "button" && a.label == label) return &a;
    }
    return nullptr;
}

// The label of the button among `labels` that a fresh frame draws with the
// focus ring, or "" when none is.
std::string ringed_button(KitFixture& f, std::initializer_list<const char*> labels) {
    // The ring is recognised by how it is drawn: a quad with the button's exact bounds and a
    // border in the theme's accent colour. This tests what the user sees, not what the focus state
    // claims.
    const ui::Rgba accent = theme::ActiveTheme::theme(f.app()).palette.accent.to_rgba();
    // The focus may have moved since the last draw, so a new frame is forced before the scene is
    // read.
    f.window().refresh();
    f.draw();
    for (const char* label : labels) {
        const ui::Accessible* b = find(f.window(), label);
        for (const auto& e : f.window().scene().entries()) {
            // b is null for a label that is not in the frame, and that label is then passed over.
            if (auto* q = std::get_if<ui::Quad>(&e.primitive);
                b && q && q->bounds == b->bounds && q->border_color == accent)
                return label;
        }
    }
    return "";
}

TEST(ButtonMeasures, FollowSizeAndStep) {
    struct Case {
        Size size;
        uint8_t step;
        float height, padding, text;
    };
    // Medium is 24, 28 and 32 high at steps 0, 1 and 2. At the same step Large is 4 higher and
    // Small 4 lower, while the text size depends on the size alone.
    const Case cases[] = {
        {Size::Medium, 1, 28, 12, 13}, {Size::Medium, 0, 24, 10, 13}, {Size::Medium, 2, 32, 14, 13},
        {Size::Small, 1, 24, 8, 12},   {Size::Large, 1, 32, 16, 14},  {Size::Large, 0, 28, 14, 14},
    };
    for (const Case& c : cases) {
        // The size goes in the tens and the step in the units, so one number names the failing
        // row.
        SCOPED_TRACE(int(c.size) * 10 + c.step);
        EXPECT_EQ(button::button_height(c.size, c.step), c.height);
        EXPECT_EQ(button::button_padding(c.size, c.step), c.padding);
        EXPECT_EQ(button::button_text_size(c.size), c.text);
        // An icon button's side equals the height of a text button of the same size and step, so
        // the two line up in a row.
        EXPECT_EQ(button::icon_button_side(c.size, c.step), c.height);
    }
}

TEST(ButtonTones, ReadThePalette) {
    auto p = theme::palette::Palette::dark(false);
    EXPECT_EQ(button::tone(Tone::Secondary, p).fill, p.surface);
    EXPECT_EQ(button::tone(Tone::Secondary, p).border, p.border);
    EXPECT_EQ(button::tone(Tone::Primary, p).label, p.on_accent);
    // Danger's hover colour is not a palette entry but a mix of two.
    EXPECT_EQ(button::tone(Tone::Danger, p).hover, theme::mix(p.danger, p.text, 0.14f));
    auto link = button::tone(static_cast<Tone>(200), p);  // above Danger draws as Link
    EXPECT_EQ(link.label, p.accent_hover);
    // Only the alpha is compared: Link has no visible background at rest, hovered or pressed.
    EXPECT_EQ(link.fill.a, 0);
    EXPECT_EQ(link.hover.a, 0);
    EXPECT_EQ(link.pressed.a, 0);
}

TEST(Button, HeightFollowsTheSizeStep) {
    KitFixture f;
    for (uint8_t step : {0, 1, 2}) {
        SCOPED_TRACE(step);
        // The step belongs to the app's global theme and not to the button, so it is set before
        // the frame is rendered.
        f.app().update_global<theme::Theme>([&](theme::Theme& t, ui::App&) { t.size_step = step; });
        f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().flex_row().child(Button("ok", "Save").size(Size::Medium));
        });
        auto* b = find(f.window(), "Save");
        ASSERT_TRUE(b);
        // The height comes from the laid-out frame, which shows that the drawn button really
        // follows the measuring function.
        EXPECT_FLOAT_EQ(b->bounds.size.height, button::button_height(Size::Medium, step));
    }
}

TEST(Button, ClicksByMouseAndKeyboardButNotWhenDisabledOrLoading) {
    KitFixture f;
    int clicks = 0;
    bool disabled = false, loading = false;
    ui::FocusHandle handle;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().flex_row().child(
            Button("ok", "Save")
                .focus_handle(handle)
                .disabled(disabled)
                .loading(loading)
                .on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++clicks; }));
    });
    auto* b = find(f.window(), "Save");
    ASSERT_TRUE(b);
    // A point ten pixels in from the top left corner, taken once and used again after the state
    // changes.
    ui::Point centre{b->bounds.origin.x + 10, b->bounds.origin.y + 10};
    f.click(centre);
    EXPECT_EQ(clicks, 1);
    // The owner's handle puts the focus on the button directly, without Tab, and the draw brings
    // the frame up to date before Enter is sent.
    handle.focus(f.window());
    f.draw();
    f.key("enter");
    EXPECT_EQ(clicks, 2);

    // The closure reads the flags only when it runs again, so a change needs both refresh and draw
    // to reach the button.
    loading = true;
    f.window().refresh();
    f.draw();
    f.click(centre);
    EXPECT_EQ(clicks, 2);

    loading = false;
    disabled = true;
    f.window().refresh();
    f.draw();
    f.click(centre);
    EXPECT_EQ(clicks, 2);
    b = find(f.window(), "Save");
    ASSERT_TRUE(b);
    // A disabled button is still announced, with a description that tells the user it cannot be
    // used.
    EXPECT_EQ(b->description, "Unavailable");
}

TEST(Button, APressKeepsKeyboardFocusWhereItIs) {
    KitFixture f;
    ui::FocusHandle field;
    field.tab_stop(true);
    int clicks = 0;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .flex_row()
            .child(ui::div().track_focus(field).size(ui::px(40)))
            .child(Button("ok", "Save").on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++clicks; }));
    });
    field.focus(f.window());
    f.draw();
    auto* b = find(f.window(), "Save");
    ASSERT_TRUE(b);
    f.click({b->bounds.origin.x + 5, b->bounds.origin.y + 5});
    EXPECT_EQ(clicks, 1);
    // The click was counted, yet the focus stayed on the field: someone typing there can press a
    // button without losing their place.
    EXPECT_EQ(f.window().focus_order().focused_id(), field.id());
}

// A button the owner gives no focus handle still takes the focus from the
// keyboard, in its place among the window's stops; a disabled one does not.
TEST(Button, TabReachesEveryEnabledButtonAndSpaceOrEnterPressesIt) {
    KitFixture f;
    // The app's focus keys are bound before the window is rendered, since the test moves about
    // with Tab and Shift-Tab.
    primitives::focus::bind_keys(f.app());
    ui::FocusHandle root, field, own;
    field.tab_stop(true);
    own.tab_stop(true);
    std::vector<std::string> clicks;
    // Makes a handler that records which button was pressed. The name is captured by copy, because
    // the parameter is gone by the time a click arrives.
    auto click = [&](std::string name) {
        return [&clicks, name](const ui::ClickEvent&, ui::Window&, ui::App&) { clicks.push_back(name); };
    };
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return primitives::focus::FocusScope(root).child(
            ui::div()
                .flex_row()
                .child(ui::div().track_focus(field).size(ui::px(40)))
                .child(Button("save", "Save").on_click(click("save")))
                .child(Button("delete", "Delete").disabled().on_click(click("delete")))
                .child(Button("open", "Open").focus_handle(own).on_click(click("open"))));
    });
    field.focus(f.window());
    f.draw();
    auto ringed = [&] { return ringed_button(f, {"Save", "Delete", "Open"}); };
    // The round is field, Save, Open and back to field, with the disabled Delete skipped in both
    // directions.
    f.key("tab");
    EXPECT_EQ(ringed(), "Save");
    // Space and Enter both press the button and neither moves the focus, so save is recorded
    // twice.
    f.key("space");
    f.key("enter");
    EXPECT_EQ(clicks, (std::vector<std::string>{"save", "save"}));
    f.key("tab");
    EXPECT_EQ(ringed(), "Open");
    f.key("tab");
    // The field is not a button, so ringed cannot name it and its id is compared instead.
    EXPECT_EQ(f.window().focus_order().focused_id(), field.id());
    f.key("shift-tab");
    EXPECT_EQ(ringed(), "Open");
    f.key("shift-tab");
    EXPECT_EQ(ringed(), "Save");
    f.key("shift-tab");
    EXPECT_EQ(f.window().focus_order().focused_id(), field.id());
}

TEST(Button, GroupedButtonsShareInnerBorders) {
    KitFixture f;
    f.render([](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .flex_row()
            .child(Button("a", "One").position(GroupPosition::First))
            .child(Button("b", "Two").position(GroupPosition::Middle))
            .child(Button("c", "Three").position(GroupPosition::Last));
    });
    auto *one = find(f.window(), "One"), *two = find(f.window(), "Two");
    ASSERT_TRUE(one && two);
    // The first button ends where the second begins, with no gap between them.
    EXPECT_FLOAT_EQ(one->bounds.origin.x + one->bounds.size.width, two->bounds.origin.x);
}

TEST(IconButton, IsAnnouncedByItsTooltipOrItsIconName) {
    KitFixture f;
    int clicks = 0;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .flex_row()
            .child(IconButton("close", IconName::X).on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) {
                ++clicks;
            }))
            .child(IconButton("add", IconName::Plus).tooltip("New session").size(Size::Large));
    });
    // Without a tooltip the label falls back to the icon's name, here a lower-case x.
    auto* x = find(f.window(), "x");
    auto* add = find(f.window(), "New session");
    ASSERT_TRUE(x && add);
    // A side of 28 is Medium at step 1, and 32 is Large at step 1, so these figures also pin the
    // default size and the theme's starting step.
    EXPECT_FLOAT_EQ(x->bounds.size.width, 28);
    EXPECT_FLOAT_EQ(add->bounds.size.height, 32);
    // Half of 28 is 14, the middle of the button.
    f.click({x->bounds.origin.x + 14, x->bounds.origin.y + 14});
    EXPECT_EQ(clicks, 1);
}

// An icon button takes the keyboard focus through the handle its owner gives
// it, with its ring, and Space or Enter presses it; one given none, or a
// disabled one, is passed over.
TEST(IconButton, TabReachesOneItsOwnerGivesAHandleAndSpaceOrEnterPressesIt) {
    KitFixture f;
    primitives::focus::bind_keys(f.app());
    ui::FocusHandle root, field, remove, off;
    field.tab_stop(true);
    remove.tab_stop(true);
    // Off's handle is a tab stop like Remove's, so only its disabled state can keep it out of the
    // round.
    off.tab_stop(true);
    std::vector<std::string> clicks;
    auto click = [&](std::string name) {
        return [&clicks, name](const ui::ClickEvent&, ui::Window&, ui::App&) { clicks.push_back(name); };
    };
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return primitives::focus::FocusScope(root).child(
            ui::div()
                .flex_row()
                .child(ui::div().track_focus(field).size(ui::px(40)))
                .child(IconButton("close", IconName::X).tooltip("Close").on_click(click("close")))
                .child(
                    IconButton("remove", IconName::X).tooltip("Remove").focus_handle(remove).on_click(click("remove")))
                .child(
                    IconButton("off", IconName::X).tooltip("Off").focus_handle(off).disabled().on_click(click("off"))));
    });
    field.focus(f.window());
    f.draw();
    auto ringed = [&] { return ringed_button(f, {"Close", "Remove", "Off"}); };
    // Close has no handle and Off is disabled, so the round is just field, Remove and field again.
    // Unlike a text button, an icon button does not become a stop by itself.
    f.key("tab");
    EXPECT_EQ(ringed(), "Remove");
    f.key("space");
    f.key("enter");
    EXPECT_EQ(clicks, (std::vector<std::string>{"remove", "remove"}));
    f.key("tab");
    EXPECT_EQ(f.window().focus_order().focused_id(), field.id());
    f.key("shift-tab");
    EXPECT_EQ(ringed(), "Remove");
    f.key("shift-tab");
    EXPECT_EQ(f.window().focus_order().focused_id(), field.id());
}

TEST(IconButton, ShowsItsTooltipAfterTheHoverDelay) {
    KitFixture f;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().p(ui::px(20)).child(IconButton("add", IconName::Plus).tooltip("New session"));
    });
    // The tooltip is detected by the scene growing, so the count is taken before the pointer
    // moves.
    size_t before = f.window().scene().size();
    // The padding puts the button's corner at 20, 20 and its side is 28, so this point lies on it.
    f.move({30, 30});
    // The test clock is moved 200 ms past the delay, so the tooltip is due without any real
    // waiting.
    f.test_app().advance_clock(ui::Tooltips::delay + std::chrono::milliseconds(200));
    f.draw();
    EXPECT_GT(f.window().scene().size(), before);
}

}  // namespace
}  // namespace nuvo_component::buttons
