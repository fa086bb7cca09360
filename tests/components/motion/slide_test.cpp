/*
 * Drives the mark that slides between the items of a list, with measurements reported by hand in
 * place of a real layout. A frame stores the slide's state and returns its mark; a measurement
 * then writes into that state, so a frame has to come first. The mark shows up in a frame drawn
 * after its item was measured.
 */
#include <gtest/gtest.h>

#include "components/kit/kit_fixture.h"
#include "components/motion/slide.h"
#include "ui/element/div.h"

namespace nuvo_component::motion::slide {
namespace {

class SlideTest : public ::testing::Test {
protected:
    // One frame with `items` and `marked`; returns the mark.
    std::optional<Mark> frame(const std::vector<std::string>& items, const std::string& marked) {
        // The root outlives this call (later frames render it again): it owns its inputs.
        f.window().set_root([this, items, marked](ui::Window& w, ui::App& app) -> ui::AnyElement {
            Result r = slide("seg", items, marked, w, app);
            state = r.state;
            mark_ = r.mark;
            return ui::div();
        });
        f.draw();
        return mark_;
    }
    // Reports item `i` as laid out at `x` with width `w`, which on the horizontal axis becomes
    // Span{x, w}. It needs an earlier frame() to have filled `state`.
    void measure(size_t i, float x, float w) {
        measure_item(state, i, Axis::Horizontal)({{x, 0}, {w, 20}}, f.window(), f.app());
    }
    testing::KitFixture f;
    ui::Entity<Slide> state;
    std::optional<Mark> mark_;
};

TEST_F(SlideTest, TheMarkMovesFromTheOldSlotToTheNew) {
    std::vector<std::string> items{"a", "b"};
    EXPECT_FALSE(frame(items, "a"));  // nothing measured yet
    measure(0, 0, 80);
    measure(1, 80, 60);
    auto first = frame(items, "a");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->from, (Span{0, 80}));  // first mark: starts and ends on its slot
    EXPECT_EQ(first->to, (Span{0, 80}));
    auto moved = frame(items, "b");
    ASSERT_TRUE(moved);
    // The move starts at the slot marked before, a's, and ends at b's; the generation goes up by
    // one with it.
    EXPECT_EQ(moved->from, (Span{0, 80}));
    EXPECT_EQ(moved->to, (Span{80, 60}));
    EXPECT_EQ(moved->generation, first->generation + 1);
}

TEST_F(SlideTest, AnUnknownItemMarksNothingAndKeepsTheOldMark) {
    test_support::LogCapture log{"nuvo_component=info"};
    std::vector<std::string> items{"a", "b"};
    frame(items, "a");
    EXPECT_FALSE(frame(items, "zz"));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "slide seg: no item zz among [\"a\", \"b\"]; nothing marked");
    // Only the frame's result is empty: the state still names a, the last item that was found.
    EXPECT_EQ(state.read(f.app()).marked, "a");
    EXPECT_FALSE(frame({}, "a"));
    EXPECT_TRUE(log.has(ui::log::Level::Error, "slide seg: no item a among []; nothing marked"));
}

TEST_F(SlideTest, ChangingTheItemCountClearsMeasurements) {
    std::vector<std::string> items{"a", "b"};
    frame(items, "a");
    measure(0, 0, 80);
    EXPECT_TRUE(frame(items, "a"));
    // Item a was measured while there were two items; a third makes that span stale, so nothing is
    // marked until a is measured again.
    EXPECT_FALSE(frame({"a", "b", "c"}, "a"));
}

TEST_F(SlideTest, MeasuringTheSameBoundsAsksForNoFrame) {
    std::vector<std::string> items{"a"};
    frame(items, "a");
    measure(0, 0, 80);
    // Settles any redraw the first measurement asked for, so the last check sees the effect of the
    // repeated one alone.
    f.draw();
    EXPECT_FALSE(f.window().needs_draw());
    measure(0, 0, 80);
    EXPECT_FALSE(f.window().needs_draw());
}

}  // namespace
}  // namespace nuvo_component::motion::slide
