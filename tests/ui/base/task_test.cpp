/*
 * Exercises tasks, channels and the waker on a TestApp, where nothing runs until the test calls
 * run_until_parked() or advance_clock(), so each interleaving is fixed. Ownership runs through
 * most tests: a Task handle keeps its job alive, dropping or replacing it cancels the job, and
 * detach() leaves the job to the app. Coroutines that touch an entity hold it weakly and go
 * through update(), which fails once the entity is gone. Channels and the waker bring in work from
 * other threads, which also waits for the dispatcher.
 */
#include "ui/app/app.h"
#include "ui/app/test_app.h"
#include "ui/base/channel.h"
#include "ui/base/task_lines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ui::AsyncApp;
using ui::Context;
using ui::Task;
using ui::WeakEntity;
using ui::headless::TestApp;

// `pending` lives inside the entity, so assigning to it cancels the earlier task and releasing the
// entity cancels the current one.
struct Saver {
    int saves = 0;
    Task<void> pending;
};

TEST(Task, ForegroundJobRunsOnlyWhenTheDispatcherRuns) {
    TestApp t;
    int ran = 0;
    // spawn() only queues the job, even on the thread that will run it.
    auto task = t.app().foreground_executor().spawn([&] { return ++ran; });
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(task.is_ready());
    t.run_until_parked();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(task.is_ready());
}

TEST(Task, DroppedBeforeItRunsNeverRuns) {
    TestApp t;
    int ran = 0;
    {
        // Both handles end with this block, before the dispatcher has run, so neither the
        // foreground nor the background job may start later.
        auto fg = t.app().foreground_executor().spawn([&] { ++ran; });
        auto bg = t.app().background_executor().spawn([&] { ++ran; });
    }
    t.run_until_parked();
    EXPECT_EQ(ran, 0);
}

TEST(Task, DetachedJobRunsWithoutAHandle) {
    TestApp t;
    int ran = 0;
    t.app().foreground_executor().spawn([&] { ++ran; }).detach();
    t.run_until_parked();
    EXPECT_EQ(ran, 1);
}

TEST(Task, CoroutineWaitsOnTimersOfTheFakeClock) {
    TestApp t;
    std::vector<std::string> log;
    auto task = t.app().spawn([&](AsyncApp cx) -> Task<int> {
        log.push_back("start");
        co_await cx.timer(500ms);
        log.push_back("after 500");
        co_await cx.timer(100ms);
        log.push_back("after 600");
        co_return 42;
    });
    t.run_until_parked();
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    // One millisecond short of the first timer, to show that it does not fire early.
    t.advance_clock(499ms);
    EXPECT_EQ(log.size(), 1u);
    t.advance_clock(1ms);
    EXPECT_EQ(log.back(), "after 500");
    // The second wait began when the first ended, at 500 ms, so it is over at 600.
    t.advance_clock(100ms);
    EXPECT_EQ(log.back(), "after 600");
    EXPECT_TRUE(task.is_ready());
}

TEST(Task, TimersFireInDeadlineOrderAtTheirOwnInstant) {
    TestApp t;
    std::vector<std::pair<int, std::chrono::milliseconds>> fired;
    const auto start = t.app().clock().now();
    auto at = [&](int id, std::chrono::milliseconds d) {
        // The coroutine runs after at() has returned, so it copies the parameters; only what
        // belongs to the test itself is taken by reference.
        t.app()
            .spawn([&, id, d, start](AsyncApp cx) -> Task<void> {
                co_await cx.timer(d);
                fired.emplace_back(id, std::chrono::duration_cast<std::chrono::milliseconds>(cx.clock().now() - start));
            })
            .detach();
    };
    at(1, 300ms);
    at(2, 100ms);
    at(3, 100ms);
    at(4, 200ms);
    // One step of a second passes all four deadlines, yet each coroutine reads the time of its
    // own, because the clock halts at every deadline on the way. The two at 100 ms keep the order
    // in which they were started.
    t.advance_clock(1s);
    EXPECT_EQ(fired,
              (std::vector<std::pair<int, std::chrono::milliseconds>>{{2, 100ms}, {3, 100ms}, {4, 200ms}, {1, 300ms}}));
}

