#pragma once
// The background executor's threads: up to a fixed number of workers taking
// jobs from one queue. A worker starts only when a job finds every started one
// busy, so a start-up that asks for little work does not pay for (nor keep) a
// thread per core. Stopping the pool drops the queued jobs and lets the running
// ones finish; destroying it stops it and joins the workers. The program's end
// stops it with a deadline instead: a job stuck in the kernel (a look into a
// mount that stopped answering) cannot be made to return, so past the deadline
// its worker is left to end by itself, or with the process. A job may drop the
// last owner of the pool (a task that finishes after the App is gone); that
// worker is then left to end by itself too.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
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

    // Does nothing once the pool is stopped.
    void post(Runnable job);
    // The workers started so far, and not yet joined or left.
    std::size_t size() const;

    // Takes no job any more, drops the queued ones and waits until the running
    // ones have finished, or until `deadline` has passed (without one, however
    // long they take). Returns how many workers were still in a job then; those
    // are left to end by themselves. Called again, it has nothing to wait for.
    std::size_t stop(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

private:
    // Shared with the workers, so that one left to end by itself never touches
    // a destroyed pool.
    struct Shared {
        std::mutex mutex;
        std::condition_variable ready;
        // A worker has ended.
        std::condition_variable ended;
        std::deque<Runnable> jobs;
        std::size_t idle = 0;     // workers waiting for a job
        std::size_t running = 0;  // workers that have not ended
        bool stopping = false;
    };
    static void work(const std::shared_ptr<Shared>& shared);
    void start_worker();  // with the mutex held

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::size_t limit_;
    std::vector<std::thread> workers_;  // changed with the mutex held
};

}  // namespace ui
