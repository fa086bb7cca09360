#include "vt/fair_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace {

// Spins until a `lock()` caller is parked inside the mutex; the wait is on a
// state the mutex reports, not on time.
template <typename T>
void wait_for_waiter(vt::FairMutex<T>& mutex) {
    while (mutex.waiting() == 0) std::this_thread::yield();
}

TEST(FairMutex, GuardUnlocksWhenDestroyed) {
    vt::FairMutex<int> mutex(1);
    {
        auto guard = mutex.lock();
        *guard += 1;
        EXPECT_FALSE(mutex.try_lock_unfair().has_value());
    }
    auto again = mutex.try_lock_unfair();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(**again, 2);
}

TEST(FairMutex, MovedGuardKeepsTheLockOnce) {
    vt::FairMutex<int> mutex(0);
    std::optional<vt::FairMutex<int>::Guard> holder;
    {
        auto guard = mutex.lock();
        holder.emplace(std::move(guard));
    }
    EXPECT_FALSE(mutex.try_lock_unfair().has_value());
    holder.reset();
    EXPECT_TRUE(mutex.try_lock_unfair().has_value());
}

// A UI thread that waits while the reader bursts gets the state before the
// reader's next burst may start.
TEST(FairMutex, WaitingLockerGoesBeforeTheNextLease) {
    vt::FairMutex<int> mutex(0);
    std::latch let_go(1);
    std::optional<vt::FairMutex<int>::Lease> lease = mutex.lease();
    std::optional<vt::FairMutex<int>::Guard> burst = mutex.lock_unfair();

    std::thread ui([&] {
        auto guard = mutex.lock();
        *guard = 1;
        let_go.wait();
    });
    wait_for_waiter(mutex);
    burst.reset();
    lease.reset();

    auto next = mutex.lease();  // granted only once the UI holds the state
    EXPECT_FALSE(mutex.try_lock_unfair().has_value());
    let_go.count_down();
    auto state = mutex.lock_unfair();
    EXPECT_EQ(*state, 1);
    ui.join();
}

// Between two chunks of one burst the state is free, yet a UI thread that
// arrived meanwhile still waits for the burst to end.
TEST(FairMutex, LeaseHoldsOffLockersBetweenChunks) {
    vt::FairMutex<int> mutex(0);
    std::atomic<bool> ui_has_it{false};
    std::optional<vt::FairMutex<int>::Lease> lease = mutex.lease();

    std::thread ui([&] {
        auto guard = mutex.lock();
        ui_has_it = true;
    });
    wait_for_waiter(mutex);
    for (int chunk = 0; chunk < 3; ++chunk) {
        auto guard = mutex.try_lock_unfair();
        ASSERT_TRUE(guard.has_value());
        **guard += 1;
    }
    EXPECT_FALSE(ui_has_it.load());
    lease.reset();
    ui.join();
    EXPECT_TRUE(ui_has_it.load());
    EXPECT_EQ(*mutex.lock(), 3);
}

TEST(FairMutex, ExcludesAcrossThreads) {
    vt::FairMutex<long> mutex(0);
    constexpr int kRounds = 20000;
    std::thread reader([&] {
        for (int i = 0; i < kRounds; ++i) {
            auto lease = mutex.lease();
            auto guard = mutex.lock_unfair();
            *guard += 1;
        }
    });
    for (int i = 0; i < kRounds; ++i) *mutex.lock() += 1;
    reader.join();
    EXPECT_EQ(*mutex.lock(), 2L * kRounds);
}

}  // namespace
