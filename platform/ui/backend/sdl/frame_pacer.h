#pragma once
// When the next frame may start. Frames that follow each other (an animation,
// a flood of output, a pager turning pages) are spaced one period apart,
// counted from the start of one frame to the start of the next: the time a
// frame takes to draw lies inside the period instead of being added to it.
// A frame after a quiet spell starts at once. Each window has its own: one
// window's animation does not hold back another's frame.
#include <chrono>
#include <optional>

namespace ui::sdl {

// About 60 frames a second.
inline constexpr std::chrono::microseconds kFramePeriod{16667};

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(Clock::duration period) : period_(period), slack_(period / 2) {}

    // How long a frame asked for at `now` waits; zero when it may start now.
    Clock::duration wait(Clock::time_point now) const {
        if (!due_ || now >= *due_) return Clock::duration::zero();
        return *due_ - now;
    }
    // A frame started at `now`. The loop sleeps in whole milliseconds and
    // wakes a little late, and on a busy machine the thread may wait a few
    // milliseconds more for a processor or for the reader's parse, so a frame
    // of a run starts somewhat after it was due; up to half a period late it
    // counts as started when it was due. Otherwise that lateness would add up
    // frame after frame, and a pager turning pages would get 57 frames a
    // second instead of 60. Later than that, it begins a new run: the next
    // frame never starts less than half a period after this one.
    void started(Clock::time_point now) {
        if (due_ && now >= *due_ && now - *due_ <= slack_)
            due_ = *due_ + period_;
        else
            due_ = now + period_;
    }

private:
    Clock::duration period_;
    Clock::duration slack_;
    // When the next frame may start; none before the first frame.
    std::optional<Clock::time_point> due_;
};

// The period of a window opened with `interval` between the starts of its
// frames; zero or less: kFramePeriod.
inline FramePacer::Clock::duration frame_period(std::chrono::nanoseconds interval) {
    if (interval <= std::chrono::nanoseconds::zero()) return kFramePeriod;
    return std::chrono::duration_cast<FramePacer::Clock::duration>(interval);
}

}  // namespace ui::sdl
