#pragma once
// When a text handed over in pieces is given up: the reader cannot know how
// long the rest will take, only how the pieces have come so far. Two things end
// it. The owner has stalled: no piece came for `stall`. Or it drips: over each
// `span` counted from the start it brought fewer than `least_rate` bytes a
// second, far fewer than any honest owner sends, however slow its link, yet it
// never went quiet long enough to count as stalled. An honest slow owner (a
// remote display, a clipboard manager that takes its time) goes on for as long
// as the text takes; the user can give any paste up.
//
// Time is handed in, so the rules are the same whoever keeps the clock.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ui::desktop {

class TransferPace {
public:
    using Clock = std::chrono::steady_clock;

    struct Rules {
        std::chrono::milliseconds stall;
        std::chrono::milliseconds span;
        std::size_t least_rate;
    };
    enum class Verdict : uint8_t {
        Going,    // the transfer goes on
        Stalled,  // no piece came for the stall time
        Slow,     // a span brought less than the least rate
    };

    TransferPace(Rules rules, Clock::time_point began);

    // A piece of `bytes` came at `now`.
    Verdict came(std::size_t bytes, Clock::time_point now);
    // What the transfer is at `now` without a new piece.
    Verdict check(Clock::time_point now);
    // When `check` may first tell anything but Going.
    Clock::time_point deadline() const;

    // The fewest bytes one span must bring.
    std::size_t least_per_span() const;
    // The bytes of the span under way, and those of all pieces.
    std::size_t span_bytes() const { return span_bytes_; }
    std::size_t total_bytes() const { return total_; }

private:
    // Closes the spans that ended by `now`; Slow when one of them fell short.
    Verdict close_spans(Clock::time_point now);

    Rules rules_;
    Clock::time_point last_piece_;
    Clock::time_point span_start_;
    std::size_t span_bytes_ = 0;
    std::size_t total_ = 0;
};

}  // namespace ui::desktop
