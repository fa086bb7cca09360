#pragma once
// The deterministic dispatcher of the headless backend. Nothing runs by itself:
// the test drives it. Jobs for the UI thread and the pool's background jobs wait
// in queues and run, in the order they were queued, on the test's own thread
// when the test calls run_until_parked(); timers fire only when the test moves
// the fake clock with advance_clock(). Other threads may queue jobs (a reader
// thread through a channel); they run at the next run_until_parked(). Background
// jobs on threads of their own (apart_threads.h) run there, as they do in the
// program, so that a test sees one that hangs hold up nothing else;
// run_until_idle() waits for them.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ui/backend/headless/fake_clock.h"
#include "ui/base/dispatcher.h"

namespace ui::headless {

class TestDispatcher final : public Dispatcher {
public:
    TestDispatcher();

    void dispatch_main(Runnable job) override;
    void dispatch_background(Runnable job) override;
    void dispatch_after(Clock::duration delay, Runnable job) override;
    const Clock& clock() const override { return clock_; }
    bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
    void drop_queued() override;
    // The pool's jobs run only on the test's thread, so none of them is
    // running; those on threads of their own may be.
    std::size_t end_background(std::chrono::steady_clock::time_point deadline) override;

    // Runs one queued job (UI-thread jobs before background ones); false when
    // both queues are empty.
    bool run_one();
    // Runs queued jobs until none is left. Timers stay until their time comes.
    void run_until_parked();
    // Runs queued jobs until none is left and no job runs on a thread of its
    // own, and so none will be queued but by the test: for tests whose
    // background jobs all end.
    void run_until_idle();
    // Moves the clock forward by `d`, firing each timer that falls due on the way
    // at its own instant, and runs until parked after each.
    void advance_clock(Clock::duration d);
    // Moves the clock to the next timer and fires it; false when there is none.
    bool fire_next_timer();

    std::size_t pending_main() const;
    std::size_t pending_background() const;
    std::size_t pending_timers() const;
    std::optional<Clock::time_point> next_timer() const;

    FakeClock& fake_clock() { return clock_; }

private:
    // More jobs than this in one run means something queues jobs forever.
    static constexpr std::size_t kMaxJobsPerRun = 10'000'000;

    std::optional<Runnable> take_job();

    FakeClock clock_;
    std::thread::id main_thread_;
    mutable std::mutex mutex_;
    std::deque<Runnable> main_;
    std::deque<Runnable> background_;
    std::multimap<Clock::time_point, Runnable> timers_;
};

}  // namespace ui::headless
