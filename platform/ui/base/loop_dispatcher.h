#pragma once
// The dispatcher of real run loops. Jobs for the UI thread wait in a queue that
// any thread may feed; feeding it signals an eventfd (or calls the backend's own
// wake hook, for loops that wait on something else, such as SDL's event queue).
// Timers wait in a heap ordered by deadline on the clock. Background jobs go to
// a thread pool, or to threads of their own.
//
// A backend's loop calls run_ready() whenever it wakes and sleeps at most
// time_to_next_timer(); run_loop() is such a loop for backends with nothing else
// to wait on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/unique_fd.h"

#include "ui/base/dispatcher.h"
#include "ui/base/thread_pool.h"

namespace ui {

class LoopDispatcher final : public Dispatcher {
public:
    // The calling thread becomes the UI thread.
    explicit LoopDispatcher(std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                            std::size_t background_threads = 0);
    ~LoopDispatcher() override;

    void dispatch_main(Runnable job) override;
    void dispatch_background(Runnable job) override;
    void dispatch_after(Clock::duration delay, Runnable job) override;
    const Clock& clock() const override { return *clock_; }
    bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
    void drop_queued() override;
    std::size_t end_background(std::chrono::steady_clock::time_point deadline) override;

    // Readable while UI-thread jobs wait; for loops that poll file descriptors.
    int wake_fd() const { return wake_fd_.get(); }
    // Replaces the eventfd signal with the backend's own; called from any thread.
    void set_wake_hook(std::function<void()> hook);

    // Runs the timers that are due and the UI-thread jobs queued so far (jobs
    // those queue wait for the next call). Returns how many ran. UI thread.
    std::size_t run_ready();
    // How long the loop may sleep before the next timer; none when no timer waits.
    std::optional<Clock::duration> time_to_next_timer() const;

    // A loop of its own: waits on the eventfd and the timers until quit_loop().
    void run_loop();
    void quit_loop();

private:
    void wake();

    std::shared_ptr<const Clock> clock_;
    std::thread::id main_thread_;
    common::UniqueFd wake_fd_;

    mutable std::mutex mutex_;
    std::deque<Runnable> main_;
    std::multimap<Clock::time_point, Runnable> timers_;
    std::function<void()> wake_hook_;
    bool quitting_ = false;

    std::unique_ptr<ThreadPool> pool_;
};

}  // namespace ui
