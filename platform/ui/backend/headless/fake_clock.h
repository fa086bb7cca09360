#pragma once
// A clock that moves only when told to: the headless dispatcher advances it
// while firing timers, so tests never sleep.

#include <chrono>

#include "ui/base/clock.h"

namespace ui::headless {

class FakeClock final : public Clock {
public:
    // Starts at an arbitrary fixed instant, the same in every run.
    FakeClock()
        : now_(time_point(std::chrono::hours(1))),
          system_now_(std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000))) {}

    time_point now() const override { return now_; }
    std::chrono::system_clock::time_point system_now() const override { return system_now_; }

    void advance(duration d) {
        now_ += d;
        system_now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
    }
    void set_system_now(std::chrono::system_clock::time_point t) { system_now_ = t; }

private:
    time_point now_;
    std::chrono::system_clock::time_point system_now_;
};

}  // namespace ui::headless
