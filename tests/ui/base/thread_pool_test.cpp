#include "ui/base/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits, with a bound, until `done` holds.
template <class Done>
bool eventually(Done&& done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

TEST(ThreadPool, StartsAWorkerOnlyWhenEveryStartedOneIsBusy) {
    ui::ThreadPool pool(4);
    EXPECT_EQ(pool.size(), 0u);
    // One job at a time: one worker does them all.
    std::atomic<int> ran{0};
    for (int i = 0; i < 5; ++i) {
        pool.post([&] { ran.fetch_add(1); });
        ASSERT_TRUE(eventually([&] { return ran.load() == i + 1; }));
        // The worker is back waiting before the next job comes.
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(pool.size(), 1u);
}

TEST(ThreadPool, JobsThatWaitForEachOtherGetAWorkerEachUpToTheLimit) {
    ui::ThreadPool pool(3);
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    std::atomic<int> finished{0};
    // Each job waits until all three run at once: only three workers let them finish.
    for (int i = 0; i < 3; ++i) {
        pool.post([&] {
            std::unique_lock lock(m);
            ++started;
            cv.notify_all();
            cv.wait_for(lock, 5s, [&] { return started == 3; });
            if (started == 3) finished.fetch_add(1);
        });
    }
    ASSERT_TRUE(eventually([&] { return finished.load() == 3; }));
    EXPECT_EQ(pool.size(), 3u);
    // Past the limit jobs queue for the workers there are.
    for (int i = 0; i < 10; ++i) pool.post([&] { finished.fetch_add(1); });
    ASSERT_TRUE(eventually([&] { return finished.load() == 13; }));
    EXPECT_EQ(pool.size(), 3u);
}

TEST(ThreadPool, DestroyingDropsQueuedJobsAndLetsTheRunningOneFinish) {
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    std::atomic<int> ran{0};
    auto dropped = std::make_shared<int>(0);
    std::weak_ptr<int> watch = dropped;
    {
        ui::ThreadPool pool(1);
        pool.post([&] {
            running = true;
            while (!release.load()) std::this_thread::sleep_for(1ms);
            ran.fetch_add(1);
        });
        ASSERT_TRUE(eventually([&] { return running.load(); }));
        pool.post([&, keep = std::move(dropped)] { ran.fetch_add(10); });
        std::thread releaser([&] {
            std::this_thread::sleep_for(20ms);
            release = true;
        });
        releaser.detach();
    }
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(watch.expired());
}

// The program's end: a job that does not return by the deadline (stuck in
// the kernel on a mount that stopped answering) is left to its worker, which
// ends by itself once the job returns, after the pool has gone.
TEST(ThreadPool, StoppingWithADeadlineLeavesTheJobThatDoesNotReturnByThen) {
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    auto queued = std::make_shared<int>(0);
    std::weak_ptr<int> queued_watch = queued;
    std::atomic<bool> ran_after{false};
    {
        ui::ThreadPool pool(1);
        pool.post([&, keep = std::move(held)] {
            running = true;
            while (!release.load()) std::this_thread::sleep_for(1ms);
        });
        ASSERT_TRUE(eventually([&] { return running.load(); }));
        EXPECT_EQ(pool.stop(std::chrono::steady_clock::now()), 1u);
        EXPECT_EQ(pool.size(), 0u);
        // Stopped, it takes no job: this one is dropped unrun.
        pool.post([&, keep = std::move(queued)] { ran_after = true; });
        EXPECT_TRUE(queued_watch.expired());
        EXPECT_EQ(pool.stop(std::chrono::steady_clock::now()), 0u) << "the job left is not waited for again";
    }
    EXPECT_FALSE(watch.expired()) << "the job left runs on after the pool";
    release = true;
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
    EXPECT_FALSE(ran_after.load());
}

TEST(ThreadPool, StoppingWaitsForTheJobsThatReturnByTheDeadline) {
    std::atomic<bool> release{false};
    std::atomic<int> running{0};
    std::atomic<int> ran{0};
    ui::ThreadPool pool(2);
    const auto job = [&] {
        running.fetch_add(1);
        while (!release.load()) std::this_thread::sleep_for(1ms);
        ran.fetch_add(1);
    };
    // Each posted once the one before runs, so that each has a worker of its own.
    pool.post(job);
    ASSERT_TRUE(eventually([&] { return running.load() == 1; }));
    pool.post(job);
    ASSERT_TRUE(eventually([&] { return running.load() == 2; }));
    std::thread releaser([&] { release = true; });
    EXPECT_EQ(pool.stop(std::chrono::steady_clock::now() + 1h), 0u);
    EXPECT_EQ(ran.load(), 2);
    releaser.join();
}

}  // namespace
