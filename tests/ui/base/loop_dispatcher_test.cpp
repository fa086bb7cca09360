/*
 * Runs the real dispatcher with real threads: jobs posted from elsewhere, results of background
 * work, timers and the wake hook. Two ways of driving it appear. run_loop() blocks the calling
 * thread until a job calls quit_loop(), while run_ready() runs what is due and returns how many
 * jobs that were. In both, main jobs run on the thread that makes the call.
 */
#include "ui/base/loop_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ui/base/executor.h"

namespace {

using namespace std::chrono_literals;

// A clock the test moves, so timers in the real loop are tested without waiting.
class ManualClock : public ui::Clock {
public:
    // Stands still at 10 s plus `offset` until the test sets that; it is atomic, so another thread
    // may read the time meanwhile.
    time_point now() const override { return time_point(std::chrono::seconds(10)) + offset.load(); }
    std::chrono::system_clock::time_point system_now() const override { return {}; }
    std::atomic<duration> offset{duration::zero()};
};

TEST(LoopDispatcher, JobsFromOtherThreadsWakeTheLoopAndRunOnIt) {
    auto d = std::make_shared<ui::LoopDispatcher>(std::make_shared<ui::SystemClock>(), 2);
    const auto ui_thread = std::this_thread::get_id();
    // Needs no lock: the senders only post, and every push happens on the thread in run_loop().
    std::vector<int> ran;
    std::vector<std::thread> senders;
    std::atomic<int> done{0};
    for (int s = 0; s < 4; ++s) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < 25; ++i) {
                d->dispatch_main([&, s, i] {
                    EXPECT_EQ(std::this_thread::get_id(), ui_thread);
                    ran.push_back(s * 100 + i);
                    // Four senders with 25 jobs each make 100, so the last job to run, whichever
                    // sender it came from, ends the loop.
                    if (++done == 100) d->quit_loop();
                });
            }
        });
    }
    d->run_loop();  // returns once the hundredth job asks it to
    for (auto& s : senders) s.join();
    EXPECT_EQ(ran.size(), 100u);
}

TEST(LoopDispatcher, BackgroundResultsComeBackToTheUiThread) {
    auto d = std::make_shared<ui::LoopDispatcher>(std::make_shared<ui::SystemClock>(), 2);
    ui::ForegroundExecutor fg(d);
    ui::BackgroundExecutor bg(d);
    const auto ui_thread = std::this_thread::get_id();
    int result = 0;
    // The handle is kept, since dropping it would cancel the job before the loop starts it.
    auto task = fg.spawn([&]() -> ui::Task<void> {
        // The lambda runs on a background thread, but the coroutine resumes on the loop's, so
        // `result` is written by one thread only.
        result = co_await bg.spawn([&] {
            EXPECT_NE(std::this_thread::get_id(), ui_thread);
            return 41;
        });
        EXPECT_EQ(std::this_thread::get_id(), ui_thread);
        ++result;
        d->quit_loop();
    });
    d->run_loop();
    EXPECT_EQ(result, 42);
}

TEST(LoopDispatcher, TimersFireWhenTheirClockTimeHasCome) {
    auto clock = std::make_shared<ManualClock>();
    auto d = std::make_shared<ui::LoopDispatcher>(clock, 1);
    std::vector<int> fired;
    d->dispatch_after(200ms, [&] { fired.push_back(2); });
    d->dispatch_after(100ms, [&] { fired.push_back(1); });
    d->dispatch_after(100ms, [&] { fired.push_back(11); });
    EXPECT_EQ(d->run_ready(), 0u);
    ASSERT_TRUE(d->time_to_next_timer().has_value());
    EXPECT_EQ(*d->time_to_next_timer(), 100ms);
    // Both timers of 100 ms are due and run in the order they were set; the one of 200 ms is not.
    clock->offset = 150ms;
    EXPECT_EQ(d->run_ready(), 2u);
    EXPECT_EQ(fired, (std::vector<int>{1, 11}));
    // Measured from the start, not added to the 150 ms.
    clock->offset = 200ms;
    d->run_ready();
    EXPECT_EQ(fired, (std::vector<int>{1, 11, 2}));
    EXPECT_FALSE(d->time_to_next_timer().has_value());
}

TEST(LoopDispatcher, WakeHookReplacesTheEventfd) {
    auto d = std::make_shared<ui::LoopDispatcher>(std::make_shared<ui::SystemClock>(), 1);
    std::atomic<int> wakes{0};
    d->set_wake_hook([&] { ++wakes; });
    int ran = 0;
    std::thread other([&] { d->dispatch_main([&] { ++ran; }); });
    // Joined first, so the job is queued and the hook has been called before either is checked.
    // The hook only announces work; run_ready() still has to run it.
    other.join();
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(d->run_ready(), 1u);
    EXPECT_EQ(ran, 1);
}

}  // namespace