TEST(Task, CancellingAWaitingCoroutineDestroysItsFrame) {
    TestApp t;
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    bool finished = false;
    // The only strong reference moves into the coroutine, so `watch` tells whether that is still
    // alive.
    auto task = t.app().spawn([&, held = std::move(alive)](AsyncApp cx) -> Task<void> {
        co_await cx.timer(1s);
        finished = true;
    });
    t.run_until_parked();
    EXPECT_FALSE(watch.expired());  // the captured value lives with the frame
    // The frame goes at once, without a run of the dispatcher, and its timer can no longer resume
    // it.
    task = {};
    EXPECT_TRUE(watch.expired());
    t.advance_clock(2s);
    EXPECT_FALSE(finished);
}

TEST(Task, ReplacingAPendingTaskCancelsTheOldOne) {
    // The debounced save: each change restarts a 500 ms wait; only the last saves.
    TestApp t;
    auto saver = t.app().new_entity<Saver>([](Context<Saver>&) { return Saver{}; });
    auto change = [&] {
        saver.update(t.app(), [](Saver& s, Context<Saver>& cx) {
            // The assignment drops the task of the previous change, and its wait with it.
            s.pending = cx.spawn([](WeakEntity<Saver> self, AsyncApp cx) -> Task<void> {
                co_await cx.timer(500ms);
                (void)self.update(cx, [](Saver& s, Context<Saver>&) { ++s.saves; });
            });
        });
    };
    // Changes come at 0, 300 and 600 ms. The first two waits would have ended at 500 and 800 and
    // are cancelled; the last ends at 1100, so nothing is saved at 1099 and exactly one save
    // follows.
    change();
    t.advance_clock(300ms);
    change();
    t.advance_clock(300ms);
    change();
    t.advance_clock(499ms);
    EXPECT_EQ(saver.read(t.app()).saves, 0);
    t.advance_clock(1ms);
    EXPECT_EQ(saver.read(t.app()).saves, 1);
}

TEST(Task, TaskOwnedByAnEntityEndsWithIt) {
    TestApp t;
    int ticks = 0;
    auto saver = t.app().new_entity<Saver>([&](Context<Saver>& cx) {
        Saver s;
        s.pending = cx.spawn([&ticks](WeakEntity<Saver> self, AsyncApp cx) -> Task<void> {
            while (true) {
                co_await cx.timer(100ms);
                // The entity may have gone during the wait, so the loop asks before each step.
                if (!self.alive()) co_return;
                ++ticks;
            }
        });
        return s;
    });
    // Ticks at 100, 200 and 300 ms; the fourth would come at 400.
    t.advance_clock(350ms);
    EXPECT_EQ(ticks, 3);
    // The last handle to the entity: the entity goes, and the task it holds goes with it, leaving
    // nothing queued in the dispatcher.
    saver = {};
    t.advance_clock(1s);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(t.dispatcher().pending_main(), 0u);
}

TEST(Task, DetachedTaskHoldingAWeakEntitySeesItGo) {
    TestApp t;
    auto saver = t.app().new_entity<Saver>([](Context<Saver>&) { return Saver{}; });
    std::string outcome;
    saver.update(t.app(), [&](Saver&, Context<Saver>& cx) {
        // Detached, so it outlives the entity, unlike a task kept in `pending`. It must hold no
        // strong handle, or the entity would stay until the timer fired.
        cx.spawn([&outcome](WeakEntity<Saver> self, AsyncApp cx) -> Task<void> {
              co_await cx.timer(1s);
              // The lambda is not run for a released entity; update() returns an error instead,
              // which has to be checked.
              auto r = self.update(cx, [](Saver& s, Context<Saver>&) { ++s.saves; });
              outcome = r ? "updated" : r.error().message();
          }).detach();
    });
    saver = {};
    t.advance_clock(1s);
    EXPECT_EQ(outcome, "entity released");
}

