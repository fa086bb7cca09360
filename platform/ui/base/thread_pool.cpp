#include "ui/base/thread_pool.h"

#include <pthread.h>
#include <algorithm>

namespace ui {

ThreadPool::ThreadPool(std::size_t threads)
    : limit_(threads ? threads : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8)) {
    workers_.reserve(limit_);
}

ThreadPool::~ThreadPool() { stop(); }

std::size_t ThreadPool::stop(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::deque<Runnable> dropped;
    std::vector<std::thread> workers;
    std::size_t left = 0;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stopping = true;
        dropped.swap(shared_->jobs);
        shared_->ready.notify_all();
        // No worker starts once the pool is stopping, so the list no longer
        // changes. A job that stops the pool runs on a worker that ends only
        // after it: that one is not waited for.
        const std::thread::id self = std::this_thread::get_id();
        const std::size_t own =
            std::ranges::any_of(workers_, [&](const std::thread& w) { return w.get_id() == self; }) ? 1 : 0;
        // The workers still in a job; the idle ones end as soon as they wake.
        // Those a stop before left are not waited for again.
        const auto busy = [&] { return workers_.empty() ? 0 : shared_->running - shared_->idle - own; };
        if (deadline) {
            shared_->ended.wait_until(lock, *deadline, [&] { return busy() == 0; });
        } else {
            shared_->ended.wait(lock, [&] { return busy() == 0; });
        }
        left = busy();
        workers.swap(workers_);
    }
    for (auto& w : workers) {
        // With no job left running every worker ends at once; otherwise those
        // still in one may never return.
        if (left == 0 && w.get_id() != std::this_thread::get_id()) {
            w.join();
        } else {
            w.detach();
        }
    }
    // The dropped jobs' captures go last, without the lock: their destructors may post.
    return left;
}

std::size_t ThreadPool::size() const {
    std::lock_guard lock(shared_->mutex);
    return workers_.size();
}

void ThreadPool::start_worker() {
    workers_.emplace_back([shared = shared_] { work(shared); });
    // Counted once it has started; it cannot end before, as it needs the mutex.
    ++shared_->running;
    pthread_setname_np(workers_.back().native_handle(), "background");
}

void ThreadPool::post(Runnable job) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping) return;
        shared_->jobs.push_back(std::move(job));
        // Each idle worker (woken or about to be) takes one queued job; a job
        // left over gets a worker of its own while the limit allows.
        if (shared_->jobs.size() > shared_->idle && workers_.size() < limit_) start_worker();
    }
    shared_->ready.notify_one();
}

void ThreadPool::work(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    while (true) {
        ++shared->idle;
        shared->ready.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
        --shared->idle;
        if (shared->stopping) break;
        Runnable job = std::move(shared->jobs.front());
        shared->jobs.pop_front();
        lock.unlock();
        job();
        // The job's captures go before the lock is taken again: their
        // destructors may post.
        job = nullptr;
        lock.lock();
    }
    --shared->running;
    shared->ended.notify_all();
}

}  // namespace ui
