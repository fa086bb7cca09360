#include "src/term/view/output_pace.h"

namespace nuvoterminal::term::output_pace {

Ask OutputPace::output(Clock::time_point now) {
    if (!last_output_ || now - *last_output_ >= kFloodPeriod) {
        run_start_ = now;
        flooding_ = false;
    }
    last_output_ = now;
    ++arrivals_;
    if (answer_due_) {
        answer_due_ = false;
        return Ask::Now;
    }
    if (due_) return Ask::Waiting;
    if (!flooding_ && arrivals_ >= kFloodArrivals && now - run_start_ >= kFloodAfter) flooding_ = true;
    if (!flooding_ || !last_frame_) return Ask::Now;
    const Clock::time_point next = *last_frame_ + kFloodPeriod;
    if (next <= now) return Ask::Now;
    due_ = next;
    return Ask::Later;
}

void OutputPace::drawn(Clock::time_point now) {
    last_frame_ = now;
    arrivals_ = 0;
}

}  // namespace nuvoterminal::term::output_pace
