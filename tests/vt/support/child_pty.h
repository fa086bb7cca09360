/*
 * Runs a program on a pseudo-terminal and offers its master end as a PtySource. The factory forks,
 * and the parent keeps a non-blocking master and a pidfd; reads and writes go straight to the
 * master and report errno on failure. Polling for the child's exit also reaps it, and that state
 * decides whether the pidfd is still offered and whether destruction must end the child.
 */
#pragma once
// A real pseudo-terminal with a child program, for tests and benchmarks of
// the read loop: openpty, fork, exec of an argument list, and a pidfd that
// becomes readable when the child ends. The application's own sessions use
// their own source; this one keeps only what a test needs.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "vt/pty_source.h"

namespace vt::test {

class ChildPty : public PtySource {
public:
    // Starts `argv` (argv[0] is the program's path) on a new pseudo-terminal of
    // `size`; null when any step fails.
    static std::unique_ptr<ChildPty> start(const std::vector<std::string>& argv, WindowSize size) {
        int master_fd = -1;
        int slave_fd = -1;
        winsize ws = to_winsize(size);
        if (::openpty(&master_fd, &slave_fd, nullptr, nullptr, &ws) != 0) return nullptr;
        // From here on every early return closes both ends.
        common::UniqueFd master(master_fd);
        common::UniqueFd slave(slave_fd);
        // The pointers borrow from argv's strings, and execv needs the closing null.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        const pid_t pid = ::fork();
        if (pid < 0) return nullptr;
        // Only a session leader can take a controlling terminal, so setsid comes first. Ignored
        // signals stay ignored across exec, hence the two resets. If execv fails, the child ends
        // with status 127.
        if (pid == 0) {
            ::setsid();
            ::ioctl(slave_fd, TIOCSCTTY, 0);
            ::dup2(slave_fd, 0);
            ::dup2(slave_fd, 1);
            ::dup2(slave_fd, 2);
            // When the slave already is 0, 1 or 2, closing it would close a standard stream.
            if (slave_fd > 2) ::close(slave_fd);
            ::close(master_fd);
            ::signal(SIGHUP, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            ::setenv("TERM", "xterm-256color", 1);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        // An open slave in the parent would keep the master from reporting a hangup once the child
        // is gone.
        slave.reset();
        ::fcntl(master_fd, F_SETFL, ::fcntl(master_fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(master_fd, F_SETFD, FD_CLOEXEC);
        common::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        // No object exists yet to reap the child, so it is done here.
        if (!pidfd) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return nullptr;
        }
        return std::unique_ptr<ChildPty>(new ChildPty(std::move(master), pid, std::move(pidfd)));
    }

    ~ChildPty() override {
        // A reaped pid may belong to another process, so it must not be signalled.
        if (!reaped_) {
            ::kill(pid_, SIGHUP);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    IoResult read(std::span<uint8_t> buffer) override {
        const ssize_t got = ::read(master_.get(), buffer.data(), buffer.size());
        if (got < 0) return IoResult::of_errno(errno);
        return IoResult{static_cast<std::size_t>(got), {}};
    }

    IoResult write(std::span<const uint8_t> bytes) override {
        const ssize_t put = ::write(master_.get(), bytes.data(), bytes.size());
        if (put < 0) return IoResult::of_errno(errno);
        return IoResult{static_cast<std::size_t>(put), {}};
    }

    // The pidfd of an ended child stays readable and would keep waking a poll loop, so -1 replaces
    // it after reaping.
    PtyDescriptors descriptors() const override { return {master_.get(), master_.get(), reaped_ ? -1 : pidfd_.get()}; }

    std::optional<events::ChildExit> next_child_event() override {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs.
        if (reaped_ || ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
        reaped_ = true;
        // This is the raw wait status: an exit code of 1 arrives as 256.
        return events::ChildExit{status};
    }

    void on_resize(WindowSize size) override {
        const winsize ws = to_winsize(size);
        ::ioctl(master_.get(), TIOCSWINSZ, &ws);
    }

    pid_t pid() const { return pid_; }

private:
    ChildPty(common::UniqueFd master, pid_t pid, common::UniqueFd pidfd)
        : master_(std::move(master)), pid_(pid), pidfd_(std::move(pidfd)) {}

    static winsize to_winsize(WindowSize s) {
        // Rows come before columns; 80 columns of 8 pixels give a width of 640.
        return winsize{s.lines, s.columns, static_cast<unsigned short>(s.columns * s.cell_width),
                       static_cast<unsigned short>(s.lines * s.cell_height)};
    }

    common::UniqueFd master_;
    pid_t pid_;
    common::UniqueFd pidfd_;
    bool reaped_ = false;
};

}  // namespace vt::test
