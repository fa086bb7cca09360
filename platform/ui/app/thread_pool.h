#pragma once
// The background executor's threads: a fixed set of workers taking jobs from one
// queue. Destroying the pool lets the running jobs finish, drops the queued ones
// and joins the workers.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/app/dispatcher.h"

namespace ui {

class ThreadPool {
public:
    // 0 threads: as many as the machine has cores, between 2 and 8.
    explicit ThreadPool(std::size_t threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void post(Runnable job);
    std::size_t size() const { return workers_.size(); }

private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Runnable> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace ui
