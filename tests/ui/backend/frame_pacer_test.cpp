// Frame pacing: frames that follow each other are a period apart from start
// to start, and a frame after a quiet spell is not held back.

#include "ui/backend/sdl/frame_pacer.h"

#include <gtest/gtest.h>

namespace ui::sdl {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacer, SpacesFramesFromStartToStart) {
    FramePacer pacer(16ms);
    const Clock::time_point t0{};
    EXPECT_EQ(pacer.wait(t0), 0ms) << "the first frame waits for nothing";
    pacer.started(t0);
    // The frame took 10 ms to draw: the next may start 16 ms after the first
    // began, not 16 ms after it ended.
    EXPECT_EQ(pacer.wait(t0 + 10ms), 6ms);
    EXPECT_EQ(pacer.wait(t0 + 16ms), 0ms);
    // A frame that took longer than the period lets the next start at once.
    pacer.started(t0 + 16ms);
    EXPECT_EQ(pacer.wait(t0 + 40ms), 0ms);
}

// A window opened with an interval of its own (the companion's 30 frames a
// second) is paced at it; one opened without is paced at the platform's.
TEST(FramePacer, AWindowsIntervalOrThePlatformsPeriod) {
    struct Case {
        std::chrono::nanoseconds asked;
        Clock::duration period;
    };
    for (const Case& c :
         {Case{0ns, kFramePeriod}, Case{-5ms, kFramePeriod}, Case{33'333'000ns, 33'333'000ns}, Case{100ms, 100ms}}) {
        FramePacer pacer(frame_period(c.asked));
        const Clock::time_point t0{};
        pacer.started(t0);
        EXPECT_EQ(pacer.wait(t0 + 1ms), c.period - 1ms) << c.asked.count() << " ns asked";
        EXPECT_EQ(pacer.wait(t0 + c.period), 0ns) << c.asked.count() << " ns asked";
    }
}

}  // namespace
}  // namespace ui::sdl
