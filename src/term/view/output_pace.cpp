/*
 * Picks between a frame now, later or none from bursts that output() adds up and drawn() clears.
 */
#include "src/term/view/output_pace.h"

namespace nuvoterminal::term::output_pace {

Ask OutputPace::output(Clock::time_point now, std::size_t bursts) {
    bursts_ += bursts;
    // Tested before due_, so an answer gets its frame even while a later one is pending.
    if (answer_due_) {
        answer_due_ = false;
        return Ask::Now;
    }
    if (due_) return Ask::Waiting;
    if (bursts_ >= kFloodBursts) flooding_ = true;
    if (!flooding_ || !last_frame_) return Ask::Now;
    const Clock::time_point next = *last_frame_ + kFloodPeriod;
    if (next <= now) return Ask::Now;
    due_ = next;
    return Ask::Later;
}

void OutputPace::drawn(Clock::time_point now) {
    if (bursts_ < kFloodBursts) flooding_ = false;
    last_frame_ = now;
    bursts_ = 0;
}

}  // namespace nuvoterminal::term::output_pace
