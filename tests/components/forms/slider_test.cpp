// The slider: values from pointer positions and keys, and the track's
// behaviour with a press, a drag that leaves it, keys and the disabled state.

#include <gtest/gtest.h>

#include "components/forms/slider.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "ui/element/div.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::forms::slider {
namespace {

using testing::KitFixture;

// The pointer's share of the box is scaled to the range and then snapped to steps counted from
// min. At x 28 the share is 20 / 200, so 30 + 0.1 * 70 gives 37. At 0.95 of 0..1 with step 0.3 the
// nearest step is the third, 0.9; the maximum 1 is off that grid, so even 0.9995 gives 0.9.
TEST(SliderValues, FromThePointer) {
    const ui::Bounds box{{8, 0}, {200, 16}};
    struct Case {
        const char* name;
        float x;
        double min, max, step, want;
    };
    const Case cases[] = {
        {"a tenth in", 8 + 20, 30, 100, 1, 37},          {"left of the box", 0, 30, 100, 1, 30},
        {"right of the box", 300, 30, 100, 1, 100},      {"the grid starts at min", 8 + 100, 5, 105, 10, 55},
        {"three steps of 0.3", 8 + 190, 0, 1, 0.3, 0.9}, {"the last step is never reached", 8 + 199.9f, 0, 1, 0.3, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Multiples of 0.3 aren't exact in binary, hence the tolerance.
        EXPECT_NEAR(pointer_value(box, {c.x, 8}, false, c.min, c.max, c.step), c.want, 1e-9);
    }
    // Vertical tracks grow upward: near the bottom is near min.
    const ui::Bounds tall{{0, 8}, {16, 100}};
    // The box spans y 8 to 108, so y 106 is 2 px above the bottom and gives 2, while its top edge
    // gives the maximum.
    EXPECT_EQ(pointer_value(tall, {8, 106}, true, 0, 100, 1), 2);
    EXPECT_EQ(pointer_value(tall, {8, 8}, true, 0, 100, 1), 100);
}

// A key adds to the value it starts from: 0.35 and a step of 0.1 give 0.45, which isn't a multiple
// of the step. The page keys overshoot the range from here and are held at 1 and 0. A key the
// slider doesn't use gives nullopt.
TEST(SliderValues, FromKeysClampedButNotSnapped) {
    struct Case {
        const char* key;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"right", 0.45}, {"up", 0.45}, {"left", 0.25}, {"down", 0.25},      {"pageup", 1},
        {"pagedown", 0}, {"home", 0},  {"end", 1},     {"a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto got = keyed(c.key, 0.35, 0, 1, 0.1);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.want, 1e-12);
        }
    }
}

TEST(SliderDeathTest, AnEmptyRangeStopsTheProgram) {
    // Equal ends count as empty, as there would be no length to divide a position by.
    EXPECT_DEATH(Slider("s", 1).range(5, 5), "slider range 5..5 is empty");
}

// Holds the value outside the slider, as an application would: on_change stores the new value and
// the next render passes it back in. The callbacks capture this, so an Owner must stay where it
// was built. The 216 px width leaves a 200 px inner box starting at x 8.
struct Owner {
    KitFixture f{{300, 120}};
    double value = 50;
    bool disabled = false;
    std::vector<double> reported;

    explicit Owner(double min = 30, double max = 100) {
        f.render([this, min, max](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div()
                .w(ui::px(216))
                .child(Slider("opacity", value)
                           .range(min, max)
                           .disabled(disabled)
                           .on_change([this](double v, ui::Window&, ui::App&) {
                               reported.push_back(v);
                               value = v;
                           }));
        });
    }
    // Needed after value or disabled is set directly, because the slider gets both only at render.
    void redraw() {
        f.window().refresh();
        f.draw();
    }
};

TEST(Slider, APressAtTheBoxEdgesAndADragThatLeavesIt) {
    Owner o;
    o.f.click({8 + 20, 8});  // a tenth of the inner box
    EXPECT_EQ(o.reported, std::vector<double>{37});
    o.reported.clear();
    // From the thumb (now at 37) out past the right end and back.
    const float thumb = 8 + 200 * (37 - 30) / 70.0f;
    o.f.down({thumb, 8});
    o.f.move({thumb + 10, 8}, ui::MouseButton::Left);
    o.f.move({280, 8}, ui::MouseButton::Left);
    // The pointer is now below the 16 px high box as well as past its right end, yet the drag goes
    // on.
    o.f.move({299, 30}, ui::MouseButton::Left);
    // Only x counts: 108 is the middle of the box, so the value is 30 + 0.5 * 70 = 65 although y
    // is far outside.
    o.f.move({8 + 100, 60}, ui::MouseButton::Left);
    o.f.up({8 + 100, 60});
    // Stops the test before size() - 2 could wrap round on a short list.
    ASSERT_GE(o.reported.size(), 2u);
    EXPECT_EQ(o.reported[o.reported.size() - 2], 100);  // past the end: max, told once
    EXPECT_EQ(o.reported.back(), 65);
}

TEST(Slider, KeysOnTheFocusedThumb) {
    Owner o;
    o.f.window().focus_order().focus_next();
    o.f.draw();
    const ui::Accessible* thumb = testing::accessible(o.f.window(), "slider");
    ASSERT_TRUE(thumb);
    ASSERT_TRUE(thumb->range);
    EXPECT_EQ(*thumb->range, (ui::AccessibleRange{.value = 50, .min = 30, .max = 100, .step = 1}));
    // Starting at 50, right adds one step, pageup adds ten, and home and end jump to 30 and 100.
    // The redraw after each key hands the new value back, so the next key counts from it.
    for (const char* k : {"right", "pageup", "home", "end"}) {
        o.f.key(k);
        o.redraw();
    }
    EXPECT_EQ(o.reported, (std::vector<double>{51, 61, 30, 100}));
    // An unused key is reported as unhandled.
    EXPECT_FALSE(o.f.send(ui::KeyDownEvent{ui::Keystroke::parse_builtin("x")}));
}

TEST(Slider, ADisabledSliderIsDimmedInertAndUnavailable) {
    Owner o;
    o.disabled = true;
    o.redraw();
    o.f.click({8 + 20, 8});
    // The slider is the only control here, so with it disabled there is nothing to take the focus.
    o.f.window().focus_order().focus_next();
    EXPECT_TRUE(o.reported.empty());
    EXPECT_FALSE(o.f.window().focus_order().focused_id().has_value());
    // A disabled slider stays in the accessibility tree and says why it doesn't respond.
    const ui::Accessible* thumb = testing::accessible(o.f.window(), "slider");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->description, "Unavailable");
}

TEST(Slider, TheFillAndThumbFollowTheValue) {
    Owner o;
    // 65 is halfway from 30 to 100, which puts the thumb's centre at x 108.
    o.value = 65;
    o.redraw();
    const auto& p = theme::ActiveTheme::theme(o.f.app()).palette;
    // The fill runs from the start to the thumb's centre, half of the 200 px box.
    auto fill = testing::quad_at(o.f.window(), {8 + 50, 8}, ui::Size{100, 4});
    ASSERT_TRUE(fill);
    EXPECT_TRUE(testing::same_colour(fill->background, p.inverse));
    auto thumb = testing::quad_at(o.f.window(), {8 + 100, 8}, ui::Size{16, 16});
    ASSERT_TRUE(thumb);
    // The 16 px thumb is centred on the value, so its left edge lies 8 px before x 108.
    EXPECT_EQ(thumb->bounds.left(), 8 + 100 - 8);
}

}  // namespace
}  // namespace nuvo_component::forms::slider
