// The frames asked for a session's output: at once for output now and then,
// one every flood period while output floods, the last screen always drawn,
// and a key's answer at once even during a flood.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "src/term/view/output_pace.h"

namespace nuvoterminal::term::output_pace {
namespace {

using namespace std::chrono_literals;
using Clock = OutputPace::Clock;

// A window that draws what its view asks for, at most one frame every
// 16.7 ms as the window's own pacing does, and the view's timer for a
// flood's next frame.
class Window {
public:
    explicit Window(Clock::time_point start) : now_(start) {}

    // `bursts` of output arrive at `at`; the frames and the timer due before it run first.
    Ask output(Clock::time_point at, std::size_t bursts = 1) {
        run_until(at);
        const Ask ask = pace_.output(at, bursts);
        if (ask == Ask::Now) want(at);
        if (ask == Ask::Later) timer_ = *pace_.due();
        return ask;
    }
    void input() { pace_.input(); }
    void run_until(Clock::time_point until) {
        for (;;) {
            std::optional<Clock::time_point> next;
            if (timer_) next = *timer_;
            if (wanted_ && (!next || *wanted_ < *next)) next = *wanted_;
            if (!next || *next > until) break;
            now_ = *next;
            if (timer_ && *timer_ == now_) {
                timer_.reset();
                pace_.asked();
                want(now_);
                continue;
            }
            wanted_.reset();
            pace_.drawn(now_);
            frames_.push_back(now_);
        }
        now_ = until;
    }
    const std::vector<Clock::time_point>& frames() const { return frames_; }
    const OutputPace& pace() const { return pace_; }

private:
    void want(Clock::time_point at) {
        if (wanted_) return;
        const Clock::time_point paced = frames_.empty() ? at : std::max(at, frames_.back() + 16667us);
        wanted_ = paced;
    }

    Clock::time_point now_;
    OutputPace pace_;
    std::optional<Clock::time_point> wanted_;
    std::optional<Clock::time_point> timer_;
    std::vector<Clock::time_point> frames_;
};

const Clock::time_point kStart{std::chrono::seconds(100)};

TEST(OutputPace, OutputNowAndThenIsDrawnAtOnce) {
    struct Case {
        const char* name;
        Clock::duration every;
        std::size_t bursts;
    };
    const Case cases[] = {
        {"an animation, a burst a frame", 16667us, 1},
        {"an animation that writes in three bursts a frame", 16667us, 3},
        {"a prompt every 50 ms", 50ms, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(kStart);
        for (int i = 0; i < 60; ++i) {
            const Clock::time_point at = kStart + i * c.every;
            // The frame for the last output is drawn before the next one arrives.
            window.run_until(at);
            EXPECT_EQ(window.output(at + 100us, c.bursts), Ask::Now) << "output " << i;
        }
        EXPECT_FALSE(window.pace().flooding());
    }
}

TEST(OutputPace, TheFirstFrameAfterAQuietSpellIsDrawnAtOnce) {
    Window window(kStart);
    // A flood, then a quiet second: the next output, however large, is drawn at once.
    for (Clock::time_point at = kStart; at < kStart + 200ms; at += 1ms) window.output(at);
    ASSERT_TRUE(window.pace().flooding());
    window.run_until(kStart + 1200ms);
    EXPECT_EQ(window.output(kStart + 1200ms, 50), Ask::Now);
}

TEST(OutputPace, AFloodIsDrawnOncePerPeriodAndItsLastScreenIsShown) {
    Window window(kStart);
    const Clock::time_point end = kStart + 1s;
    Clock::time_point last;
    for (Clock::time_point at = kStart; at < end; at += 1ms) {
        window.output(at);
        last = at;
    }
    EXPECT_TRUE(window.pace().flooding());
    window.run_until(end + 1s);

    const auto& frames = window.frames();
    ASSERT_FALSE(frames.empty());
    // The last output is on screen: a frame came after it.
    EXPECT_GE(frames.back(), last);
    // Once the flood began, frames come one period apart, never further.
    int flood_frames = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i - 1] < kStart + 2 * kFloodPeriod) continue;
        const auto gap = frames[i] - frames[i - 1];
        EXPECT_GE(gap, kFloodPeriod) << "frame " << i;
        EXPECT_LE(gap, kFloodPeriod + 1ms) << "frame " << i;
        ++flood_frames;
    }
    EXPECT_GT(flood_frames, 20);
    // Fewer frames than the window's own 60 a second.
    EXPECT_LT(frames.size(), 45u);
}

TEST(OutputPace, AnAnswerToInputIsDrawnAtOnceDuringAFlood) {
    Window window(kStart);
    Clock::time_point at = kStart;
    for (; at < kStart + 300ms; at += 1ms) window.output(at);
    ASSERT_TRUE(window.pace().flooding());
    EXPECT_EQ(window.output(at), Ask::Waiting);

    window.input();
    EXPECT_EQ(window.output(at + 1ms), Ask::Now);
    // Only the answer: the flood goes on at its pace.
    EXPECT_NE(window.output(at + 2ms), Ask::Now);
}

TEST(OutputPace, AFramePeriodWithABurstOrTwoEndsAFlood) {
    Window window(kStart);
    Clock::time_point at = kStart;
    for (; at < kStart + 300ms; at += 1ms) window.output(at);
    ASSERT_TRUE(window.pace().flooding());

    // The output slows to a burst every 20 ms: once a frame has shown the
    // first of them, each burst is drawn at once.
    at += 20ms;
    window.output(at);
    window.run_until(at + 19ms);
    for (int i = 0; i < 10; ++i) {
        at += 20ms;
        EXPECT_EQ(window.output(at), Ask::Now) << "burst " << i;
        window.run_until(at + 19ms);
    }
    EXPECT_FALSE(window.pace().flooding());
}

}  // namespace
}  // namespace nuvoterminal::term::output_pace
