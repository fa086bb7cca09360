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

#include "vt/pty_source.h"

namespace vt::test {

class ChildPty : public PtySource {
public:
    // Starts `argv` (argv[0] is the program's path) on a new pseudo-terminal of
    // `size`; null when any step fails.
    static std::unique_ptr<ChildPty> start(const std::vector<std::string>& argv, WindowSize size) {
        int master = -1;
        int slave = -1;
        winsize ws = to_winsize(size);
        if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return nullptr;
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(master);
            ::close(slave);
            return nullptr;
        }
        if (pid == 0) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(slave, 2);
            if (slave > 2) ::close(slave);
            ::close(master);
            ::signal(SIGHUP, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            ::setenv("TERM", "xterm-256color", 1);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(slave);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(master);
            return nullptr;
        }
        return std::unique_ptr<ChildPty>(new ChildPty(master, pid, pidfd));
    }

    ~ChildPty() override {
        if (!reaped_) {
            ::kill(pid_, SIGHUP);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(pidfd_);
        ::close(master_);
    }

    IoResult read(std::span<uint8_t> buffer) override {
        const ssize_t got = ::read(master_, buffer.data(), buffer.size());
        if (got < 0) return IoResult::of_errno(errno);
        return IoResult{static_cast<std::size_t>(got), {}};
    }

    IoResult write(std::span<const uint8_t> bytes) override {
        const ssize_t put = ::write(master_, bytes.data(), bytes.size());
        if (put < 0) return IoResult::of_errno(errno);
        return IoResult{static_cast<std::size_t>(put), {}};
    }

    PtyDescriptors descriptors() const override { return {master_, master_, reaped_ ? -1 : pidfd_}; }

    std::optional<events::ChildExit> next_child_event() override {
        int status = 0;
        if (reaped_ || ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
        reaped_ = true;
        return events::ChildExit{status};
    }

    void on_resize(WindowSize size) override {
        const winsize ws = to_winsize(size);
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }

    pid_t pid() const { return pid_; }

private:
    ChildPty(int master, pid_t pid, int pidfd) : master_(master), pid_(pid), pidfd_(pidfd) {}

    static winsize to_winsize(WindowSize s) {
        return winsize{s.lines, s.columns, static_cast<unsigned short>(s.columns * s.cell_width),
                       static_cast<unsigned short>(s.lines * s.cell_height)};
    }

    int master_;
    pid_t pid_;
    int pidfd_;
    bool reaped_ = false;
};

}  // namespace vt::test
