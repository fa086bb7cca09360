#include "src/term/session/unix.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "common/utf8.h"
#include "src/term/session/sigchld.h"
#include "ui/base/log.h"

extern char** environ;

namespace nuvoterminal::term::unix {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::unix";

std::optional<std::string> env_utf8(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !common::utf8::valid(v)) return std::nullopt;
    return std::string(v);
}

ui::Error sys_error(std::string_view call, int error) {
    return ui::Error(fmt::format("{} failed: {}", call, ui::os_error(error)), error);
}

bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// What the child reports through the close-on-exec pipe when a step fails.
struct ChildFailure {
    int step;
    int error;
    pid_t pid;  // the child's own, for a parent that did not fork it itself
};
constexpr const char* kSteps[] = {"setsid", "chdir", "ioctl TIOCSCTTY", "dup2", "execve"};
// Not a failure: a held child reports that it is ready and waits at its gate.
constexpr int kHeld = 5;
// The thread that starts a held child could not fork it.
constexpr int kNoFork = 6;

// Between vfork and exec only async-signal-safe calls happen, on the memory the
// parent lends: every allocation was made before, and nothing the parent reads
// afterwards is written.
// A held child (`gate` open) is forked instead: it waits while the parent goes on.
[[noreturn]] void child(int slave, int master, int report, int gate, int gate_tx, const char* folder,
                        const char* program, char* const* argv, char* const* envp) {
    auto fail = [&](int step) {
        const ChildFailure f{step, errno, ::getpid()};
        [[maybe_unused]] const ssize_t n = ::write(report, &f, sizeof f);
        ::_exit(127);
    };
    // Default dispositions for every signal (SIGPIPE included) and an empty mask,
    // whatever the terminal itself ignores or blocks.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (::setsid() < 0) fail(0);
    // No folder: the child stays in the one its parent's thread entered.
    if (folder != nullptr && ::chdir(folder) < 0) fail(1);
    if (::ioctl(slave, TIOCSCTTY, 0) < 0) fail(2);
    for (int fd = 0; fd < 3; ++fd) {
        if (::dup2(slave, fd) < 0) fail(3);
    }
    if (slave > 2) ::close(slave);
    if (master > 2) ::close(master);
    // Descriptors whoever started the terminal left open without close-on-exec
    // are not the program's to keep (ours are all close-on-exec). Marked rather
    // than closed, so the report pipe still says why an exec failed.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        struct rlimit limit {};
        const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min<rlim_t>(limit.rlim_cur, 1 << 16) : 1024;
        for (int fd = 3; fd < static_cast<int>(top); ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (gate >= 0) {
        // Its own copy of the write end would keep the gate from ever reading as closed.
        ::close(gate_tx);
        const ChildFailure held{kHeld, 0, ::getpid()};
        if (::write(report, &held, sizeof held) != static_cast<ssize_t>(sizeof held)) ::_exit(127);
        pollfd ready{gate, POLLIN, 0};
        int r;
        do {
            r = ::poll(&ready, 1, static_cast<int>(kHoldLimit.count()));
        } while (r < 0 && errno == EINTR);
        if (r > 0) {
            char go = 0;
            // Closed without a byte: the terminal gave the session up before it started.
            if (::read(gate, &go, 1) != 1) ::_exit(0);
        }
        ::execve(program, argv, envp);
        // The parent no longer reads the report; the terminal shows why the session ended.
        static constexpr char kCannot[] = "the program could not be run\r\n";
        [[maybe_unused]] const ssize_t n = ::write(2, kCannot, sizeof kCannot - 1);
        ::_exit(127);
    }
    ::execve(program, argv, envp);
    fail(4);
    ::_exit(127);
}

// Sanitizers keep their own books of memory and threads, which a child that
// shares our memory would write to: their builds fork.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Everything the child works from until its exec.
struct ChildStart {
    std::string program, folder;
    bool entered = false;
    std::vector<std::string> argv_text, env_text;
    std::vector<char*> argv, envp;
    int slave = -1, master = -1, report = -1, gate = -1, gate_tx = -1;

    ChildStart(std::string program_, std::string folder_, std::vector<std::string> argv_, std::vector<std::string> env_)
        : program(std::move(program_)),
          folder(std::move(folder_)),
          argv_text(std::move(argv_)),
          env_text(std::move(env_)) {
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    ChildStart(const ChildStart&) = delete;
    ChildStart& operator=(const ChildStart&) = delete;

    [[noreturn]] void run() const {
        child(slave, master, report, gate, gate_tx, entered ? nullptr : folder.c_str(), program.c_str(), argv.data(),
              envp.data());
    }
};

// A held child waits at its gate, for as long as the window takes to lay the
// grid out, before its exec. Forked, it would copy our address space, and
// every page this process then wrote while it waited would fault and be
// copied again: about 25 ms of the program's start. vfork shares the memory
// instead but stops the thread that calls it until the exec, so a thread of
// its own calls it and is the one stopped. The child runs on that thread's
// stack and writes only there (and to that thread's errno), from `start`,
// which the thread keeps alive until the exec. The thread holds the report's
// write end and closes it once the child has gone on or died, so a child that
// died without a word reads as the end of the pipe. False when no thread can
// be started.
bool vfork_held_on_a_thread(std::shared_ptr<const ChildStart> start, common::UniqueFd& report_tx) {
    try {
        std::thread([start, report = report_tx.get()]() {
            ::pthread_setname_np(::pthread_self(), "session start");
            const common::UniqueFd tx(report);
            sigset_t all;
            sigfillset(&all);
            ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
            const pid_t pid = ::vfork();
            if (pid == 0) start->run();
            if (pid < 0) {
                const ChildFailure f{kNoFork, errno, 0};
                [[maybe_unused]] const ssize_t n = ::write(tx.get(), &f, sizeof f);
            }
        }).detach();
        // The thread owns the write end now.
        (void)report_tx.release();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Forks the child on this thread: its pid, or -1 with errno set. Out of line,
// so that nothing of the caller's lives across the vfork.
[[gnu::noinline]] pid_t fork_here(const ChildStart& start, bool held) {
    sigset_t all, old_mask;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old_mask);
    // A held child waits before its exec, which vfork would make us wait for too.
    const pid_t pid = kSanitized || held ? ::fork() : ::vfork();
    if (pid == 0) start.run();
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    errno = error;
    return pid;
}

// A bare program name is searched on PATH here, before the fork, so the child needs no search.
std::string resolve(const std::string& program, const std::map<std::string, std::string>& env) {
    if (program.find('/') != std::string::npos) return program;
    auto path = env.find("PATH");
    const std::string dirs = path != env.end() ? path->second : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t colon = dirs.find(':', start);
        if (colon == std::string::npos) colon = dirs.size();
        const std::string dir = dirs.substr(start, colon - start);
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = dir + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = colon + 1;
    }
    return program;
}

}  // namespace

ui::Result<User> User::find() {
    auto name = env_utf8("USER");
    auto home = env_utf8("HOME");
    auto shell = env_utf8("SHELL");
    if (name && home && shell) return User{*name, *home, *shell};

    struct passwd entry {};
    struct passwd* found = nullptr;
    std::string buffer(4096, '\0');
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return ui::fail("pty: no password entry for this user");
    }
    auto field = [](const char* s) { return common::utf8::lossy(s ? s : ""); };
    return User{name.value_or(field(entry.pw_name)), home.value_or(field(entry.pw_dir)),
                shell.value_or(field(entry.pw_shell))};
}

