// The number field: parsing, canonical text, the snapped range, and the
// behaviour of typing, committing, stepping and scrubbing in a real window.

#include <gtest/gtest.h>

#include "components/forms/number.h"
#include "components/forms/text/actions.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::forms::number {
namespace {

using test_support::LogCapture;
using testing::KitFixture;

const char* kMinus = "\xE2\x88\x92";

TEST(NumberParse, Table) {
    struct Case {
        std::string text;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"1,234.50", 1234.5},
        {std::string(kMinus) + "2", -2},
        {" 12 ", 12},
        {"-0.5", -0.5},
        {"1e3", 1000},
        {"", std::nullopt},
        {std::string(kMinus), std::nullopt},
        {".", std::nullopt},
        {"1,2,3x", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.want);
    }
}

TEST(NumberCanonical, GroupsAndSigns) {
    EXPECT_EQ(canonical(1234.5, 1), "1,234.5");
    EXPECT_EQ(canonical(-3, 0), std::string(kMinus) + "3");
    EXPECT_EQ(canonical(-0.001, 2), "0.00");
    EXPECT_EQ(canonical(100000, 0), "100,000");
}

TEST(NumberRange, SnapsToTheDecimalsWithoutFloatingError) {
    EXPECT_EQ(snapped_range(0.3, 0.3, 1), (std::pair<double, double>{0.3, 0.3}));
    EXPECT_EQ(snapped_range(0.25, 0.75, 1), (std::pair<double, double>{0.3, 0.7}));
    auto wide = snapped_range(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(), 2);
    EXPECT_EQ(wide.first, std::numeric_limits<double>::lowest());
    EXPECT_EQ(wide.second, std::numeric_limits<double>::max());
}

TEST(NumberDeathTest, ConfigurationErrorsStopTheProgram) {
    EXPECT_DEATH(snapped_range(0.2, 0.8, 0), "no 0-place number lies in 0.2..=0.8");
    EXPECT_DEATH(NumberInput("n", 1).step(0), "number step 0 must be positive");
    EXPECT_DEATH(NumberInput("n", 1).range(2, 1), "number range 2..1 is empty");
}

// An owner that keeps the last committed value as its own.
struct NumberField : ::testing::Test, KitFixture {
    double value = 0;
    double min = 0, max = 100000, step = 1000;
    unsigned decimals = 0;
    std::optional<std::string> placeholder;
    std::vector<std::string> log;  // "change 5", "commit 5"
    bool echo = true;

    NumberField() : KitFixture({400, 100}) { text::actions::bind_keys(app()); }
    void show() {
        render([this](ui::Window&, ui::App&) -> ui::AnyElement {
            NumberInput n("scrollback", value);
            n.range(min, max).step(step).decimals(decimals);
            if (placeholder) n.placeholder(*placeholder);
            n.on_change([this](double v, ui::Window&, ui::App&) {
                 log.push_back(fmt::format("change {}", v));
             }).on_commit([this](double v, ui::Window&, ui::App&) {
                log.push_back(fmt::format("commit {}", v));
                if (echo) value = v;
            });
            return ui::div().w(ui::px(300)).child(std::move(n));
        });
    }
    void redraw() {
        window().refresh();
        draw();
    }
    const ui::Accessible& field() { return *testing::accessible(window(), "text input"); }
    // The control's keyed state, found under its id as the frame made it.
    std::string text() { return numeric("scrollback", window(), app()).read(app()).input.read(app()).text(); }
    void focus() {
        click(field().bounds.center());
        redraw();
    }
    // Types one character at a time, as keys would.
    void type(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            size_t n = 1;
            while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xc0) == 0x80) ++n;
            platform_window().simulate_text_input(s.substr(i, n));
            test_app().run_until_parked();
            redraw();
            i += n;
        }
    }
    void clear_text() {
        key("ctrl-a");
        key("backspace");
        redraw();
    }
    // The stepper buttons sit in the 28 px box's right end, up above down.
    ui::Point stepper(bool up) { return {field().bounds.right() + 8 + 10, up ? 5.0f : 23.0f}; }
};

