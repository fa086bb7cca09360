// Check boxes, switches, radio marks and cards through their elements: what a
// click or Space reports, what is drawn in each state, and when they animate.

#include <gtest/gtest.h>

#include "components/forms/card.h"
#include "components/forms/check.h"
#include "components/forms/radio.h"
#include "components/forms/switch.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "components/motion/curves.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::forms {
namespace {

using check::Checkbox;
using check::CheckState;
using switches::Switch;
using test_support::LogCapture;
using testing::KitFixture;

// Returns a reference into the fixture's active theme, so the fixture must outlive it.
const theme::palette::Palette& palette(KitFixture& f) { return theme::ActiveTheme::theme(f.app()).palette; }

// The centre of the first accessible element of `role`.
ui::Point centre_of(KitFixture& f, std::string_view role) {
    const ui::Accessible* a = testing::accessible(f.window(), role);
    EXPECT_TRUE(a);
    // EXPECT_TRUE does not end the test, so a missing element gives the origin here instead of a
    // null dereference.
    return a ? a->bounds.center() : ui::Point{};
}

// A label keeps to one line; where the row is too narrow it ends in "…"
// rather than being cut mid-letter or broken into a column of letters.
TEST(Checkbox, ALabelTooLongForItsRowEndsInAnEllipsis) {
    struct Case {
        float width;
        size_t ellipses;
    };
    // At 400 px the label fits and no ellipsis is drawn; at 90 px there must be exactly one.
    const Case cases[] = {{400, 0}, {90, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        KitFixture f;
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div()
                .w(ui::px(c.width))
                .overflow_hidden()
                .child(Checkbox("amend", CheckState::Unchecked).label("Amend last commit"));
        });
        const ui::Accessible* box = testing::accessible(f.window(), "checkbox");
        ASSERT_TRUE(box);
        // The parent clips its content, which would hide an overflow on screen, so the check box's
        // own bounds are measured: it has to shrink to the row.
        EXPECT_LE(box->bounds.size.width, c.width);
        EXPECT_EQ(testing::ellipses(f.window()), c.ellipses);
        EXPECT_LT(box->bounds.size.height, 24) << "one line";
    }
}

TEST(Checkbox, AClickReportsTheOppositeOfChecked) {
    struct Case {
        CheckState state;
        bool reported;
        const char* line;
    };
    // Mixed counts as not checked, so a click on it reports true, as for Unchecked. Only Checked
    // reports false.
    const Case cases[] = {
        {CheckState::Unchecked, true, "checkbox amend: on"},
        {CheckState::Checked, false, "checkbox amend: off"},
        {CheckState::Mixed, true, "checkbox amend: on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // A new fixture for each case keeps one case's control state and log lines out of the
        // next.
        KitFixture f;
        LogCapture log{"nuvo_component=info"};
        std::vector<bool> got;
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().child(
                Checkbox("amend", c.state).label("Amend last commit").on_change([&](bool v, ui::Window&, ui::App&) {
                    got.push_back(v);
                }));
        });
        const ui::Accessible* a = testing::accessible(f.window(), "checkbox", "Amend last commit");
        ASSERT_TRUE(a);
        // The state comes from the table and does not follow the click: the control reports a
        // wanted value and its owner decides.
        EXPECT_EQ(a->toggled, check::toggled(c.state));
        f.click(a->bounds.center());
        EXPECT_EQ(got, std::vector<bool>{c.reported});
        EXPECT_EQ(log.count(c.line), 1u);
    }
}

TEST(Checkbox, SpaceOnTheFocusedControlClicksItAndAPressKeepsFocusAway) {
    KitFixture f;
    int clicks = 0;
    // A second focusable element, placed before the check box. It holds the focus during the
    // click, and focus_next() then moves from it to the check box.
    ui::FocusHandle other;
    other.tab_stop(true);
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .child(ui::div().track_focus(other).size(ui::px(20)))
            .child(Checkbox("c", CheckState::Unchecked).on_change([&](bool, ui::Window&, ui::App&) { ++clicks; }));
    });
    other.focus(f.window());
    f.draw();
    f.click(centre_of(f, "checkbox"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.window().focus_order().focused_id(), other.id());  // the press did not take the focus

    f.window().focus_order().focus_next();
    f.draw();
    f.key("space");
    // One click from the mouse and one from Space, both through the same change handler.
    EXPECT_EQ(clicks, 2);
}

