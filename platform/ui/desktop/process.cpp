#include "ui/desktop/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_fd.h"

extern char** environ;

namespace ui::desktop {
namespace {

using Fd = common::UniqueFd;

// Reads and writes move at most this much per wake-up: one default pipe buffer.
constexpr std::size_t kChunk = 64 * 1024;

ChildError failure(ChildStep step, std::string message) { return ChildError{step, Error(std::move(message))}; }

bool pipe_pair(Fd& read_end, Fd& write_end) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) < 0) return false;
    read_end = Fd(p[0]);
    write_end = Fd(p[1]);
    return true;
}

bool set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Our environment without the removed names and with the set ones.
std::vector<std::string> environment(const ChildRun& run) {
    auto dropped = [&](std::string_view name) {
        if (std::find(run.unset.begin(), run.unset.end(), name) != run.unset.end()) return true;
        return std::any_of(run.set.begin(), run.set.end(), [&](const auto& kv) { return kv.first == name; });
    };
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        if (!dropped(entry.substr(0, entry.find('=')))) env.emplace_back(entry);
    }
    for (const auto& [name, value] : run.set) env.push_back(name + "=" + value);
    return env;
}

// SIGPIPE blocked on this thread while it writes to the child; a SIGPIPE that
// one of our writes raised is taken back before the mask is restored, so the
// failed write shows only as EPIPE.
class QuietPipe {
public:
    QuietPipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~QuietPipe() {
        if (raised_ && !was_pending_) {
            const timespec zero{};
            while (::sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {}
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void raised() { raised_ = true; }

private:
    sigset_t pipe_;
    sigset_t old_;
    bool was_pending_ = false;
    bool raised_ = false;
};

// The running child and the descriptors we hold on it.
struct Child {
    pid_t pid = -1;
    Fd pidfd;
    Fd in;
    Fd out;
    Fd err;
    std::optional<int> status;

    bool reap(int flags) {
        int st = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &st, flags);
        } while (r < 0 && errno == EINTR);
        if (r == pid) status = st;
        return r == pid;
    }
    // The whole process group goes, then the child is reaped.
    void kill() {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        if (!status) reap(0);
    }
};

// Sanitizers keep their own books of memory and threads, which a child that
// shares our memory would write to: their builds fork.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kForkChild = true;
#else
constexpr bool kForkChild = false;
#endif

// Where a program named without "/" may be, in the order to try: each folder
// of our PATH (an empty entry is the current folder), as execvp searches.
std::vector<std::string> program_candidates(const std::string& program) {
    if (program.find('/') != std::string::npos) return {program};
    const char* path = ::getenv("PATH");
    const std::string_view folders = path ? path : "/bin:/usr/bin";
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t colon = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = folders.substr(start, colon - start);
        out.push_back(fmt::format("{}/{}", folder.empty() ? "." : folder, program));
        start = colon + 1;
    }
    return out;
}

// Everything the child works from until its exec, made before the fork:
// between vfork and exec only async-signal-safe calls happen, on the memory
// the parent lends, and nothing is allocated or written that the parent reads.
struct Launch {
    std::vector<std::string> candidates;
    std::vector<char*> argv;
    std::vector<char*> envp;
    const char* folder = nullptr;
    int in = -1;  // -1: the null device
    int out = -1;
    int err = -1;
    // The write end of a close-on-exec pipe: the errno of a step that failed.
    int report = -1;
    pid_t parent = 0;
};

