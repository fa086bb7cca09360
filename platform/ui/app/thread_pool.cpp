/*
 * Runs posted jobs on fixed worker threads that sleep on a condition variable until the queue
 * fills or the pool stops.
 */
#include "ui/app/thread_pool.h"

#include <algorithm>
#include <pthread.h>

namespace ui {

ThreadPool::ThreadPool(std::size_t threads) {
    // hardware_concurrency may return 0 when unknown; the clamp then gives 2.
    if (threads == 0) threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        workers_.emplace_back([this] { work(); });
        pthread_setname_np(workers_.back().native_handle(), "background");
    }
}

ThreadPool::~ThreadPool() {
    // Declared outside the lock so that the queued jobs are destroyed after it is released, once
    // the workers have joined.
    std::deque<Runnable> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    ready_.notify_all();
    for (auto& w : workers_) w.join();
}

void ThreadPool::post(Runnable job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void ThreadPool::work() {
    while (true) {
        Runnable job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so other workers can take jobs and a job can itself post.
        job();
    }
}

}  // namespace ui
