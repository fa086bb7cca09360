#include "ui/desktop/transfer_pace.h"

#include <algorithm>

namespace ui::desktop {

TransferPace::TransferPace(Rules rules, Clock::time_point began)
    : rules_(rules), last_piece_(began), span_start_(began) {}

std::size_t TransferPace::least_per_span() const {
    const auto ms = static_cast<std::size_t>(std::max<int64_t>(rules_.span.count(), 1));
    return rules_.least_rate * ms / 1000;
}

TransferPace::Verdict TransferPace::close_spans(Clock::time_point now) {
    const auto span = std::max(rules_.span, std::chrono::milliseconds(1));
    while (now >= span_start_ + span) {
        if (span_bytes_ < least_per_span()) return Verdict::Slow;
        span_start_ += span;
        span_bytes_ = 0;
    }
    return Verdict::Going;
}

TransferPace::Verdict TransferPace::came(std::size_t bytes, Clock::time_point now) {
    // A piece that came is no stall, however late it came; it counts in the
    // span it came in, once the spans before it were judged.
    last_piece_ = now;
    if (const Verdict v = close_spans(now); v != Verdict::Going) return v;
    span_bytes_ += bytes;
    total_ += bytes;
    return Verdict::Going;
}

TransferPace::Verdict TransferPace::check(Clock::time_point now) {
    // An owner that went quiet stopped sending, whatever its spans brought.
    if (now >= last_piece_ + rules_.stall) return Verdict::Stalled;
    return close_spans(now);
}

TransferPace::Clock::time_point TransferPace::deadline() const {
    return std::min(last_piece_ + rules_.stall, span_start_ + std::max(rules_.span, std::chrono::milliseconds(1)));
}

}  // namespace ui::desktop
