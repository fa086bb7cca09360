#pragma once
// Where the framework reads time. Timers, animations and debounced saves all ask
// the App's clock, so tests swap in a fake one and move time by hand.

#include <chrono>

namespace ui {

class Clock {
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    // Monotonic time: what timers and intervals are measured on.
    virtual time_point now() const = 0;
    // Wall-clock time, for what is kept across runs (a daily check).
    virtual std::chrono::system_clock::time_point system_now() const = 0;
};

class SystemClock final : public Clock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point system_now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace ui
