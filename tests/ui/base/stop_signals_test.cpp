// The stop signals in a child process whose main thread stands in for a UI
// thread: one stuck in a computation, one that quits in time. The child's own
// handler stands in for the backend's, which only leaves a note.

#include "ui/base/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace ui::stop_signals {
namespace {

volatile sig_atomic_t g_noted = 0;
int g_note_fd = -1;

void leave_a_note(int) {
    g_noted = 1;
    (void)::write(g_note_fd, "n", 1);
}

enum class Child { Stuck, QuitsInTime };

class StopSignals : public ::testing::Test {
protected:
    // Starts a child that installs the backend's handler and the stop signals,
    // then behaves as `kind` says once it got the signal; none when it could not be started.
    pid_t start(Child kind) {
        if (::pipe(ready_) != 0 || ::pipe(notes_) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        // The child: only calls a signal handler may make, up to its end.
        g_note_fd = notes_[1];
        struct sigaction backend {};
        backend.sa_handler = leave_a_note;
        ::sigemptyset(&backend.sa_mask);
        ::sigaction(SIGTERM, &backend, nullptr);
        end_after(std::chrono::seconds(1));
        (void)::write(ready_[1], "r", 1);
        volatile unsigned long spins = 0;
        while (kind == Child::Stuck || !g_noted) spins = spins + 1;
        ::_exit(7);  // quitting in order
    }
    // The child's wait status once it ended, or none when it still runs after `limit`.
    static std::optional<int> ended(pid_t pid, std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return status;
            ::poll(nullptr, 0, 20);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    bool wait_ready() {
        char c = 0;
        return ::read(ready_[0], &c, 1) == 1;
    }
    bool noted() {
        pollfd p{notes_[0], POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    void TearDown() override {
        for (int fd : {ready_[0], ready_[1], notes_[0], notes_[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }

    int ready_[2] = {-1, -1};
    int notes_[2] = {-1, -1};
};

TEST_F(StopSignals, EndTheProgramWhileItsUiThreadIsStuck) {
    const pid_t pid = start(Child::Stuck);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_ready());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const auto status = ended(pid, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "SIGTERM did not end a program whose UI thread is busy";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    EXPECT_TRUE(noted()) << "the backend's handler still runs";
}

TEST_F(StopSignals, AQuitInTimeEndsTheProgramInOrder) {
    const pid_t pid = start(Child::QuitsInTime);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_ready());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const auto status = ended(pid, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 7) << *status;
}

}  // namespace
}  // namespace ui::stop_signals