pty::Command login_command(const User& user) {
    const std::size_t slash = user.shell.rfind('/');
    const std::string base = slash == std::string::npos ? user.shell : user.shell.substr(slash + 1);
    // args[0] is argv[0]: the dash makes the shell a login shell.
    return pty::Command{user.shell, {"-" + base}};
}

Pty::Pty(pid_t pid, common::UniqueFd master, common::UniqueFd sigchld_rx, int sigchld_slot, common::UniqueFd sigchld_tx)
    : pid_(pid),
      master_(std::move(master)),
      sigchld_rx_(std::move(sigchld_rx)),
      sigchld_slot_(sigchld_slot),
      sigchld_tx_(std::move(sigchld_tx)) {}

Pty::Pty(Pty&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      master_(std::move(other.master_)),
      sigchld_rx_(std::move(other.sigchld_rx_)),
      sigchld_slot_(std::exchange(other.sigchld_slot_, -1)),
      sigchld_tx_(std::move(other.sigchld_tx_)),
      reaped_(std::exchange(other.reaped_, true)),
      gate_(std::move(other.gate_)) {}

Pty::~Pty() {
    if (pid_ <= 0) return;
    // A child the loop already reaped must not be signalled: its pid may belong to another process by now.
    if (!reaped_) hang_up();
    master_.reset();
    sigchld::remove(sigchld_slot_);
    sigchld_tx_.reset();
    sigchld_rx_.reset();
}

void Pty::signal_group(int sig) const {
    // The program started a session of its own, so its process group bears its
    // pid; the group holds what it runs in the foreground (a pipeline, a
    // shell's child without job control). The program itself is signalled
    // too, in case it left that group. Neither id can belong to anyone else
    // while the program is not reaped.
    ::kill(-pid_, sig);
    ::kill(pid_, sig);
}

std::optional<int> Pty::wait_for_exit(std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) return status;
        if (r < 0 && errno != EINTR) return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        // Every SIGCHLD writes a byte here, so the wait ends as soon as any child changes.
        pollfd ready{sigchld_rx_.get(), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
        char bytes[64];
        while (::read(sigchld_rx_.get(), bytes, sizeof bytes) > 0) {}
    }
}

