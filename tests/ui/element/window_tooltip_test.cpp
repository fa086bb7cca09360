// Tooltips through a window: the wait before one shows, what hides it, and
// where it is placed.

#include <gtest/gtest.h>

#include <vector>

#include "ui/element/window_tooltip.h"
#include "window_fixture.h"

namespace ui {
namespace {

using testing::WindowFixture;

const Hsla kTipA = rgb(0x00ff00), kTipB = rgb(0x0000ff);

// Two 20-pixel icons side by side, each with a 40 × 10 tooltip of its own
// colour; the second sits in the window's bottom-right corner.
struct TooltipWindow {
    WindowFixture f;
    TooltipWindow() {
        f.render([](Window&, App&) -> AnyElement {
            auto tip = [](Hsla colour) {
                return [colour](Window&, App&) -> AnyElement { return div().w(px(40)).h(px(10)).bg(colour); };
            };
            return div()
                .size_full()
                .child(div().id("a").absolute().left(px(0)).top(px(0)).size(px(20)).tooltip(tip(kTipA)))
                .child(div().id("b").absolute().left(px(380)).top(px(280)).size(px(20)).tooltip(tip(kTipB)));
        });
    }
    void wait(Clock::duration d) {
        f.test_app().advance_clock(d);
        if (f.window().needs_draw()) f.draw();
    }
    // The tooltips drawn, by colour, with where each is.
    std::vector<std::pair<Rgba, Bounds>> shown() {
        std::vector<std::pair<Rgba, Bounds>> out;
        for (const auto& e : f.window().scene().entries()) {
            if (auto* q = std::get_if<Quad>(&e.primitive)) out.push_back({q->background, q->bounds});
        }
        return out;
    }
    bool showing(Hsla colour) {
        for (auto& [c, b] : shown()) {
            if (c == colour.to_rgba()) return true;
        }
        return false;
    }
};

TEST(Tooltips, ShowAfterTheDelayAndStayHiddenAfterAPressUntilThePointerMovesOn) {
    TooltipWindow t;
    t.f.move({5, 5});
    t.wait(Tooltips::delay - std::chrono::milliseconds(1));
    EXPECT_TRUE(t.shown().empty());
    t.wait(std::chrono::milliseconds(1));
    EXPECT_TRUE(t.showing(kTipA));

    t.f.send(MouseDownEvent{MouseButton::Left, {5, 5}, {}, 1});
    EXPECT_TRUE(t.shown().empty());
    t.f.up({5, 5});
    t.f.move({6, 6});
    t.wait(Tooltips::delay * 2);
    EXPECT_TRUE(t.shown().empty()) << "the same element after a press";

    t.f.move({385, 285});
    t.wait(Tooltips::delay);
    EXPECT_TRUE(t.showing(kTipB));
    t.f.send(MouseExitEvent{});
    EXPECT_TRUE(t.shown().empty()) << "the pointer left the window";
}

TEST(Tooltips, MovingToAnotherElementRestartsTheWait) {
    TooltipWindow t;
    t.f.move({5, 5});
    t.wait(Tooltips::delay / 2);
    t.f.move({385, 285});
    t.wait(Tooltips::delay / 2);
    EXPECT_TRUE(t.shown().empty());
    t.wait(Tooltips::delay / 2);
    EXPECT_FALSE(t.showing(kTipA));
    EXPECT_TRUE(t.showing(kTipB));

    t.f.move({200, 100});  // over no element: the tooltip goes at once
    EXPECT_TRUE(t.shown().empty());
}

// A scrolling column of 30 rows, 20 px each, every row with a tooltip of its
// own colour, and a still pointer over the third row. Whatever the wheel
// brings under the pointer, the tooltip that shows is that row's: the one
// showing goes at the notch, one still waiting waits for the new row.
TEST(Tooltips, AScrollHidesTheTooltipAndTheNextOneIsTheRowNowUnderThePointer) {
    auto colour = [](int row) { return rgb((static_cast<uint32_t>(row * 8 + 8) << 16) | 0x80u); };
    struct Case {
        const char* name;
        Clock::duration before;  // the wait before the wheel turns
        ScrollWheelEvent wheel;
        float moved;  // how far the rows moved up, in px
    };
    const Point pointer{50, 50};  // in row 2
    const float notch = 3 * TextStyle{}.line_height_px(16);
    const Case cases[] = {
        {"a notch while the tooltip shows", Tooltips::delay, {pointer, {0, -1}, false, {}}, notch},
        {"a notch while it waits", Tooltips::delay / 2, {pointer, {0, -1}, false, {}}, notch},
        {"touchpad pixels", Tooltips::delay, {pointer, {0, -100}, true, {}}, 100},
        {"a wheel that moves nothing", Tooltips::delay, {pointer, {0, 1}, false, {}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        ASSERT_EQ(f.window().rem_size(), 16);
        f.render([&](Window&, App&) -> AnyElement {
            Div column;
            column.id("rows").size_full().overflow_y_scroll().flex().flex_col();
            for (int i = 0; i < 30; ++i) {
                const Hsla tip = colour(i);
                column.child(
                    div().id(ElementId("row", i)).h(px(20)).flex_shrink_0().tooltip([tip](Window&, App&) -> AnyElement {
                        return div().w(px(40)).h(px(10)).bg(tip);
                    }));
            }
            return column;
        });
        auto wait = [&](Clock::duration d) {
            f.test_app().advance_clock(d);
            if (f.window().needs_draw()) f.draw();
        };
        // The tooltips painted, by colour.
        auto tips = [&] {
            std::vector<Rgba> out;
            for (const auto& e : f.window().scene().entries()) {
                const auto* q = std::get_if<Quad>(&e.primitive);
                if (q && q->bounds.size == Size{40, 10}) out.push_back(q->background);
            }
            return out;
        };
        f.move(pointer);
        wait(c.before);
        EXPECT_EQ(tips().size(), c.before >= Tooltips::delay ? 1u : 0u);
        f.send(c.wheel);
        EXPECT_TRUE(tips().empty()) << "the wheel hides the tooltip";
        wait(Tooltips::delay - std::chrono::milliseconds(1));
        EXPECT_TRUE(tips().empty()) << "the next one waits as long as any";
        wait(std::chrono::milliseconds(1));
        const int row = static_cast<int>((pointer.y + c.moved) / 20);
        EXPECT_EQ(tips(), std::vector<Rgba>{colour(row).to_rgba()}) << "row " << row;
    }
}

TEST(Tooltips, SitAtThePointerMovedInsideTheWindow) {
    struct Case {
        const char* name;
        Point pointer;
        Hsla colour;
        Point origin;
    };
    const Case cases[] = {
        {"room below and right", {5, 5}, kTipA, {5, 5}},
        {"in the bottom-right corner", {395, 295}, kTipB, {360, 290}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TooltipWindow t;
        t.f.move(c.pointer);
        t.wait(Tooltips::delay);
        auto tips = t.shown();
        ASSERT_EQ(tips.size(), 1u);
        EXPECT_EQ(tips[0].first, c.colour.to_rgba());
        EXPECT_EQ(tips[0].second, (Bounds{c.origin, {40, 10}}));
    }
}

}  // namespace
}  // namespace ui
