#pragma once
// When a frame is asked for the program's output. Output that comes now and
// then (an echo, a prompt, an animation's frame) is drawn at once, within the
// window's own frame pacing. Output that floods (the reader parsed several
// bursts of it since the last frame) is drawn at most once every kFloodPeriod,
// until a frame period brings only a burst or two: a frame of a screen that
// is scrolled past before anyone can read it costs the UI thread and the X
// server processor time the reader and the writing program need. The first
// frame after a quiet spell is drawn at once, and the frame after the flood's
// last output is always asked for, so the last screen is the one shown; output
// that answers input (a key's echo, a pager's page) is drawn at once even
// during a flood.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace nuvoterminal::term::output_pace {

// The longest a flood waits for its next frame: about 30 frames a second.
inline constexpr auto kFloodPeriod = std::chrono::milliseconds(33);
// Bursts of output between two frames that make a flood. An animation's
// output comes in one burst a frame; a program writing as fast as it can
// gives the reader a burst every millisecond or so.
inline constexpr std::size_t kFloodBursts = 4;

// What the output that just arrived asks of its view.
enum class Ask : uint8_t {
    Now,      // a frame at once
    Later,    // a frame at `due()`: the flood waits for it
    Waiting,  // nothing more: a frame is already due later and will show it
};

class OutputPace {
public:
    using Clock = std::chrono::steady_clock;

    // `bursts` of new output arrived at `now`.
    Ask output(Clock::time_point now, std::size_t bursts);
    // Bytes went to the program: the output answering them is drawn at once.
    void input() { answer_due_ = true; }
    // A frame was drawn at `now`.
    void drawn(Clock::time_point now);
    // The frame due later was asked for.
    void asked() { due_.reset(); }

    const std::optional<Clock::time_point>& due() const { return due_; }
    bool flooding() const { return flooding_; }

private:
    std::optional<Clock::time_point> last_frame_;
    // Bursts of output since the last frame was drawn.
    std::size_t bursts_ = 0;
    bool flooding_ = false;
    bool answer_due_ = false;
    std::optional<Clock::time_point> due_;
};

}  // namespace nuvoterminal::term::output_pace
