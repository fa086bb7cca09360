/*
 * Keeps queued jobs and timers behind one mutex and runs them on the thread that calls the run
 * methods, with the lock released first, so that a job may queue more without deadlock.
 * run_until_parked() empties the two queues through take_job(), while the timer methods take one
 * timer at a time, move the clock to its instant, run it and park again.
 */
#include "ui/backend/headless/test_dispatcher.h"

#include "ui/base/apart_threads.h"
#include "ui/base/fatal.h"

namespace ui::headless {

TestDispatcher::TestDispatcher() : main_thread_(std::this_thread::get_id()) {}

void TestDispatcher::dispatch_main(Runnable job) {
    std::lock_guard lock(mutex_);
    main_.push_back(std::move(job));
}

void TestDispatcher::dispatch_background(Runnable job) {
    std::lock_guard lock(mutex_);
    background_.push_back(std::move(job));
}

void TestDispatcher::dispatch_after(Clock::duration delay, Runnable job) {
    std::lock_guard lock(mutex_);
    // A negative delay counts as due now, so no timer is set before the current instant.
    if (delay < Clock::duration::zero()) delay = Clock::duration::zero();
    timers_.emplace(clock_.now() + delay, std::move(job));
}

void TestDispatcher::drop_queued() {
    // Dropping a job may queue another (a sender closing); repeat until empty.
    while (true) {
        // Declared outside the lock's scope: the jobs are destroyed after mutex_ is released,
        // since a destructor that queues a job would lock it again.
        std::deque<Runnable> main, background;
        std::multimap<Clock::time_point, Runnable> timers;
        {
            std::lock_guard lock(mutex_);
            if (main_.empty() && background_.empty() && timers_.empty()) return;
            main.swap(main_);
            background.swap(background_);
            timers.swap(timers_);
        }
    }
}

std::size_t TestDispatcher::end_background(std::chrono::steady_clock::time_point deadline) {
    std::deque<Runnable> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(background_);
    }
    return apart().wait(deadline);
}

std::optional<Runnable> TestDispatcher::take_job() {
    std::lock_guard lock(mutex_);
    // The choice is made anew for each job: if background job A of A, B queues a main job M, the
    // order is A, M, B.
    std::deque<Runnable>* queue = !main_.empty() ? &main_ : !background_.empty() ? &background_ : nullptr;
    if (queue == nullptr) return std::nullopt;
    Runnable job = std::move(queue->front());
    queue->pop_front();
    return job;
}

bool TestDispatcher::run_one() {
    auto job = take_job();
    if (!job) return false;
    (*job)();
    return true;
}

void TestDispatcher::run_until_parked() {
    std::size_t n = 0;
    while (run_one()) {
        if (++n > kMaxJobsPerRun) fatal("headless dispatcher: jobs keep coming and it never parks");
    }
}

void TestDispatcher::run_until_idle() {
    for (;;) {
        run_until_parked();
        // A job on a thread of its own queues what follows it before it counts as ended.
        apart().wait();
        // Checked after the wait, because a thread that just ended may have queued a job; then
        // another round runs it. Waiting timers don't count.
        std::lock_guard lock(mutex_);
        if (main_.empty() && background_.empty()) return;
    }
}

bool TestDispatcher::fire_next_timer() {
    // Jobs already queued may set timers, so they run before the earliest is chosen.
    run_until_parked();
    Runnable job;
    {
        std::lock_guard lock(mutex_);
        if (timers_.empty()) return false;
        auto it = timers_.begin();
        if (it->first > clock_.now()) clock_.advance(it->first - clock_.now());
        job = std::move(it->second);
        timers_.erase(it);
    }
    job();
    run_until_parked();
    return true;
}

void TestDispatcher::advance_clock(Clock::duration d) {
    // Fixed before any job runs, so the end stays put even if a job moves the clock.
    const Clock::time_point target = clock_.now() + d;
    run_until_parked();
    while (true) {
        Runnable job;
        {
            std::lock_guard lock(mutex_);
            // The earliest timer is looked up afresh each round, so timers set on the way count
            // too. Advancing by 100 ms, a timer at 30 that sets another 50 later fires that one at
            // 80; one due at exactly 100 fires, one at 110 stays.
            if (timers_.empty() || timers_.begin()->first > target) break;
            auto it = timers_.begin();
            if (it->first > clock_.now()) clock_.advance(it->first - clock_.now());
            job = std::move(it->second);
            timers_.erase(it);
        }
        job();
        run_until_parked();
    }
    // Covers what is left after the last timer, in that example from 80 to 100.
    if (target > clock_.now()) clock_.advance(target - clock_.now());
    run_until_parked();
}

std::size_t TestDispatcher::pending_main() const {
    std::lock_guard lock(mutex_);
    return main_.size();
}
std::size_t TestDispatcher::pending_background() const {
    std::lock_guard lock(mutex_);
    return background_.size();
}
std::size_t TestDispatcher::pending_timers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}
std::optional<Clock::time_point> TestDispatcher::next_timer() const {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first;
}

}  // namespace ui::headless
