#pragma once
// The seam between the framework's executors and a backend's run loop. A backend
// (SDL windows, or the deterministic headless one for tests) provides one
// Dispatcher: a queue of jobs for the UI thread that any thread may feed (this is
// the cross-thread wake-up), a pool for background jobs, and timers measured on
// its clock. Every dispatcher also runs background jobs on threads of their own
// (apart_threads.h).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "ui/base/clock.h"

namespace ui {

using Runnable = std::move_only_function<void()>;

class ApartThreads;

class Dispatcher {
public:
    Dispatcher();
    virtual ~Dispatcher() = default;

    // Runs `job` on the UI thread soon, after the jobs already queued. Any thread;
    // wakes the loop when it sleeps.
    virtual void dispatch_main(Runnable job) = 0;
    // Runs `job` on a background thread. Any thread.
    virtual void dispatch_background(Runnable job) = 0;
    // Runs `job` on the UI thread once `delay` has passed on clock(). Any thread.
    // Timers due at the same instant run in the order they were set.
    virtual void dispatch_after(Clock::duration delay, Runnable job) = 0;

    virtual const Clock& clock() const = 0;
    virtual bool is_main_thread() const = 0;

    // Drops the UI-thread jobs and timers still waiting (the App is going away;
    // what they would do concerns it alone). UI thread.
    virtual void drop_queued() = 0;
    // Ends the background work at the program's end, once the App is gone: no
    // job of the pool starts any more, its queued ones are dropped, and the
    // running ones, the pool's and those on threads of their own, may finish
    // until `deadline`. Returns how many still ran then: those are left to end
    // with the process, for a job stuck in the kernel (a look into a mount
    // that stopped answering) cannot be made to return. UI thread.
    virtual std::size_t end_background(std::chrono::steady_clock::time_point deadline) = 0;

    // Where background jobs run on threads of their own.
    ApartThreads& apart() const { return *apart_; }

    // Detached tasks that wait on something are owned here so that they live
    // until they finish, and end with the dispatcher's owner when it shuts down.
    void adopt(const void* key, std::shared_ptr<void> task) {
        std::lock_guard lock(adopted_mutex_);
        adopted_[key] = std::move(task);
    }
    void release(const void* key) {
        std::shared_ptr<void> dropped;
        std::lock_guard lock(adopted_mutex_);
        if (auto it = adopted_.find(key); it != adopted_.end()) {
            dropped = std::move(it->second);
            adopted_.erase(it);
        }
    }
    // Ends every detached task that is still waiting (the App is going away).
    void drop_adopted() {
        std::unordered_map<const void*, std::shared_ptr<void>> dropped;
        {
            std::lock_guard lock(adopted_mutex_);
            dropped.swap(adopted_);
        }
        dropped.clear();
    }

private:
    // Shared with its threads, which may outlive the dispatcher.
    const std::shared_ptr<ApartThreads> apart_;
    std::mutex adopted_mutex_;
    std::unordered_map<const void*, std::shared_ptr<void>> adopted_;
};

}  // namespace ui
