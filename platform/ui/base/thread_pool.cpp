#include "ui/base/thread_pool.h"

#include <pthread.h>
#include <algorithm>

namespace ui {

ThreadPool::ThreadPool(std::size_t threads)
    : limit_(threads ? threads : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8)) {
    workers_.reserve(limit_);
}

ThreadPool::~ThreadPool() {
    std::deque<Runnable> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        dropped.swap(shared_->jobs);
    }
    shared_->ready.notify_all();
    // No worker starts once the pool is stopping, so the list no longer changes.
    for (auto& w : workers_) {
        if (w.get_id() == std::this_thread::get_id()) {
            w.detach();
        } else {
            w.join();
        }
    }
}

std::size_t ThreadPool::size() const {
    std::lock_guard lock(shared_->mutex);
    return workers_.size();
}

void ThreadPool::start_worker() {
    workers_.emplace_back([shared = shared_] { work(shared); });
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
        if (shared->stopping) return;
        Runnable job = std::move(shared->jobs.front());
        shared->jobs.pop_front();
        lock.unlock();
        job();
        // The job's captures go before the lock is taken again: their
        // destructors may post.
        job = nullptr;
        lock.lock();
    }
}

}  // namespace ui