// Tells the parent why the child could not run the program, and ends it.
[[noreturn]] void child_failed(int report, int error) {
    [[maybe_unused]] const ssize_t n = ::write(report, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void exec_child(const Launch& l) {
    auto fail = [&](int error) { child_failed(l.report, error); };
    // Killed with this process, however it ends (a SIGKILL, a crash), so that
    // a child blocked for good (a git reading a FIFO) never outlives it. The
    // signal follows the thread that forks, which waits for the child in
    // `run_child` until it has reaped it, so it never comes while we live. A
    // parent that ended before the request was made sends nothing: look.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
    if (::getppid() != l.parent) ::_exit(127);
    // Default dispositions for every signal and an empty mask, whatever ours are.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A group of its own: stopping the run kills the program and what it started.
    if (::setpgid(0, 0) != 0) fail(errno);

    const int in = l.in >= 0 ? l.in : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0) fail(errno);
    // Each moved above the standard three first, so none is overwritten
    // before it is copied, whichever numbers our own ends got.
    const int from[3] = {::fcntl(in, F_DUPFD_CLOEXEC, 3), ::fcntl(l.out, F_DUPFD_CLOEXEC, 3),
                         ::fcntl(l.err, F_DUPFD_CLOEXEC, 3)};
    for (int fd = 0; fd < 3; ++fd) {
        if (from[fd] < 0) fail(errno);
        if (::dup2(from[fd], fd) < 0) fail(errno);
    }
    // Whatever someone opened without close-on-exec stays ours. Marked rather
    // than closed, so the report still says why an exec failed.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        struct rlimit limit {};
        const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min<rlim_t>(limit.rlim_cur, 1 << 16) : 1024;
        for (int fd = 3; fd < static_cast<int>(top); ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (l.folder && ::chdir(l.folder) != 0) fail(errno);

    // As execvp: a folder where the program is not goes on to the next; one
    // where it may not be run is remembered, and said if no other has it.
    bool denied = false;
    for (const auto& candidate : l.candidates) {
        ::execve(candidate.c_str(), l.argv.data(), l.envp.data());
        if (errno == EACCES) {
            denied = true;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            fail(errno);
        }
    }
    child_failed(l.report, denied ? EACCES : ENOENT);
}

// Starts the child on this thread: its pid, or -1 with errno set. Out of
// line, so that nothing of the caller's lives across the vfork; our signals
// stay blocked until the child has its own dispositions.
[[gnu::noinline]] pid_t start_child(const Launch& launch) {
    sigset_t all;
    sigset_t old_mask;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old_mask);
    const pid_t pid = kForkChild ? ::fork() : ::vfork();
    if (pid == 0) exec_child(launch);
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    errno = error;
    return pid;
}

std::expected<Child, ChildError> spawn(const ChildRun& run) {
    Child child;
    Fd in_read;
    Fd out_write;
    Fd err_write;
    Fd report_read;
    Fd report_write;
    if (!run.input.empty() && !pipe_pair(in_read, child.in))
        return std::unexpected(failure(ChildStep::Start, os_error(errno)));
    if (!pipe_pair(child.out, out_write) || !pipe_pair(child.err, err_write) || !pipe_pair(report_read, report_write)) {
        return std::unexpected(failure(ChildStep::Start, os_error(errno)));
    }

    std::vector<std::string> args;
    args.reserve(run.arguments.size() + 1);
    args.push_back(run.program);
    args.insert(args.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> env = environment(run);
    Launch launch;
    launch.candidates = program_candidates(run.program);
    for (auto& a : args) launch.argv.push_back(a.data());
    launch.argv.push_back(nullptr);
    for (auto& e : env) launch.envp.push_back(e.data());
    launch.envp.push_back(nullptr);
    if (run.folder) launch.folder = run.folder->c_str();
    launch.in = in_read ? in_read.get() : -1;
    launch.out = out_write.get();
    launch.err = err_write.get();
    launch.report = report_write.get();
    launch.parent = ::getpid();

    child.pid = start_child(launch);
    if (child.pid < 0) return std::unexpected(failure(ChildStep::Start, os_error(errno)));
    // The report's only other write end closes with the exec (or the child's end).
    report_write.reset();
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report_read.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        child.reap(0);
        return std::unexpected(failure(ChildStep::Start, os_error(error)));
    }

    // From here on the child exists and every way out reaps it.
    // glibc 2.36 declares pidfd_open without C linkage, so the system call is made directly.
    child.pidfd = Fd(static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0)));
    for (Fd* fd : {&child.in, &child.out, &child.err}) {
        if (*fd && !set_nonblocking(fd->get())) {
            const int e = errno;
            child.kill();
            return std::unexpected(failure(ChildStep::Wait, os_error(e)));
        }
    }
    return child;
}

// Appends what one read gives; false at the end of the stream or on an error.
// The chunk is left uninitialised and only what the read gives is appended:
// zeroing a whole chunk ahead of each read would touch pages a short answer
// never fills, and the thread's heap would keep them resident after the text
// is gone.
bool read_some(int fd, std::string& into, bool& again) {
    const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
    ssize_t n;
    do {
        n = ::read(fd, chunk.get(), kChunk);
    } while (n < 0 && errno == EINTR);
    again = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (n > 0) into.append(chunk.get(), static_cast<std::size_t>(n));
    return n > 0;
}

void keep_tail(std::string& err, std::size_t limit) {
    if (err.size() > limit) err.erase(0, err.size() - limit);
}

}  // namespace

StopFlag::StopFlag() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopFlag::~StopFlag() = default;

void StopFlag::stop() {
    if (stopped_.exchange(true, std::memory_order_acq_rel)) return;
    if (fd_) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_.get(), &one, sizeof one);
    }
}

bool ExitStatus::success() const { return WIFEXITED(raw_) && WEXITSTATUS(raw_) == 0; }

std::optional<int> ExitStatus::code() const {
    if (WIFEXITED(raw_)) return WEXITSTATUS(raw_);
    return std::nullopt;
}

std::string ExitStatus::text() const {
    if (WIFEXITED(raw_)) return fmt::format("exit status: {}", WEXITSTATUS(raw_));
    if (WIFSIGNALED(raw_)) {
        const int sig = WTERMSIG(raw_);
        const char* abbrev = ::sigabbrev_np(sig);
        std::string out = abbrev ? fmt::format("signal: {} (SIG{})", sig, abbrev) : fmt::format("signal: {}", sig);
        if (WCOREDUMP(raw_)) out += " (core dumped)";
        return out;
    }
    return fmt::format("wait status: {}", raw_);
}

