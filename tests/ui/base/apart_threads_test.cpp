#include "ui/base/apart_threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ui/base/executor.h"
#include "ui/base/loop_dispatcher.h"

namespace {

using namespace std::chrono_literals;

// How long a test waits at most for what must come at once.
constexpr auto kCeiling = 60s;

std::chrono::steady_clock::time_point ceiling() { return std::chrono::steady_clock::now() + kCeiling; }

std::string thread_name() {
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return name;
}

// A door the test's jobs wait at, as a look into a mount that stopped
// answering does, until the test opens it; it counts the jobs that reached it.
class Door {
public:
    // Waits at the door until it opens.
    void wait() {
        std::unique_lock lock(mutex_);
        ++reached_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Whether `n` jobs wait at the door, within the ceiling.
    bool reached(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_until(lock, ceiling(), [&] { return reached_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t reached_ = 0;
    bool open_ = false;
};

bool comes(std::promise<void>& ran) { return ran.get_future().wait_until(ceiling()) == std::future_status::ready; }

// Each test opens the door and ends the background work before its locals,
// which its jobs use, go; a test that stopped short still ends it here.
class Apart : public ::testing::Test {
protected:
    void TearDown() override {
        door.open();
        EXPECT_EQ(dispatcher->end_background(ceiling()), 0u);
    }

    std::shared_ptr<ui::LoopDispatcher> dispatcher =
        std::make_shared<ui::LoopDispatcher>(std::make_shared<ui::SystemClock>(), 1);
    ui::BackgroundExecutor background{dispatcher};
    Door door;
};

// A line whose job waits holds up the jobs queued behind it alone: another
// folder's line, another kind of work in the same folder, and the pool go on.
TEST_F(Apart, ALineWhoseJobWaitsHoldsUpItsOwnJobsAlone) {
    auto waits = background.spawn_in_line("/hung", "read", [this] { door.wait(); });
    std::atomic<bool> behind{false};
    auto after = background.spawn_in_line("/hung", "read", [&] { behind = true; });
    ASSERT_TRUE(door.reached(1));

    std::promise<void> elsewhere, other_kind, pool;
    auto a = background.spawn_in_line("/local", "read", [&] { elsewhere.set_value(); });
    auto b = background.spawn_in_line("/hung", "list", [&] { other_kind.set_value(); });
    auto c = background.spawn([&] { pool.set_value(); });
    EXPECT_TRUE(comes(elsewhere)) << "another folder's line";
    EXPECT_TRUE(comes(other_kind)) << "another kind of work in the same folder";
    EXPECT_TRUE(comes(pool)) << "the pool";
    EXPECT_FALSE(behind.load());

    door.open();
    EXPECT_EQ(dispatcher->end_background(ceiling()), 0u);
    EXPECT_TRUE(behind.load());
}

// The jobs of a line run in the order they were queued, each once the one
// before has ended, on a thread named for the line's kind of work.
TEST_F(Apart, ALinesJobsRunInTheirOrderOneAtATimeOnItsThread) {
    std::mutex mutex;
    std::vector<int> ran;
    std::set<std::string> names;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<ui::Task<void>> tasks;
    for (int i = 0; i < 100; ++i) {
        tasks.push_back(background.spawn_in_line("/folder", "in order", [&, i] {
            if (inside.fetch_add(1) != 0) overlapped = true;
            std::this_thread::yield();
            {
                std::lock_guard lock(mutex);
                ran.push_back(i);
                names.insert(thread_name());
            }
            inside.fetch_sub(1);
        }));
    }
    EXPECT_EQ(dispatcher->end_background(ceiling()), 0u);
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) expected[i] = i;
    EXPECT_EQ(ran, expected);
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(names, std::set<std::string>{"in order"});
}

// A job whose task is dropped before it begins never runs: it leaves its
// line as soon as another is queued there, while the job before it still
// waits, and the line goes on with the next one once that one ends.
TEST_F(Apart, AJobDroppedBeforeItBeganNeverRunsNorStaysInItsLine) {
    auto waits = background.spawn_in_line("/folder", "read", [this] { door.wait(); });
    ASSERT_TRUE(door.reached(1));
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    std::atomic<bool> dropped_ran{false};
    {
        auto dropped = background.spawn_in_line("/folder", "read", [&, held = std::move(held)] { dropped_ran = true; });
    }
    std::promise<void> next;
    auto queued = background.spawn_in_line("/folder", "read", [&] { next.set_value(); });
    EXPECT_TRUE(watch.expired()) << "the dropped job is still in its line, with all it holds";

    door.open();
    EXPECT_TRUE(comes(next));
    EXPECT_EQ(dispatcher->end_background(ceiling()), 0u);
    EXPECT_FALSE(dropped_ran.load());
}

// Past the most lines that have a thread of their own, a line's jobs run on
// the pool, still one after another, rather than wait for a thread.
TEST_F(Apart, PastTheMostLinesWithThreadsALinesJobsRunOnThePool) {
    std::vector<ui::Task<void>> waiting;
    for (std::size_t i = 0; i < ui::ApartThreads::kMostLines; ++i) {
        waiting.push_back(background.spawn_in_line(fmt::format("/hung/{}", i), "read", [this] { door.wait(); }));
    }
    ASSERT_TRUE(door.reached(ui::ApartThreads::kMostLines));

    std::mutex mutex;
    std::vector<std::string> ran;
    std::promise<void> second;
    auto one = background.spawn_in_line("/past", "read", [&] {
        std::lock_guard lock(mutex);
        ran.push_back("first on " + thread_name());
    });
    auto two = background.spawn_in_line("/past", "read", [&] {
        {
            std::lock_guard lock(mutex);
            ran.push_back("second on " + thread_name());
        }
        second.set_value();
    });
    EXPECT_TRUE(comes(second));

    door.open();
    EXPECT_EQ(dispatcher->end_background(ceiling()), 0u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first on background", "second on background"}));
}

// The program's end counts the jobs still running on threads of their own,
// alone or in a line, and gives them until its deadline.
TEST_F(Apart, TheEndCountsTheJobsStillRunningOnThreadsOfTheirOwn) {
    auto alone = background.spawn_apart("alone", [this] { door.wait(); });
    auto lined = background.spawn_in_line("/folder", "read", [this] { door.wait(); });
    ASSERT_TRUE(door.reached(2));
    EXPECT_EQ(dispatcher->end_background(std::chrono::steady_clock::now()), 2u);

    door.open();
    EXPECT_EQ(dispatcher->end_background(ceiling()), 0u);
}

}  // namespace