TEST(Task, AwaitsBackgroundResultsAndOtherTasks) {
    TestApp t;
    std::vector<std::string> log;
    auto task = t.app().spawn([&](AsyncApp cx) -> Task<std::string> {
        int n = co_await cx.background().spawn([] { return 20; });
        log.push_back("background gave " + std::to_string(n));
        auto inner = cx.spawn([](AsyncApp cx) -> Task<int> {
            co_await cx.timer(10ms);
            co_return 22;
        });
        // Awaiting takes the task over, hence the move: its result can be fetched once.
        int m = co_await std::move(inner);
        co_return std::to_string(n + m);
    });
    // The outer coroutine now owns the first, and needs `mutable` to move it out of its capture.
    auto outer = t.app().spawn([&, task = std::move(task)](AsyncApp) mutable -> Task<void> {
        log.push_back("result " + co_await std::move(task));
    });
    // Gets as far as it can without time passing: the background result is in, the inner timer of
    // 10 ms is not. After that, 20 + 22 gives 42.
    t.run_until_parked();
    EXPECT_EQ(log, (std::vector<std::string>{"background gave 20"}));
    t.advance_clock(10ms);
    EXPECT_EQ(log, (std::vector<std::string>{"background gave 20", "result 42"}));
}

// The parameters are values and so live in the coroutine's frame; `a` and `b` are still there
// after the wait.
Task<int> add_later(AsyncApp cx, int a, int b) {
    co_await cx.timer(5ms);
    co_return a + b;
}

TEST(Task, PlainCoroutineStartsWhenAwaited) {
    TestApp t;
    int result = 0;
    // add_later() is awaited directly, without a spawn of its own, and its timer resumes both
    // coroutines in turn.
    auto task = t.app().spawn([&](AsyncApp cx) -> Task<void> { result = co_await add_later(cx, 2, 3); });
    t.advance_clock(5ms);
    EXPECT_EQ(result, 5);
}

TEST(Task, CoroutineMayTakeItsArgumentsByReference) {
    TestApp t;
    auto saver = t.app().new_entity<Saver>([](Context<Saver>&) { return Saver{}; });
    saver.update(t.app(), [](Saver& s, Context<Saver>& cx) {
        // The references outlast the first wait only because spawn() keeps the arguments as long
        // as the coroutine; on its own stack they would be gone by the time the timer fires.
        s.pending = cx.spawn([](WeakEntity<Saver>& self, AsyncApp& cx) -> Task<void> {
            co_await cx.timer(1ms);
            (void)self.update(cx, [](Saver& s, Context<Saver>&) { ++s.saves; });
        });
    });
    t.advance_clock(1ms);
    EXPECT_EQ(saver.read(t.app()).saves, 1);
}

TEST(Task, ReadyTaskAwaitsWithoutWaiting) {
    TestApp t;
    int got = 0;
    auto task = t.app().spawn([&](AsyncApp) -> Task<void> {
        got = co_await Task<int>::ready(9);
        co_await Task<void>::ready();
        co_await Task<void>();  // an empty task is finished
    });
    // No clock step is needed: none of the three awaits waits for anything.
    t.run_until_parked();
    EXPECT_EQ(got, 9);
}

TEST(Task, ACoroutineThatDropsItsOwnHandleEndsAfterItsStep) {
    TestApp t;
    auto saver = t.app().new_entity<Saver>([](Context<Saver>&) { return Saver{}; });
    int steps = 0;
    saver.update(t.app(), [&](Saver& s, Context<Saver>& cx) {
        // Clears the very handle that owns it while it is running. The frame has to survive until
        // the coroutine next suspends, and is not resumed after that: the first step counts, the
        // one behind the timer never does.
        s.pending = cx.spawn([&steps](WeakEntity<Saver> self, AsyncApp cx) -> Task<void> {
            ++steps;
            (void)self.update(cx, [](Saver& s, Context<Saver>&) { s.pending = {}; });
            co_await cx.timer(1ms);
            ++steps;
        });
    });
    t.advance_clock(1s);
    EXPECT_EQ(steps, 1);
}

