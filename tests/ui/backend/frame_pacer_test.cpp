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

// The loop wakes in whole milliseconds and a little late. A run of frames
// that each start that late still averages one period apart; a frame far
// behind starts a new run instead of being followed by a burst of catch-up.
TEST(FramePacer, LateWakeUpsDoNotAddUpOverARun) {
    FramePacer pacer(kFramePeriod);
    const Clock::time_point t0{};
    Clock::time_point now = t0;
    pacer.started(now);
    constexpr int kFrames = 600;
    for (int i = 1; i < kFrames; ++i) {
        // The loop sleeps the wait rounded up to a millisecond, then wakes 0.3 ms late.
        now += std::chrono::ceil<std::chrono::milliseconds>(pacer.wait(now)) + 300us;
        ASSERT_EQ(pacer.wait(now), 0ns);
        pacer.started(now);
    }
    const auto average = (now - t0) / (kFrames - 1);
    EXPECT_LT(average - kFramePeriod, 50us) << "a run of frames drifts behind the period";

    // A frame 10 ms behind (a slow draw) begins a new run: the next one still
    // waits a whole period.
    now += pacer.wait(now) + 10ms;
    pacer.started(now);
    EXPECT_EQ(pacer.wait(now), kFramePeriod);
}

// A frame of a run held up a few milliseconds (a busy machine, the reader's
// parse holding the screen) keeps the run's beat: the next is due a period
// after this one was, so one late frame costs a pager no picture.
TEST(FramePacer, AFrameAFewMillisecondsLateKeepsTheBeat) {
    FramePacer pacer(kFramePeriod);
    const Clock::time_point t0{};
    pacer.started(t0);
    const Clock::time_point due = t0 + kFramePeriod;
    pacer.started(due + 6ms);
    EXPECT_EQ(pacer.wait(due + 6ms), kFramePeriod - 6ms);
    // Over a second of such frames, every other one 6 ms late, sixty start.
    Clock::time_point now = due + 6ms;
    int frames = 2;
    while (now < t0 + 1s - kFramePeriod / 2) {
        now += pacer.wait(now) + (frames % 2 == 0 ? 6ms : 0ms);
        pacer.started(now);
        ++frames;
    }
    EXPECT_GE(frames, 59);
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

// A key's frame goes first: from the key until its window starts a frame,
// the other windows' frames wait, never more than kKeyFrameHold after the
// last key, and a frame that was due later than that keeps its own time.
TEST(KeyFrame, HoldsOtherFramesUntilItsWindowDrawsOrTheHoldRunsOut) {
    const Clock::time_point t0{};
    KeyFrame key;
    EXPECT_FALSE(key.since_frame());
    EXPECT_EQ(key.holds_until(t0), std::nullopt) << "no key holds nothing";

    key.key(t0);
    EXPECT_TRUE(key.since_frame());
    EXPECT_EQ(key.holds_until(t0 + 1ms), t0 + kKeyFrameHold);
    // A frame due now waits out the hold; one due after it keeps its time.
    EXPECT_EQ(held(0ms, key.holds_until(t0 + 1ms), t0 + 1ms), kKeyFrameHold - 1ms);
    EXPECT_EQ(held(20ms, key.holds_until(t0 + 1ms), t0 + 1ms), 20ms);
    EXPECT_EQ(held(3ms, std::nullopt, t0), 3ms);

    // A key that draws nothing holds the others no longer than the hold.
    EXPECT_EQ(key.holds_until(t0 + kKeyFrameHold), std::nullopt);
    EXPECT_TRUE(key.since_frame()) << "its frame, whenever it comes, still starts at once";

    // The hold runs from the last key; the window's frame ends it.
    key.key(t0 + 20ms);
    EXPECT_EQ(key.holds_until(t0 + 21ms), t0 + 20ms + kKeyFrameHold);
    key.started();
    EXPECT_FALSE(key.since_frame());
    EXPECT_EQ(key.holds_until(t0 + 21ms), std::nullopt);
    EXPECT_EQ(held(0ms, key.holds_until(t0 + 21ms), t0 + 21ms), 0ms);
}

// A frame that began between a key and its echo (an animation's tick) leaves
// the echo's frame free of the pace, shortly after the key and once only: a
// third frame, or one long after the key, keeps the pace.
TEST(KeyFrame, TheEchoAfterAFrameThatCameBetweenStillGoesAtOnce) {
    const Clock::time_point t0{};
    KeyFrame key;
    EXPECT_FALSE(key.echo_due(t0)) << "no key";
    key.key(t0);
    EXPECT_FALSE(key.echo_due(t0 + 1ms)) << "no frame yet: since_frame covers it";
    key.started();  // the tick, before the echo was read
    EXPECT_TRUE(key.echo_due(t0 + 1ms));
    EXPECT_FALSE(key.echo_due(t0 + kKeyFrameHold)) << "too long after the key";
    key.started();  // the echo's frame
    EXPECT_FALSE(key.echo_due(t0 + 2ms)) << "one frame forgiven, not every one";

    key.key(t0 + 30ms);
    key.started();
    EXPECT_TRUE(key.echo_due(t0 + 31ms)) << "each key forgives its own";
}

}  // namespace
}  // namespace ui::sdl