std::expected<Captured, ChildError> run_child(const ChildRun& run) {
    if (run.stop && run.stop->stopped()) return std::unexpected(failure(ChildStep::Start, "stopped"));
    auto spawned = spawn(run);
    if (!spawned) return std::unexpected(std::move(spawned.error()));
    Child& child = *spawned;

    QuietPipe quiet;
    std::string out;
    std::string err;
    std::optional<Error> input_error;
    std::size_t written = 0;
    const int stop_fd = run.stop ? run.stop->fd() : -1;
    // Without a descriptor to wake on, the loop looks again this often.
    const bool must_tick = !child.pidfd || (run.stop && stop_fd < 0);
    constexpr int kTickMs = 20;
    using Clock = std::chrono::steady_clock;
    const std::optional<Clock::time_point> deadline =
        run.time_limit ? std::optional(Clock::now() + *run.time_limit) : std::nullopt;
    // How long one poll may wait: until the next tick, the deadline, or a wake-up.
    auto wait_ms = [&]() -> int {
        int ms = must_tick ? kTickMs : -1;
        if (!deadline) return ms;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        const int until = static_cast<int>(std::clamp<int64_t>(left, 0, 60'000));
        return ms < 0 ? until : std::min(ms, until);
    };

    auto write_some = [&]() {
        const std::size_t n = std::min(kChunk, run.input.size() - written);
        ssize_t w;
        do {
            w = ::write(child.in.get(), run.input.data() + written, n);
        } while (w < 0 && errno == EINTR);
        if (w >= 0) {
            written += static_cast<std::size_t>(w);
            if (written == run.input.size()) child.in.reset();
            return;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EPIPE) quiet.raised();
        input_error = Error::os(errno);
        child.in.reset();
    };
    auto stopped = [&](std::string message) {
        child.kill();
        return std::unexpected(failure(ChildStep::Wait, std::move(message)));
    };

    while (!child.status) {
        if (run.stop && run.stop->stopped()) return stopped("stopped");
        if (out.size() > run.output_limit) return stopped(fmt::format("printed more than {} bytes", run.output_limit));
        if (deadline && Clock::now() >= *deadline) {
            return stopped(fmt::format("ran past {} ms", run.time_limit->count()));
        }

        pollfd fds[5];
        nfds_t n = 0;
        int at_in = -1, at_out = -1, at_err = -1, at_pid = -1;
        if (child.in) at_in = static_cast<int>(n), fds[n++] = {child.in.get(), POLLOUT, 0};
        if (child.out) at_out = static_cast<int>(n), fds[n++] = {child.out.get(), POLLIN, 0};
        if (child.err) at_err = static_cast<int>(n), fds[n++] = {child.err.get(), POLLIN, 0};
        if (child.pidfd) at_pid = static_cast<int>(n), fds[n++] = {child.pidfd.get(), POLLIN, 0};
        if (stop_fd >= 0) fds[n++] = {stop_fd, POLLIN, 0};

        const int ready = ::poll(fds, n, wait_ms());
        if (ready < 0) {
            if (errno == EINTR) continue;
            return stopped(fmt::format("poll failed: {}", os_error(errno)));
        }
        if (at_in >= 0 && fds[at_in].revents) write_some();
        bool again = false;
        if (at_out >= 0 && fds[at_out].revents && !read_some(child.out.get(), out, again) && !again) child.out.reset();
        if (at_err >= 0 && fds[at_err].revents) {
            if (!read_some(child.err.get(), err, again) && !again) child.err.reset();
            if (err.size() > 2 * run.error_limit) keep_tail(err, run.error_limit);
        }
        // The child is asked only when it may have ended: its pidfd is
        // readable, or (without one) on every turn.
        if (at_pid < 0 || fds[at_pid].revents) child.reap(WNOHANG);
    }

    // Everything the child wrote before it ended is in the pipes now, at
    // most a pipe's capacity (1 MiB at the most the system allows by
    // default); a process it left behind may hold them open and go on
    // writing, so only that much is read.
    constexpr int kPipeChunks = 16;
    for (auto* stream : {&child.out, &child.err}) {
        std::string& into = stream == &child.out ? out : err;
        bool again = false;
        for (int chunk = 0; chunk < kPipeChunks && *stream && read_some(stream->get(), into, again); ++chunk) {
            if (stream == &child.out && into.size() > run.output_limit) {
                return std::unexpected(
                    failure(ChildStep::Wait, fmt::format("printed more than {} bytes", run.output_limit)));
            }
            if (stream == &child.err && into.size() > 2 * run.error_limit) keep_tail(into, run.error_limit);
        }
    }
    keep_tail(err, run.error_limit);
    if (child.in && written < run.input.size() && !input_error) {
        write_some();
        if (!input_error && written < run.input.size())
            input_error = Error("the program ended before it read all its input");
    }
    return Captured{ExitStatus(*child.status), std::move(out), std::move(err), std::move(input_error)};
}

}  // namespace ui::desktop