TEST(Checkbox, ADisabledControlIsInertUnreachableAndUnavailable) {
    KitFixture f;
    LogCapture log{"nuvo_component=info"};
    int clicks = 0;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .child(
                Checkbox("c", CheckState::Checked).label("Wrap").disabled().on_change([&](bool, ui::Window&, ui::App&) {
                    ++clicks;
                }))
            .child(
                Switch("s", true).label("Blur").disabled().on_change([&](bool, ui::Window&, ui::App&) { ++clicks; }));
    });
    for (const char* role : {"checkbox", "switch"}) {
        SCOPED_TRACE(role);
        const ui::Accessible* a = testing::accessible(f.window(), role);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->description, "Unavailable");
        f.click(a->bounds.center());
    }
    // Both controls are disabled, so there is no tab stop to move to and nothing becomes focused.
    f.window().focus_order().focus_next();
    EXPECT_FALSE(f.window().focus_order().focused_id().has_value());
    EXPECT_EQ(clicks, 0);
    // A disabled control must not write its on or off line either, since that line would claim a
    // change that was never reported.
    EXPECT_TRUE(log.messages().empty());
}

TEST(CheckMark, LooksByStateAndFocus) {
    KitFixture f;
    const auto& p = palette(f);
    struct Case {
        const char* name;
        CheckState state;
        bool focused;
        ui::Hsla border, fill;
        const char* glyph;  // asset path, or null
    };
    // Focus changes the border alone: the fill and glyph still follow the state, so a focused
    // mixed mark has an accent border around the inverse fill.
    const Case cases[] = {
        {"unchecked", CheckState::Unchecked, false, p.border_strong, p.surface, nullptr},
        {"checked", CheckState::Checked, false, p.inverse, p.inverse, "icons/check.svg"},
        {"mixed", CheckState::Mixed, false, p.inverse, p.inverse, "icons/minus.svg"},
        {"focused unchecked", CheckState::Unchecked, true, p.accent, p.surface, nullptr},
        {"focused mixed", CheckState::Mixed, true, p.accent, p.inverse, "icons/minus.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.render([&](ui::Window&, ui::App& app) -> ui::AnyElement {
            // Draws the mark itself instead of a Checkbox, so focus can be passed as a flag
            // without moving the window's focus.
            return ui::div().child(check::check_mark(c.state, c.focused, false, 0, app));
        });
        // The mark is 16 px square at the window's origin, which puts its centre at 8, 8. The size
        // is given too, so that another quad under that point is not taken for it.
        auto box = testing::quad_at(f.window(), {8, 8}, ui::Size{16, 16});
        ASSERT_TRUE(box);
        EXPECT_TRUE(testing::same_colour(box->border_color, c.border));
        EXPECT_TRUE(testing::same_colour(box->background, c.fill));
        auto icons = testing::icons_at(f.window(), {8, 8});
        if (c.glyph) {
            ASSERT_EQ(icons.size(), 1u);
            EXPECT_EQ(icons[0].path, c.glyph);
            EXPECT_TRUE(testing::same_colour(icons[0].color, p.on_accent));
        } else {
            EXPECT_TRUE(icons.empty());
        }
    }
}

TEST(CheckMark, AnimatesOnlyAfterAChangeAndEachChangeStartsAgain) {
    KitFixture f;
    const auto& p = palette(f);
    CheckState state = CheckState::Checked;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div().child(Checkbox("c", state)); });
    // Shown checked from the start: the resting look, no frames asked for.
    EXPECT_FALSE(f.window().needs_draw());
    // Looks the quad up again on each call, so it gives the fill of the latest frame.
    auto fill = [&] { return testing::quad_at(f.window(), {8, 8}, ui::Size{16, 16})->background; };
    EXPECT_TRUE(testing::same_colour(fill(), p.inverse));

    state = CheckState::Mixed;  // Checked to Mixed sweeps from the empty fill again
    f.window().refresh();
    f.draw();
    EXPECT_TRUE(testing::same_colour(fill(), p.surface));
    EXPECT_TRUE(f.window().needs_draw());
    // Part of the way through: the fill has left its starting colour and not yet reached the final
    // one.
    f.test_app().advance_clock(std::chrono::milliseconds(60));
    f.draw();
    EXPECT_FALSE(testing::same_colour(fill(), p.surface));
    EXPECT_FALSE(testing::same_colour(fill(), p.inverse));

    state = CheckState::Unchecked;  // a second change mid-way starts a new animation
    f.window().refresh();
    f.draw();
    // The new animation begins from the full fill, not from the half-way colour that was showing
    // when the state changed.
    EXPECT_TRUE(testing::same_colour(fill(), p.inverse));
    // Long enough for the sweep to finish, after which the mark asks for no more frames.
    f.test_app().advance_clock(std::chrono::milliseconds(120));
    f.draw();
    EXPECT_TRUE(testing::same_colour(fill(), p.surface));
    EXPECT_FALSE(f.window().needs_draw());
}