TEST_F(NumberField, StepsToTheTopThenTheUpButtonIsOff) {
    value = 99500;
    show();
    const std::string start = text();
    EXPECT_EQ(start, "99,500");
    click(stepper(true));
    redraw();
    EXPECT_EQ(log, (std::vector<std::string>{"change 100000", "commit 100000"}));
    EXPECT_EQ(text(), "100,000");
    click(stepper(true));
    EXPECT_EQ(log.size(), 2u);  // disabled at the top
}

TEST_F(NumberField, TypingReportsLiveAndEnterCommits) {
    show();
    focus();
    clear_text();
    log.clear();
    type("12,5");
    EXPECT_EQ(log, (std::vector<std::string>{"change 1", "change 12", "change 125"}));
    EXPECT_EQ(text(), "12,5");  // left exactly as typed
    log.clear();
    key("enter");
    redraw();
    EXPECT_EQ(log, (std::vector<std::string>{"change 125", "commit 125"}));
    EXPECT_EQ(text(), "125");
}

TEST_F(NumberField, OverPreciseTextWaitsAndRoundsHalfAwayOnLeaving) {
    min = 0, max = 10, step = 0.1, decimals = 1;
    show();
    focus();
    clear_text();
    log.clear();
    type("1.25abc");  // letters never reach the field
    EXPECT_EQ(log, (std::vector<std::string>{"change 1", "change 1.2"}));
    EXPECT_EQ(text(), "1.25");
    window().focus_order().blur();
    draw();
    test_app().run_until_parked();
    redraw();
    EXPECT_EQ(text(), "1.3");
    EXPECT_EQ(log.back(), "commit 1.3");
}

TEST_F(NumberField, AMinusSignTypesAndShowsAsTheTypographicMinus) {
    min = -10, max = 10, step = 1;
    show();
    focus();
    clear_text();
    type(kMinus);
    type("5");
    key("enter");
    redraw();
    EXPECT_EQ(value, -5);
    EXPECT_EQ(text(), std::string(kMinus) + "5");
}

TEST_F(NumberField, APlaceholderFieldMayStayBlank) {
    placeholder = "Default";
    value = 3000;
    show();
    EXPECT_EQ(text(), "");
    focus();
    key("enter");
    redraw();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(text(), "");
}

TEST_F(NumberField, KeysStepFromTheFieldsNumber) {
    show();
    focus();
    key("up");
    key("up");
    key("down");
    redraw();
    EXPECT_EQ(value, 1000);
    EXPECT_EQ(text(), "1,000");
}

TEST_F(NumberField, TheOwnersValueWaitsWhileTheFieldIsFocused) {
    echo = false;  // the owner keeps its own value whatever the field commits
    value = 2000;
    show();
    focus();
    value = 5000;  // changed by the owner while the user is in the field
    redraw();
    EXPECT_EQ(text(), "2,000");
    window().focus_order().blur();
    draw();
    test_app().run_until_parked();
    redraw();
    EXPECT_EQ(text(), "5,000");
}

TEST_F(NumberField, DraggingTheGripScrubsOneStepPerSixPixels) {
    min = 0, max = 100, step = 1, decimals = 0;
    value = 50;
    show();
    const ui::Point grip{field().bounds.left() - 8 - 6, 14};  // the 12 px grip, 8 px before the field
    struct Case {
        float dx;
        double want;
    };
    for (Case c : {Case{13, 52}, Case{5, 50}, Case{-13, 48}}) {
        SCOPED_TRACE(c.dx);
        // A press in the box focuses the field; leave it, so the owner's 50 shows again.
        window().focus_order().blur();
        draw();
        test_app().run_until_parked();
        value = 50;
        redraw();
        ASSERT_EQ(text(), "50");
        log.clear();
        down(grip);
        move({grip.x + 4, grip.y}, ui::MouseButton::Left);  // past the drag threshold: the drag starts
        move({grip.x + 5, grip.y}, ui::MouseButton::Left);  // its first move: where the scrub counts from
        move({grip.x + 5 + c.dx, grip.y}, ui::MouseButton::Left);
        up({grip.x + 5 + c.dx, grip.y});
        EXPECT_EQ(log.back(), fmt::format("commit {}", c.want));
    }
}

}  // namespace
}  // namespace nuvo_component::forms::number