void Pty::hang_up() {
    signal_group(SIGHUP);
    // Closing the master hangs up the terminal, which the kernel tells its foreground group as well.
    master_.reset();
    if (auto status = wait_for_exit(kHangupGrace)) {
        reaped_ = true;
        ui::log::info(kTarget, "pty {}: hung up, {}", pid(), *status);
        return;
    }
    // A program that ignores the hang-up would otherwise keep this thread, its
    // descriptors and itself alive for good, past the terminal's own end.
    signal_group(SIGKILL);
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        reaped_ = true;
        ui::log::warn(kTarget, "pty {}: the program outlived its hang-up by {} ms and was killed, {}", pid(),
                      kHangupGrace.count(), status);
    } else {
        ui::log::error(kTarget, "pty {}: cannot reap the program: {}", pid(), ui::os_error(errno));
    }
}

vt::IoResult Pty::read(std::span<std::uint8_t> buffer) {
    ssize_t n;
    do {
        n = ::read(master_.get(), buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return vt::IoResult::of_errno(errno);
    return vt::IoResult{static_cast<std::size_t>(n), {}};
}

vt::IoResult Pty::write(std::span<const std::uint8_t> bytes) {
    ssize_t n;
    do {
        n = ::write(master_.get(), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return vt::IoResult::of_errno(errno);
    return vt::IoResult{static_cast<std::size_t>(n), {}};
}

namespace {
// The folder the thread was in before `enter`, which `leave` takes it back to.
thread_local common::UniqueFd before_enter;
}  // namespace

ui::Result<std::optional<int>> enter(const std::string& folder) {
    if (::unshare(CLONE_FS) != 0) return std::unexpected(sys_error("unshare CLONE_FS", errno));
    before_enter.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (::chdir(folder.c_str()) == 0) return std::nullopt;
    const int refused = errno;
    // Not in it, the thread is still where it was.
    before_enter.reset();
    return refused;
}

void leave() {
    const common::UniqueFd was = std::move(before_enter);
    if (was && ::fchdir(was.get()) == 0) return;
    if (::chdir("/") != 0) ui::log::warn(kTarget, "pty: a thread cannot leave its folder: {}", ui::os_error(errno));
}

bool set_size(int fd, WindowSize size) {
    struct winsize ws {};
    ws.ws_row = size.lines;
    ws.ws_col = size.columns;
    ws.ws_xpixel = static_cast<unsigned short>(size.columns * size.cell_width);
    ws.ws_ypixel = static_cast<unsigned short>(size.lines * size.cell_height);
    return ::ioctl(fd, TIOCSWINSZ, &ws) == 0;
}

void Pty::on_resize(WindowSize size) {
    if (!set_size(master_.get(), size)) {
        ui::log::error(kTarget, "pty {}: resize failed: {}", pid(), ui::os_error(errno));
    }
}

std::optional<vt::events::ChildExit> Pty::next_child_event() {
    char byte;
    const ssize_t n = ::read(sigchld_rx_.get(), &byte, 1);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            ui::log::error(kTarget, "pty {}: the SIGCHLD pipe failed: {}", pid(), ui::os_error(errno));
        }
        return std::nullopt;
    }
    if (reaped_) return std::nullopt;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        return vt::events::ChildExit{status};
    }
    if (r < 0) ui::log::error(kTarget, "pty {}: cannot read the program's state: {}", pid(), ui::os_error(errno));
    return std::nullopt;
}

ui::Result<Pty> spawn(const std::optional<pty::Command>& command, const std::string& folder,
                      const std::map<std::string, std::string>& env, WindowSize size, pty::Start start, bool entered) {
    auto user = User::find();
    if (!user) return std::unexpected(user.error());
    const pty::Command cmd = command ? *command : login_command(*user);
    if (has_nul(folder)) return ui::fail("the folder holds a NUL byte");
    if (has_nul(cmd.program)) return ui::fail("the program holds a NUL byte");

    // argv: the login route carries argv[0] in args; an explicit command is named by its program.
    std::vector<std::string> argv_text;
    if (command) argv_text.push_back(cmd.program);
    argv_text.insert(argv_text.end(), cmd.args.begin(), cmd.args.end());

    std::map<std::string, std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view pair(*e);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        environment.emplace(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    }
    environment["USER"] = user->name;
    environment["HOME"] = user->home;
    for (const auto& [k, v] : env) environment[k] = v;
    environment.erase("XDG_ACTIVATION_TOKEN");
    environment.erase("DESKTOP_STARTUP_ID");

    std::vector<std::string> env_text;
    for (const auto& [k, v] : environment) {
        if (has_nul(k) || has_nul(v) || k.find('=') != std::string::npos) continue;
        env_text.push_back(k + "=" + v);
    }
    for (const auto& a : argv_text) {
        if (has_nul(a)) return ui::fail("an argument holds a NUL byte");
    }
    const std::string program = resolve(cmd.program, environment);
    auto child_start = std::make_shared<ChildStart>(program, folder, std::move(argv_text), std::move(env_text));
    child_start->entered = entered;

    // Open the pair close-on-exec from the start, so no other thread's child inherits it.
    common::UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master) return std::unexpected(sys_error("posix_openpt", errno));
    char name[128];
    if (::grantpt(master.get()) < 0 || ::unlockpt(master.get()) < 0 ||
        ::ptsname_r(master.get(), name, sizeof name) != 0) {
        return std::unexpected(sys_error("opening the pseudo-terminal", errno));
    }
    common::UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave) return std::unexpected(sys_error(fmt::format("open {}", name), errno));
    if (!set_size(master.get(), size)) return std::unexpected(sys_error("ioctl TIOCSWINSZ", errno));
    struct termios tio {};
    if (::tcgetattr(master.get(), &tio) == 0) {
        tio.c_iflag |= IUTF8;
        ::tcsetattr(master.get(), TCSANOW, &tio);
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) < 0) {
        return std::unexpected(sys_error("socketpair", errno));
    }
    common::UniqueFd sigchld_rx(pair[0]);
    common::UniqueFd sigchld_tx(pair[1]);
    // The slot goes before the descriptor it names is closed on every way out.
    struct Slot {
        int index;
        ~Slot() {
            if (index >= 0) sigchld::remove(index);
        }
    };
    Slot slot{sigchld::add(sigchld_tx.get())};
    if (slot.index < 0) return ui::fail("too many sessions for the SIGCHLD handler");

    int report_pipe[2];
    if (::pipe2(report_pipe, O_CLOEXEC) < 0) return std::unexpected(sys_error("pipe2", errno));
    common::UniqueFd report(report_pipe[0]);
    common::UniqueFd report_tx(report_pipe[1]);
    const bool held = start == pty::Start::Held;
    common::UniqueFd gate, gate_tx;
    if (held) {
        // A held child can no longer tell us that its exec failed, so the
        // usual failure, a program that is not there, is found here.
        if (program.starts_with('/') && ::access(program.c_str(), X_OK) < 0) {
            return std::unexpected(sys_error(fmt::format("execve {}", program), errno));
        }
        // A socket pair rather than a pipe: the byte is sent without a
        // SIGPIPE when the child no longer waits (see `take_gate`).
        int gate_pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gate_pair) < 0) {
            return std::unexpected(sys_error("socketpair", errno));
        }
        gate = common::UniqueFd(gate_pair[0]);
        gate_tx = common::UniqueFd(gate_pair[1]);
    }
    child_start->slave = slave.get();
    child_start->master = master.get();
    child_start->report = report_tx.get();
    child_start->gate = gate.get();
    child_start->gate_tx = gate_tx.get();
    // vfork lends the child our memory until it executes the program, where
    // fork copied the whole address space only for exec to throw it away: a
    // copy of a large process cost milliseconds, and each page we then wrote
    // before the exec a fault. Every signal stays blocked across it, so no
    // handler of ours runs on the child's side of the shared memory; the child
    // resets their dispositions before it unblocks them.
    const bool on_a_thread = !kSanitized && held && vfork_held_on_a_thread(child_start, report_tx);
    pid_t pid = -1;
    if (!on_a_thread) {
        pid = fork_here(*child_start, held);
        if (pid < 0) return std::unexpected(sys_error("fork", errno));
        report_tx.reset();
    }

    ChildFailure failure{};
    ssize_t got;
    do {
        got = ::read(report.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    report.reset();
    gate.reset();
    if (on_a_thread) {
        // Only the report names the child: its thread is stopped until the exec.
        if (got == static_cast<ssize_t>(sizeof failure) && failure.step == kNoFork) {
            return std::unexpected(sys_error("vfork", failure.error));
        }
        if (got != static_cast<ssize_t>(sizeof failure) || failure.pid <= 0) {
            return ui::fail("the program's process ended before it was ready");
        }
        pid = failure.pid;
    }
    const bool waiting = got == static_cast<ssize_t>(sizeof failure) && failure.step == kHeld;
    if (got > 0 && !waiting) {
        // The child has exited (or is about to): reap it so it leaves no zombie.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        const int step = failure.step >= 0 && failure.step < 5 ? failure.step : 4;
        if (step == 1) return std::unexpected(sys_error(fmt::format("chdir {}", folder), failure.error));
        if (step == 4) return std::unexpected(sys_error(fmt::format("execve {}", program), failure.error));
        return std::unexpected(sys_error(kSteps[step], failure.error));
    }

    slave.reset();
    const int flags = ::fcntl(master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
        const int e = errno;
        ::kill(pid, SIGHUP);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return std::unexpected(sys_error("fcntl O_NONBLOCK", e));
    }
    const int index = std::exchange(slot.index, -1);
    Pty out(pid, std::move(master), std::move(sigchld_rx), index, std::move(sigchld_tx));
    out.gate_ = std::move(gate_tx);
    return out;
}

}  // namespace nuvoterminal::term::unix
