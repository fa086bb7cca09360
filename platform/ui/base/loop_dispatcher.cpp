/*
 * Runs jobs from any thread on one UI thread, together with timers, and passes background jobs to
 * a pool. Posting puts a job under the mutex and then calls wake(), which signals the eventfd or
 * calls the hook; run_ready() takes what is due and runs it. The mutex guards the queues, the hook
 * and the quit flag, and is released before jobs or the hook run, so these may call back in.
 */
#include "ui/base/loop_dispatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

#include "ui/base/apart_threads.h"
#include "ui/base/fatal.h"

namespace ui {

LoopDispatcher::LoopDispatcher(std::shared_ptr<const Clock> clock, std::size_t background_threads)
    : clock_(std::move(clock)),
      main_thread_(std::this_thread::get_id()),
      pool_(std::make_unique<ThreadPool>(background_threads)) {
    wake_fd_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_fd_) fatal("dispatcher: no eventfd for waking the UI thread");
}

LoopDispatcher::~LoopDispatcher() {
    pool_.reset();  // running jobs may still wake this loop
    wake_fd_.reset();
}

void LoopDispatcher::set_wake_hook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    wake_hook_ = std::move(hook);
}

void LoopDispatcher::wake() {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the hook runs without the lock, and stays alive if another thread
        // replaces it meanwhile.
        hook = wake_hook_;
    }
    if (hook) {
        hook();
        return;
    }
    const uint64_t one = 1;
    // A full counter (EAGAIN) already means "readable"; nothing is lost.
    [[maybe_unused]] auto n = write(wake_fd_.get(), &one, sizeof one);
}

void LoopDispatcher::dispatch_main(Runnable job) {
    {
        std::lock_guard lock(mutex_);
        main_.push_back(std::move(job));
    }
    // wake() locks the same mutex, so the lock must be released before this call.
    wake();
}

void LoopDispatcher::dispatch_background(Runnable job) { pool_->post(std::move(job)); }

std::size_t LoopDispatcher::end_background(std::chrono::steady_clock::time_point deadline) {
    const std::size_t pool_left = pool_->stop(deadline);
    // Both waits get the same point in time, so the second has only what the first left over.
    return pool_left + apart().wait(deadline);
}

void LoopDispatcher::dispatch_after(Clock::duration delay, Runnable job) {
    if (delay < Clock::duration::zero()) delay = Clock::duration::zero();
    {
        std::lock_guard lock(mutex_);
        // Timers with equal deadlines keep the order they were added in, as a multimap inserts
        // after equal keys.
        timers_.emplace(clock_->now() + delay, std::move(job));
    }
    // The loop may be asleep with a longer timeout.
    wake();
}

void LoopDispatcher::drop_queued() {
    // Dropping a job may queue another (a sender closing); repeat until empty.
    while (true) {
        // The swapped-out jobs are destroyed at the end of each pass, after the lock is released;
        // a job whose destructor queues another would otherwise deadlock.
        std::deque<Runnable> main;
        std::multimap<Clock::time_point, Runnable> timers;
        {
            std::lock_guard lock(mutex_);
            if (main_.empty() && timers_.empty()) return;
            main.swap(main_);
            timers.swap(timers_);
        }
    }
}

std::size_t LoopDispatcher::run_ready() {
    uint64_t drained = 0;
    // Drained before the queues are taken: a job posted later signals again, while draining
    // afterwards could swallow the signal of a job not yet taken.
    [[maybe_unused]] auto n = read(wake_fd_.get(), &drained, sizeof drained);

    std::deque<Runnable> jobs;
    {
        std::lock_guard lock(mutex_);
        // One reading of the clock serves the whole batch, and due timers run before the queued
        // jobs.
        const auto now = clock_->now();
        while (!timers_.empty() && timers_.begin()->first <= now) {
            jobs.push_back(std::move(timers_.begin()->second));
            timers_.erase(timers_.begin());
        }
        while (!main_.empty()) {
            jobs.push_back(std::move(main_.front()));
            main_.pop_front();
        }
    }
    const std::size_t count = jobs.size();
    for (auto& job : jobs) job();
    return count;
}

std::optional<Clock::duration> LoopDispatcher::time_to_next_timer() const {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return std::nullopt;
    const auto left = timers_.begin()->first - clock_->now();
    return left < Clock::duration::zero() ? Clock::duration::zero() : left;
}

void LoopDispatcher::run_loop() {
    main_thread_ = std::this_thread::get_id();
    {
        std::lock_guard lock(mutex_);
        // Cleared on entry, so a quit_loop() called before the loop starts has no effect.
        quitting_ = false;
    }
    while (true) {
        run_ready();
        int timeout_ms = -1;
        {
            std::lock_guard lock(mutex_);
            // Tested before the queue, so jobs that keep queueing others cannot hold off a quit.
            if (quitting_) break;
            if (!main_.empty()) continue;
        }
        if (auto left = time_to_next_timer()) {
            // Round up so a timer is never woken for a hair early.
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(*left).count();
            // With 1.2 ms left the timeout is 2 ms. A wait too long for poll's int is cut short,
            // and the loop then works out the rest anew.
            timeout_ms = static_cast<int>(std::min<long long>(ms, INT_MAX));
        }
        pollfd fd{wake_fd_.get(), POLLIN, 0};
        // A signal that interrupts the wait only causes another turn of the loop.
        if (poll(&fd, 1, timeout_ms) < 0 && errno != EINTR) fatal("dispatcher: poll on the wake-up failed");
    }
}

void LoopDispatcher::quit_loop() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake();
}

}  // namespace ui
