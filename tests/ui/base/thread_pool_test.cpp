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

}  // namespace
