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
