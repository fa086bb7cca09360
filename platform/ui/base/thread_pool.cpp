#include "ui/base/thread_pool.h"

#include <pthread.h>
#include <algorithm>

namespace ui {

ThreadPool::ThreadPool(std::size_t threads) {
    if (threads == 0) threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        workers_.emplace_back([shared = shared_] { work(shared); });
        pthread_setname_np(workers_.back().native_handle(), "background");
    }
}

ThreadPool::~ThreadPool() {
    std::deque<Runnable> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        dropped.swap(shared_->jobs);
    }
    shared_->ready.notify_all();
    for (auto& w : workers_) {
        if (w.get_id() == std::this_thread::get_id()) {
            w.detach();
        } else {
            w.join();
        }
    }
}

void ThreadPool::post(Runnable job) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping) return;
        shared_->jobs.push_back(std::move(job));
    }
    shared_->ready.notify_one();
}

void ThreadPool::work(const std::shared_ptr<Shared>& shared) {
    while (true) {
        Runnable job;
        {
            std::unique_lock lock(shared->mutex);
            shared->ready.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
            if (shared->stopping) return;
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        job();
    }
}

}  // namespace ui
