#pragma once
// When a frame is asked for the program's output. Output that arrives now and
// then (an echo, a prompt, a page of a pager) is drawn at once, within the
// window's own frame pacing. Output that floods (it has kept arriving, with no
// pause, for kFloodAfter, and arrives more than once between two frames) is
// drawn at most once every kFloodPeriod until it pauses: a frame of a screen
// that is scrolled past before anyone can read it costs the UI thread and the
// X server processor time the reader and the writing program need. The frame
// after the flood's last output is always asked for, so the last screen is the
// one shown; and output that answers input (a key's echo) is drawn at once
// even during a flood.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace nuvoterminal::term::output_pace {

// The longest a flood waits for its next frame (about 30 frames a second), and
// the pause that ends a flood.
inline constexpr auto kFloodPeriod = std::chrono::milliseconds(33);
// How long output keeps arriving before it counts as a flood: a pager's page
// or a command's few screens are drawn at the full frame rate.
inline constexpr auto kFloodAfter = std::chrono::milliseconds(100);
// Arrivals between two frames that make output arriving without pause a
// flood: output that arrives once a frame is drawn every frame.
inline constexpr std::size_t kFloodArrivals = 2;

// What the output that just arrived asks of its view.
enum class Ask : uint8_t {
    Now,      // a frame at once
    Later,    // a frame at `due()`: the flood waits for it
    Waiting,  // nothing more: a frame is already due later and will show it
};

class OutputPace {
public:
    using Clock = std::chrono::steady_clock;

    // New output arrived at `now`.
    Ask output(Clock::time_point now);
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
    std::optional<Clock::time_point> last_output_;
    // When output began to arrive without a pause.
    Clock::time_point run_start_;
    // Arrivals of output since the last frame was drawn.
    std::size_t arrivals_ = 0;
    bool flooding_ = false;
    bool answer_due_ = false;
    std::optional<Clock::time_point> due_;
};

}  // namespace nuvoterminal::term::output_pace
