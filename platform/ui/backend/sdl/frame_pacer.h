#pragma once
// When the next frame may start. Frames that follow each other (an animation,
// a flood of output, a pager turning pages) are spaced one period apart,
// counted from the start of one frame to the start of the next: the time a
// frame takes to draw lies inside the period instead of being added to it.
// A frame after a quiet spell starts at once. Each window has its own: one
// window's animation does not hold back another's frame.
#include <algorithm>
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

// A key's frame goes first. The frame a key causes (most often its echo, drawn
// once the program's reply is read, a millisecond or so after the key) must not
// queue behind another window's frame (an animation's, most often) on the one
// UI thread: from a key until the window that took it starts a frame, the
// frames of the other windows wait, for kKeyFrameHold at most, which also
// bounds a key that draws nothing. An animation keeps its beat: the pacer lets
// a frame start up to half a period late without losing it.
inline constexpr std::chrono::milliseconds kKeyFrameHold{8};

class KeyFrame {
public:
    using Clock = FramePacer::Clock;

    // A key went down at `now`; the hold runs from the last one.
    void key(Clock::time_point now) {
        key_at_ = now;
        last_key_ = now;
        frames_after_key_ = 0;
    }
    // The window started a frame: it shows what the keys so far did.
    void started() {
        key_at_.reset();
        if (last_key_) ++frames_after_key_;
    }
    // A key went down since the last frame started.
    bool since_frame() const { return key_at_.has_value(); }
    // Whether the key's echo may still be to come although the window drew
    // once since the key: a frame that began between the key and its echo
    // (an animation's tick, the key's own change of the caret) would otherwise
    // make the echo wait out a whole period. Only that one frame is forgiven,
    // and only within kKeyFrameHold of the key.
    bool echo_due(Clock::time_point now) const {
        return last_key_ && frames_after_key_ == 1 && now < *last_key_ + kKeyFrameHold;
    }
    // Until when the other windows' frames wait; none once the window
    // drew or the hold ran out.
    std::optional<Clock::time_point> holds_until(Clock::time_point now) const {
        if (!key_at_ || now >= *key_at_ + kKeyFrameHold) return std::nullopt;
        return *key_at_ + kKeyFrameHold;
    }

private:
    std::optional<Clock::time_point> key_at_;
    std::optional<Clock::time_point> last_key_;
    int frames_after_key_ = 0;
};

// How long a frame that its own pace has wait `wait` from `now` waits while
// another window's key holds the other frames until `hold`.
inline FramePacer::Clock::duration held(FramePacer::Clock::duration wait,
                                        std::optional<FramePacer::Clock::time_point> hold,
                                        FramePacer::Clock::time_point now) {
    if (!hold || *hold <= now) return wait;
    return std::max(wait, *hold - now);
}

// The period of a window opened with `interval` between the starts of its
// frames; zero or less: kFramePeriod.
inline FramePacer::Clock::duration frame_period(std::chrono::nanoseconds interval) {
    if (interval <= std::chrono::nanoseconds::zero()) return kFramePeriod;
    return std::chrono::duration_cast<FramePacer::Clock::duration>(interval);
}

}  // namespace ui::sdl
