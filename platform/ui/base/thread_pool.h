#pragma once
// The background executor's threads: up to a fixed number of workers taking
// jobs from one queue. A worker starts only when a job finds every started one
// busy, so a start-up that asks for little work does not pay for (nor keep) a
// thread per core. Destroying the pool lets the running jobs finish, drops the
// queued ones and joins the workers. A job may drop the last owner of the pool (a task that
// finishes after the App is gone); that worker is then left to end by itself.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/base/dispatcher.h"

namespace ui {

class ThreadPool {
public:
    // 0 threads: as many as the machine has cores, between 2 and 8.
    explicit ThreadPool(std::size_t threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void post(Runnable job);
    // The workers started so far.
    std::size_t size() const;

private:
    // Shared with the workers, so that one left to end by itself never touches
    // a destroyed pool.
    struct Shared {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Runnable> jobs;
        std::size_t idle = 0;  // workers waiting for a job
        bool stopping = false;
    };
    static void work(const std::shared_ptr<Shared>& shared);
    void start_worker();  // with the mutex held

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::size_t limit_;
    std::vector<std::thread> workers_;  // changed with the mutex held
};

}  // namespace ui