TEST(Task, AppGoneMakesAsyncUpdatesFail) {
    TestApp t;
    // The async context does not keep the app alive, so every update through it can fail and
    // returns a result to check.
    auto cx = t.app().to_async();
    EXPECT_TRUE(cx.update([](ui::App&) { return 1; }).has_value());
    t.reset_app();
    auto r = cx.update([](ui::App&) { return 1; });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "app released");
}

TEST(Task, DetachedWaitingTaskEndsWithTheApp) {
    TestApp t;
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    // No handle is left to cancel this, and its timer is a day away: only the end of the app can
    // free the frame and what it holds.
    t.app()
        .spawn([held = std::move(alive)](AsyncApp cx) -> Task<void> { co_await cx.timer(std::chrono::hours(24)); })
        .detach();
    t.run_until_parked();
    EXPECT_FALSE(watch.expired());
    t.reset_app();
    EXPECT_TRUE(watch.expired());
}

// The 3 bounds the tasks waiting in all lines together, as the test below fills it with two in one
// line and one in another.
struct Lines {
    ui::TaskLines lines{3};
    std::vector<std::string> ended;
};

// Waits for the task queued before it in its line, then `wait` on the clock.
Task<void> queued(Task<void> before, std::string key, std::string name, std::chrono::milliseconds wait,
                  WeakEntity<Lines> self, AsyncApp cx) {
    // Its own wait starts only after the task before it has ended, so a short task cannot overtake
    // a long one.
    co_await std::move(before);
    co_await cx.timer(wait);
    (void)self.update(cx, [&](Lines& l, Context<Lines>&) {
        l.ended.push_back(name);
        // Without this the task would go on being counted as waiting, and the lines would stay
        // full.
        l.lines.ended(key);
    });
}

// The tasks of a line end in the order they were queued, each once the one
// before it has, while another line goes on beside one held up; as many as
// may wait fill the lines until one ends.
TEST(TaskLines, ALineKeepsItsOrderWhileAnotherGoesOnBesideIt) {
    TestApp t;
    auto owner = t.app().new_entity<Lines>([](Context<Lines>&) { return Lines{}; });
    const auto queue = [&](const std::string& key, const std::string& name, std::chrono::milliseconds wait) {
        owner.update(t.app(), [&](Lines& l, Context<Lines>& cx) {
            l.lines.queue(key, [&](Task<void> before) {
                return cx.spawn(
                    [before = std::move(before), key, name, wait](WeakEntity<Lines> self, AsyncApp acx) mutable {
                        // Everything is passed by value, so the coroutine does not depend on the
                        // captures of this lambda.
                        return queued(std::move(before), key, name, wait, self, acx);
                    });
            });
        });
    };
    const auto ended = [&] { return owner.read(t.app()).ended; };
    queue("slow", "slow first", 100ms);
    queue("slow", "slow second", 1ms);
    queue("quick", "quick", 1ms);
    EXPECT_TRUE(owner.read(t.app()).lines.full());
    // "quick" ends after 1 ms. "slow second" needs no more than that, but has not begun, since
    // "slow first" runs until 100 ms.
    t.advance_clock(1ms);
    EXPECT_EQ(ended(), std::vector<std::string>{"quick"});
    EXPECT_EQ(owner.read(t.app()).lines.waiting(), 2u);
    EXPECT_FALSE(owner.read(t.app()).lines.full());
    queue("quick", "quick again", 1ms);
    // Reaches 100 ms: "quick again" ended at 2 ms, "slow first" ends now, and "slow second" begins
    // its single millisecond, to end at 101.
    t.advance_clock(99ms);
    EXPECT_EQ(ended(), (std::vector<std::string>{"quick", "quick again", "slow first"}));
    t.advance_clock(1ms);
    EXPECT_EQ(ended(), (std::vector<std::string>{"quick", "quick again", "slow first", "slow second"}));
    EXPECT_EQ(owner.read(t.app()).lines.waiting(), 0u);
}