TEST(CheckMark, ReducedMotionEndsEveryAnimationInAMillisecond) {
    KitFixture f;
    // Set before the first render, so the change made below is already subject to it.
    f.app().update_global<theme::Theme>([](theme::Theme& t, ui::App&) { t.reduce_motion = true; });
    bool on = false;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().child(Checkbox("c", on ? CheckState::Checked : CheckState::Unchecked)).child(Switch("s", on));
    });
    on = true;
    f.window().refresh();
    f.draw();
    // One millisecond must finish both the check box and the switch: needs_draw() covers the whole
    // window, while the fill below belongs to the check box.
    f.test_app().advance_clock(std::chrono::milliseconds(1));
    f.draw();
    EXPECT_FALSE(f.window().needs_draw());
    EXPECT_TRUE(
        testing::same_colour(testing::quad_at(f.window(), {8, 8}, ui::Size{16, 16})->background, palette(f).inverse));
}

TEST(Switch, ReportsTheOtherValueAndShowsFocusWithoutMovingAnything) {
    KitFixture f;
    LogCapture log{"nuvo_component=info"};
    std::vector<bool> got;
    // Stays false throughout, so the click reports true without the switch moving, and the bounds
    // compared later belong to the same off state.
    bool on = false;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().child(
            Switch("copy_on_select", on).on_change([&](bool v, ui::Window&, ui::App&) { got.push_back(v); }));
    });
    const ui::Accessible* a = testing::accessible(f.window(), "switch");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->label.empty());  // no labels: no accessible label either
    EXPECT_EQ(a->toggled, ui::Toggled::False);
    // A copy, because the next draw replaces the element it was read from.
    const ui::Bounds before = a->bounds;
    f.click(a->bounds.center());
    EXPECT_EQ(got, std::vector<bool>{true});
    EXPECT_EQ(log.count("switch copy_on_select: on"), 1u);

    // Focused: an accent ring of the same width as the transparent one it replaces.
    f.window().focus_order().focus_next();
    f.draw();
    auto track = testing::quad_at(f.window(), {16, 9}, ui::Size{32, 18});
    ASSERT_TRUE(track);
    EXPECT_TRUE(testing::same_colour(track->border_color, palette(f).accent));
    // Equal bounds show that the focus ring takes no extra room, so tabbing through a form does
    // not shift its rows.
    EXPECT_EQ(testing::accessible(f.window(), "switch")->bounds, before);
}

TEST(Switch, TheThumbSpringsPastItsEndAndSettlesOnIt) {
    float most = 0;
    // Samples the travel at 101 points to find its peak, since the overshoot happens somewhere
    // before the end.
    for (int i = 0; i <= 100; ++i) most = std::max(most, switches::thumb_travel(true, true, i / 100.0f));
    EXPECT_GT(most * 16, 14);
    // Times 16 the travel is in pixels, so the thumb rests at a travel of 0.875. That value and 16
    // are exact in binary, which allows an exact comparison.
    EXPECT_EQ(switches::thumb_travel(true, true, 1) * 16, 14);
    EXPECT_EQ(switches::thumb_travel(false, true, 1), 0);
    EXPECT_EQ(switches::thumb_travel(true, true, 0), 0);
    // Progress beyond the end is held at 1, so a late frame cannot push the thumb off its resting
    // place.
    EXPECT_EQ(motion::curves::spring(1.5f), 1);
}

TEST(Switch, OnAndOffLooks) {
    KitFixture f;
    const auto& p = palette(f);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        // A control of its own per case: a change would animate.
        f.render(
            [&](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div().child(Switch(on ? "on" : "off", on)); });
        auto track = testing::quad_at(f.window(), {16, 9}, ui::Size{32, 18});
        ASSERT_TRUE(track);
        EXPECT_TRUE(testing::same_colour(track->background, on ? p.inverse : p.border_strong));
        // The 12 px thumb: 3 px in from the left when off, 14 px further when on.
        const float x = on ? 3 + 14 + 6 : 3 + 6;
        auto thumb = testing::quad_at(f.window(), {x, 9}, ui::Size{12, 12});
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->bounds.left(), on ? 17 : 3);
        EXPECT_TRUE(testing::same_colour(thumb->background, on ? p.on_accent : p.text_muted));
    }
}

