/*
 * Checks a per-element change counter, the number of segments in a spinner's arc, and whether a
 * spinner asks for another frame. The counter and the spinner run inside a root that the fixture
 * renders, while the arc is called directly on the fixture's window. Tests that need a window
 * build their own fixture, so a theme setting made in one does not reach the next.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "components/kit/kit_fixture.h"
#include "components/motion/changes.h"
#include "components/motion/spinner.h"
#include "ui/element/div.h"

namespace nuvo_component::motion {
namespace {

TEST(Changes, CountsEveryChangeBetweenFrames) {
    testing::KitFixture f;
    struct Case {
        const char* name;
        std::vector<bool> frames;
        std::vector<uint64_t> counts;
    };
    // The first frame counts 0 whatever its value, and a later one adds one only when its value
    // differs from the frame before: true, false, false, true gives 0, 1, 1, 2.
    const Case cases[] = {
        {"steady", {true, true, true}, {0, 0, 0}},
        {"off on off", {false, true, false}, {0, 1, 2}},
        {"on off off on", {true, false, false, true}, {0, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> seen;
        for (bool v : c.frames) {
            f.render([&](ui::Window& w, ui::App& app) -> ui::AnyElement {
                // The case's name is the element id, which keeps the counts of cases sharing this
                // window apart.
                seen.push_back(changes(ui::ElementId(c.name), v, w, app));
                return ui::div();
            });
        }
        EXPECT_EQ(seen, c.counts);
    }
}

TEST(SpinnerArc, UsesThirtyTwoSegmentsForAFullCircleAndNeverFewerThanTwo) {
    testing::KitFixture f;
    constexpr float pi = std::numbers::pi_v<float>;
    struct Case {
        float sweep;
        size_t segments;
    };
    // The count is the sweep's share of 32, rounded up and at least 2: a fifth of a circle is 6.4,
    // so 7, while 0.01 gives about 0.05 and is raised to 2.
    for (Case c : {Case{2 * pi, 32}, Case{pi, 16}, Case{0.2f * 2 * pi, 7}, Case{0.01f, 2}, Case{0, 2}}) {
        SCOPED_TRACE(c.sweep);
        EXPECT_EQ(spinner::arc(ui::Hsla::black(), f.window(), 50, 50, 7.5f, 0, c.sweep, 2.5f), c.segments);
    }
}

TEST(Spinner, PeriodsByKind) {
    EXPECT_EQ(spinner::period_ms(spinner::Kind::Ring), 900u);
    EXPECT_EQ(spinner::period_ms(spinner::Kind::Pulse), 1400u);
    EXPECT_EQ(spinner::period_ms(spinner::Kind::Bounce), 1200u);
}

TEST(Spinner, StandsStillUnderReducedMotion) {
    testing::KitFixture f;
    f.app().update_global<theme::Theme>([](theme::Theme& t, ui::App&) { t.reduce_motion = true; });
    f.render([](ui::Window&, ui::App&) -> ui::AnyElement { return spinner::Spinner("busy").size(3); });
    EXPECT_FALSE(f.window().needs_draw());
}

TEST(Spinner, KeepsAskingForFramesWhileItTurns) {
    testing::KitFixture f;
    f.render([](ui::Window&, ui::App&) -> ui::AnyElement { return spinner::Spinner("busy").size(3); });
    EXPECT_TRUE(f.window().needs_draw());
}

}  // namespace
}  // namespace nuvo_component::motion