TEST(Channel, ReceiverTaskGetsItemsInOrderThenTheEnd) {
    TestApp t;
    auto [tx, rx] = ui::channel<int>();
    std::vector<int> got;
    bool ended = false;
    auto pump = t.app().spawn([&, rx = std::move(rx)](AsyncApp) mutable -> Task<void> {
        while (auto item = co_await rx.recv()) {
            got.push_back(*item);
            while (auto more = rx.try_recv()) got.push_back(*more);  // drain the batch
        }
        ended = true;
    });
    // Parks the receiver on an empty channel first, so that the sends have to wake it.
    t.run_until_parked();
    tx.send(1);
    tx.send(2);
    t.run_until_parked();
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    {
        // A copy is a sender of its own; when it ends, the channel stays open because `tx` is
        // still there.
        auto tx2 = tx;
        tx2.send(3);
    }
    EXPECT_FALSE(ended);
    // The 3 is still unread at this point, and the receiver gets it before it learns of the end.
    tx.close();
    t.run_until_parked();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(ended);
}

TEST(Channel, SendFromAnotherThreadWakesTheReceiver) {
    TestApp t;
    auto [tx, rx] = ui::channel<std::string>();
    std::vector<std::string> got;
    auto pump = t.app().spawn([&, rx = std::move(rx)](AsyncApp) mutable -> Task<void> {
        while (auto item = co_await rx.recv()) got.push_back(*item);
    });
    t.run_until_parked();
    std::thread reader([tx = std::move(tx)]() mutable {
        for (int i = 0; i < 100; ++i) tx.send(std::to_string(i));
    });
    // After the join all 100 items are queued, so a single run delivers them, in the order they
    // were sent.
    reader.join();
    t.run_until_parked();
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.front(), "0");
    EXPECT_EQ(got.back(), "99");
}

TEST(Channel, SendingToAGoneReceiverFails) {
    auto [tx, rx] = ui::channel<int>();
    // Sending needs a receiver that exists, not one that is waiting.
    EXPECT_TRUE(tx.send(1));
    { auto dropped = std::move(rx); }
    EXPECT_FALSE(tx.send(2));
}

TEST(Channel, AWeakSenderWakesTheReceiverButDoesNotKeepTheChannelOpen) {
    TestApp t;
    auto [tx, rx] = ui::channel<int>();
    const ui::WeakSender<int> weak = tx.weak();
    std::vector<int> got;
    bool ended = false;
    auto pump = t.app().spawn([&, rx = std::move(rx)](AsyncApp) mutable -> Task<void> {
        while (auto item = co_await rx.recv()) got.push_back(*item);
        ended = true;
    });
    t.run_until_parked();
    EXPECT_TRUE(weak.send(1));
    t.run_until_parked();
    EXPECT_EQ(got, std::vector<int>{1});
    // Closes the only full sender; the weak one does not count, so the receiver's loop ends.
    tx.close();
    t.run_until_parked();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(weak.send(2)) << "every sender is gone";
    // A weak sender made without a channel just reports failure.
    EXPECT_FALSE(ui::WeakSender<int>().send(3));
}

TEST(Waker, PostsWorkIntoAnUpdateFromAnotherThread) {
    TestApp t;
    t.app().set_global(std::string("before"));
    auto waker = t.app().waker();
    // The posted function does not run on this thread. It waits for the dispatcher, so the global
    // still reads "before" even after the join.
    std::thread other([waker] { waker.post([](ui::App& app) { app.set_global(std::string("after")); }); });
    other.join();
    EXPECT_EQ(t.app().global<std::string>(), "before");
    t.run_until_parked();
    EXPECT_EQ(t.app().global<std::string>(), "after");
}

}  // namespace