TEST(RadioCard, ChoosingReportsOnceAndTheChosenCardIgnoresClicks) {
    KitFixture f({400, 300});
    LogCapture log{"nuvo_component=info"};
    std::string chosen = "dusk";
    int reports = 0;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        ui::Div col;
        col.w_full().flex_col().gap(ui::px(4));
        for (const char* name : {"dusk", "dawn"}) {
            // The name is captured by value because the loop variable is gone when the handler
            // runs; the counter and the chosen name belong to the test and are captured by
            // reference.
            col.child(card::RadioCard(name, name, chosen == name).on_select([&, name](ui::Window&, ui::App&) {
                ++reports;
                chosen = name;
            }));
        }
        return col;
    });
    // The cards' surfaces, top to bottom.
    std::vector<ui::Bounds> cards;
    // Picks out the card surfaces by their full 400 px width and 1 px top border. The bounds are
    // copied, so they remain usable after a click redraws the window.
    for (const auto& e : f.window().scene().entries()) {
        const auto* q = std::get_if<ui::Quad>(&e.primitive);
        if (q && q->bounds.size.width == 400 && q->border_widths.top == 1) cards.push_back(q->bounds);
    }
    ASSERT_EQ(cards.size(), 2u);
    f.click(cards[0].center());  // "dusk", already chosen
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(log.messages().empty());
    f.click(cards[1].center());  // "dawn"
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(log.count("radio card dawn: chosen"), 1u);
}

TEST(RadioCard, BordersByFocusSelectionAndPointer) {
    KitFixture f({400, 300});
    const auto& p = palette(f);
    bool selected = false;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().w(ui::px(300)).child(card::RadioCard("c", "Dusk", selected));
    });
    auto border = [&] {
        // A point near the top of the 300 px wide card. If no quad is there, a default colour is
        // returned instead of reading the front of an empty list.
        auto qs = testing::quads_at(f.window(), {150, 5});
        return qs.empty() ? ui::Rgba{} : qs.front().border_color;
    };
    EXPECT_TRUE(testing::same_colour(border(), p.border));
    f.move({150, 20});
    EXPECT_TRUE(testing::same_colour(border(), p.border_strong));
    // The pointer has not moved off the card, so this frame is both hovered and selected. The
    // checks give the order: focus wins over selection, and selection over the pointer.
    selected = true;
    f.window().refresh();
    f.draw();
    EXPECT_TRUE(testing::same_colour(border(), p.inverse));  // the selected border stays under the pointer
    f.window().focus_order().focus_next();
    f.draw();
    EXPECT_TRUE(testing::same_colour(border(), p.accent));
}

TEST(RadioCard, ADisabledCardIsSkippedByTabAndIgnoresClicks) {
    KitFixture f;
    int reports = 0;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div()
            .w(ui::px(300))
            .child(card::RadioCard("c", "Dusk", false).disabled().on_select([&](ui::Window&, ui::App&) { ++reports; }));
    });
    // The same point that counts as over the card in the border test, so the click lands on the
    // card and it is the disabled state that ignores it.
    f.click({150, 20});
    f.window().focus_order().focus_next();
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(f.window().focus_order().focused_id().has_value());
}

TEST(RadioMark, TheDotGrowsOnlyWhenSelectedAfterBeingShown) {
    KitFixture f;
    const auto& p = palette(f);
    bool selected = true;
    // Passed to the mark by its caller, here the test, which raises it with each change of
    // selection. It is 0 for a mark that has not changed since it was first shown.
    uint64_t changes = 0;
    f.render([&](ui::Window&, ui::App& app) -> ui::AnyElement {
        return ui::div().child(radio::radio_mark(selected, false, false, changes, app));
    });
    // Matches the dot only at its full 6 px size, so a dot that is still growing is not found.
    auto dot = [&] { return testing::quad_at(f.window(), {8, 8}, ui::Size{6, 6}); };
    ASSERT_TRUE(dot());  // shown selected at once, full size
    EXPECT_TRUE(testing::same_colour(dot()->background, p.inverse));
    selected = false;
    changes = 1;
    f.window().refresh();
    f.draw();
    EXPECT_FALSE(dot());  // deselecting removes the dot without an animation
    EXPECT_FALSE(f.window().needs_draw());
    selected = true;
    changes = 2;
    f.window().refresh();
    f.draw();
    EXPECT_FALSE(dot());  // it starts from nothing
    EXPECT_TRUE(f.window().needs_draw());
    // Enough time for the dot to finish growing, so the lookup by full size succeeds again.
    f.test_app().advance_clock(std::chrono::milliseconds(200));
    f.draw();
    EXPECT_TRUE(dot());
}

}  // namespace
}  // namespace nuvo_component::forms
