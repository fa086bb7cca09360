#include "ui/base/apart_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "ui/base/executor.h"
#include "ui/base/loop_dispatcher.h"

namespace {

using namespace std::chrono_literals;

// How long a test waits at most for what must come at once.
constexpr auto kCeiling = 60s;

std::chrono::steady_clock::time_point ceiling() { return std::chrono::steady_clock::now() + kCeiling; }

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

// The program's end counts the jobs still running on threads of their own,
// and gives them until its deadline.
TEST_F(Apart, TheEndCountsTheJobsStillRunningOnThreadsOfTheirOwn) {
    auto one = background.spawn_apart("alone", [this] { door.wait(); });
    auto two = background.spawn_apart("alone", [this] { door.wait(); });
    ASSERT_TRUE(door.reached(2));
    EXPECT_EQ(dispatcher->end_background(std::chrono::steady_clock::now()), 2u);

    door.open();
    EXPECT_EQ(dispatcher->end_background(ceiling()), 0u);
}

}  // namespace
