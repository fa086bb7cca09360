#pragma once
// An event listener that a test thread can wait on: every event is kept, and
// `wait_until` wakes at each new one to test a condition. The time limit only
// turns a hang into a failure; no test depends on how long anything takes.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "vt/event.h"

namespace vt::test {

class WaitingListener : public EventListener {
public:
    static constexpr std::chrono::seconds kHangLimit{20};

    void send_event(Event event) override {
        {
            std::lock_guard guard(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }

    // Waits until `done` holds; it is tested now and after every event (and
    // every few milliseconds, for conditions outside the listener).
    bool wait_until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + kHangLimit;
        std::unique_lock guard(mutex_);
        while (true) {
            guard.unlock();
            if (done()) return true;
            guard.lock();
            if (std::chrono::steady_clock::now() > limit) return false;
            changed_.wait_for(guard, std::chrono::milliseconds(5));
        }
    }

    template <typename T>
    bool wait_for() {
        return wait_until([this] { return count<T>() > 0; });
    }

    template <typename T>
    std::size_t count() {
        std::lock_guard guard(mutex_);
        std::size_t n = 0;
        for (const Event& e : events_) n += std::holds_alternative<T>(e) ? 1 : 0;
        return n;
    }

    std::vector<Event> events() {
        std::lock_guard guard(mutex_);
        return events_;
    }

    // The events so far, which the listener no longer keeps.
    std::vector<Event> take() {
        std::lock_guard guard(mutex_);
        return std::exchange(events_, {});
    }

    // The `n` oldest events (all there are when fewer), which the listener no longer keeps.
    std::vector<Event> take_oldest(std::size_t n) {
        std::lock_guard guard(mutex_);
        n = std::min(n, events_.size());
        std::vector<Event> taken(std::make_move_iterator(events_.begin()),
                                 std::make_move_iterator(events_.begin() + static_cast<std::ptrdiff_t>(n)));
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(n));
        return taken;
    }

    std::size_t size() {
        std::lock_guard guard(mutex_);
        return events_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

}  // namespace vt::test
