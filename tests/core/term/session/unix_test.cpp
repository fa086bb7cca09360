/*
 * Starts real child programs on pseudo-terminals and checks what they print, how they end and what
 * is logged. Most of the simple cases go through run(), which spawns, opens the gate of a held
 * child and hands the Pty to drain(), where output and exit status are gathered. Tests that must
 * act in between, by resizing, typing or dropping the Pty, call spawn themselves. Signal settings
 * and environment variables belong to the whole process, so tests that change them save the old
 * values first. The folder tests work in short-lived threads, because a folder is entered by the
 * calling thread.
 */
#include "src/term/session/unix.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/proc.h"
#include "support/temp_dir.h"

namespace nuvoterminal::term::unix {
namespace {

using ui::log::Level;
namespace fs = std::filesystem;

struct Ran {
    std::string output;
    // The raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS. It stays empty when
    // the child was not reaped before drain() gave up.
    std::optional<int> status;
};

// Reads the child's output until the pseudo-terminal closes and the child is reaped (or 10 s pass).
Ran drain(Pty& pty) {
    Ran ran;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The end of the output and the end of the child are separate events that may come in either
    // order, so the loop goes on until it has seen both.
    bool open = true;
    while (std::chrono::steady_clock::now() < deadline && (open || !ran.status)) {
        // The 50 ms limit on the wait below lets the loop look at its deadline, and ask for the
        // child's exit, even when neither descriptor wakes it.
        pollfd fds[2] = {{pty.master(), POLLIN, 0}, {pty.child_events(), POLLIN, 0}};
        ::poll(fds, 2, 50);
        // A hang-up or error counts as readable too: output may still be waiting after the child
        // is gone, and only a read tells when it has run out.
        if (open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            std::uint8_t buf[4096];
            auto got = pty.read(buf);
            // Bytes are kept, and a read that would block leaves the terminal open for another
            // round. Anything else closes it: a read of zero bytes, or an error such as the EIO
            // Linux gives once the last descriptor on the child's side is closed.
            if (got && got.bytes > 0) {
                ran.output.append(reinterpret_cast<char*>(buf), got.bytes);
            } else if (!got && got.error == std::errc::resource_unavailable_try_again) {
            } else {
                open = false;
            }
        }
        // Asked on each round whatever poll reported, but no more once the status is held, so a
        // later event cannot replace it.
        if (!ran.status) {
            if (auto exit = pty.next_child_event()) ran.status = exit->status;
        }
    }
    return ran;
}

// A held child is let go at once.
Ran run(pty::Command command, std::map<std::string, std::string> env = {}, std::string folder = "/",
        pty::Start start = pty::Start::Now) {
    auto pty = spawn(command, folder, env, WindowSize{24, 80, 8, 16}, start);
    // ASSERT_TRUE would need a function returning void, so the failure is recorded here and the
    // next line returns an empty Ran. The error is read only when the check fails, as the macro
    // streams its message on that path alone.
    EXPECT_TRUE(pty.has_value()) << pty.error().alternate();
    if (!pty) return {};
    if (start == pty::Start::Held) {
        // It is the byte that starts the program, not the closing at the end of this block: a gate
        // closed without one makes the child exit without running anything.
        const common::UniqueFd gate = pty->take_gate();
        EXPECT_EQ(::write(gate.get(), "x", 1), 1);
    }
    return drain(*pty);
}

const char* name(pty::Start start) { return start == pty::Start::Held ? "held" : "at once"; }

// The shell reports each setting itself. XDG_ACTIVATION_TOKEN is not in the map passed, so the
// child must print "unset" for it, and the size is the 24 rows by 80 columns that run() asks for.
TEST(Spawn, RunsTheCommandInItsFolderWithTheEnvironment) {
    for (pty::Start start : {pty::Start::Now, pty::Start::Held}) {
        SCOPED_TRACE(name(start));
        Ran ran =
            run({"/bin/sh", {"-c", "pwd; echo \"$TERM:$NUVO_X:${XDG_ACTIVATION_TOKEN-unset}\"; stty size; exit 3"}},
                {{"TERM", "dumb"}, {"NUVO_X", "x y"}}, "/tmp", start);
        // The terminal turns the shell's newline into a carriage return and a newline. Matching
        // both also pins the end of the line, where "/tmp" alone would be found in "/tmp/x" as
        // well.
        EXPECT_NE(ran.output.find("/tmp\r\n"), std::string::npos) << ran.output;
        EXPECT_NE(ran.output.find("dumb:x y:unset\r\n"), std::string::npos) << ran.output;
        EXPECT_NE(ran.output.find("24 80\r\n"), std::string::npos) << ran.output;
        ASSERT_TRUE(ran.status.has_value());
        EXPECT_TRUE(WIFEXITED(*ran.status));
        EXPECT_EQ(WEXITSTATUS(*ran.status), 3);
    }
}

TEST(Spawn, ChildGetsDefaultSignalsAnEmptyMaskAndNoDescriptorsOfOurs) {
    // The terminal ignores SIGPIPE and may block signals on its threads; its children must not inherit either.
    struct sigaction ignore {
    }, old_pipe{};
    // An ignored signal stays ignored across execve, unlike one with a handler, so without a reset
    // in the child SIGPIPE would show up in its SigIgn line.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old_pipe);
    // The signal mask also passes through fork and execve. With SIGUSR1 as signal 10, as on x86,
    // an inherited block would read 0000000000000200 in the SigBlk line.
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &block, &old_mask);

    // Whatever started the terminal may leave descriptors open without close-on-exec.
    int inherited[2];
    ASSERT_EQ(::pipe(inherited), 0);

    for (pty::Start start : {pty::Start::Now, pty::Start::Held}) {
        SCOPED_TRACE(name(start));
        Ran status = run({"/bin/cat", {"/proc/self/status"}}, {}, "/", start);
        // The long listing prints what each descriptor points to, so the pipe opened above would
        // show as "pipe:" with a number and a leaked terminal master as ptmx.
        Ran fds = run({"/bin/ls", {"-l", "/proc/self/fd/"}}, {}, "/", start);
        EXPECT_NE(status.output.find("SigBlk:\t0000000000000000"), std::string::npos) << status.output;
        EXPECT_NE(status.output.find("SigIgn:\t0000000000000000"), std::string::npos) << status.output;
        EXPECT_EQ(fds.output.find("ptmx"), std::string::npos) << fds.output;
        EXPECT_EQ(fds.output.find("socket:"), std::string::npos) << fds.output;
        EXPECT_EQ(fds.output.find("pipe:"), std::string::npos) << fds.output;
    }

    ::close(inherited[0]);
    ::close(inherited[1]);
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    ::sigaction(SIGPIPE, &old_pipe, nullptr);
}

TEST(Spawn, LoginRouteStartsTheUsersShellAsALoginShell) {
    const char* shell = std::getenv("SHELL");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer only tells whether SHELL was set at all.
    const std::string saved = shell ? shell : "";
    ::setenv("SHELL", "/bin/sh", 1);
    auto user = User::find();
    ASSERT_TRUE(user.has_value());
    // The argument is the last part of the shell's path with a dash in front, so
    // /opt/homebrew/bin/fish gives -fish.
    EXPECT_EQ(login_command(*user), (pty::Command{"/bin/sh", {"-sh"}}));
    EXPECT_EQ(login_command(User{"a", "/h", "/opt/homebrew/bin/fish"}),
              (pty::Command{"/opt/homebrew/bin/fish", {"-fish"}}));

    // With no command, spawn takes the login route. SHELL is put back only after this call, since
    // it is what makes the shell /bin/sh here.
    auto pty = spawn(std::nullopt, "/", {}, WindowSize{24, 80, 8, 16});
    if (shell)
        ::setenv("SHELL", saved.c_str(), 1);
    else
        ::unsetenv("SHELL");
    ASSERT_TRUE(pty.has_value()) << pty.error().alternate();
    // $0 of a login shell begins with a dash.
    const std::string cmd = "echo \"zero=$0\"; exit\n";
    // The terminal may echo this line, but the echo holds "zero=$0" as typed, so "zero=-sh" can
    // come only from the shell that ran it.
    ASSERT_EQ(::write(pty->master(), cmd.data(), cmd.size()), static_cast<ssize_t>(cmd.size()));
    Ran ran = drain(*pty);
    EXPECT_NE(ran.output.find("zero=-sh"), std::string::npos) << ran.output;
}

// What goes wrong in the child, at chdir or execve, must come back from spawn itself. This holds
// for a held child too, with no gate opened.
TEST(Spawn, FailuresBecomeTheSpawnsError) {
    const test_support::TempDir dir("nuvo-unix");
    ASSERT_FALSE(dir.path().empty());
    const fs::path plain = dir / "plain";
    // With mode 0644 set below, nobody has the execute bit, so execve refuses the file even for
    // root.
    std::ofstream(plain) << "#!/bin/sh\n";
    ::chmod(plain.c_str(), 0644);

    struct Case {
        std::string_view name;
        pty::Command command;
        std::string folder;
        std::string error;
    };
    // The length 6 in the last case counts "/tmp", the NUL and the x. Without it the string would
    // end at "/tmp", a folder that exists, and the case would test nothing.
    const Case cases[] = {
        {"missing program",
         {"/nonexistent/shell", {}},
         "/",
         "execve /nonexistent/shell failed: No such file or directory (os error 2)"},
        {"not executable",
         {plain.string(), {}},
         "/",
         "execve " + plain.string() + " failed: Permission denied (os error 13)"},
        {"missing folder",
         {"/bin/sh", {}},
         "/nonexistent-folder",
         "chdir /nonexistent-folder failed: No such file or directory (os error 2)"},
        {"folder with a NUL", {"/bin/sh", {}}, std::string("/tmp\0x", 6), "the folder holds a NUL byte"},
    };
    for (const auto& c : cases) {
        for (pty::Start start : {pty::Start::Now, pty::Start::Held}) {
            SCOPED_TRACE(fmt::format("{}, {}", c.name, start == pty::Start::Held ? "held" : "at once"));
            auto pty = spawn(c.command, c.folder, {}, WindowSize{24, 80, 8, 16}, start);
            ASSERT_FALSE(pty.has_value());
            EXPECT_EQ(pty.error().message(), c.error);
        }
    }
}

// A thread enters a session's folder, or says why it cannot and stays where
// it was, free to enter another; the child it starts begins where it is
// without entering the folder again; the process's own folder stays as it was.
TEST(Spawn, AChildStartsWhereItsThreadEntered) {
    const test_support::TempDir dir("nuvo-unix");
    ASSERT_FALSE(dir.path().empty());
    const fs::path plain = dir / "plain";
    std::ofstream(plain) << "x";
    const fs::path ours = fs::current_path();
    // "refused" is the errno that entering the folder must give, empty where the thread gets in;
    // "in" is the folder the child must then print.
    struct Case {
        std::string folder;
        std::optional<int> refused;
        std::string in;
    };
    const Case cases[] = {
        {dir.path().string(), std::nullopt, dir.path().string()},
        {"/nonexistent-folder", ENOENT, "/tmp"},
        {plain.string(), ENOTDIR, "/tmp"},
    };
    for (const auto& c : cases) {
        for (pty::Start start : {pty::Start::Now, pty::Start::Held}) {
            SCOPED_TRACE(fmt::format("{}, {}", c.folder, name(start)));
            // There are two layers here: the Result fails when enter itself could not do its work,
            // while a folder that refuses is a value, its errno. An empty optional inside means
            // the thread is in.
            ui::Result<std::optional<int>> entered = std::nullopt;
            std::optional<ui::Result<Pty>> pty;
            // The results live outside the thread because a failing ASSERT inside the lambda would
            // leave only the lambda. The join makes them ready to read.
            std::thread([&] {
                entered = enter(c.folder);
                if (entered && *entered) {
                    EXPECT_EQ(enter("/tmp"), std::nullopt);
                }
                // The refused folder is still passed as the session's folder. If the child entered
                // it again, the spawn would fail with a chdir error, so a child printing /tmp
                // shows that it did not.
                pty.emplace(spawn(pty::Command{"/bin/sh", {"-c", "pwd"}}, c.folder, {}, WindowSize{24, 80, 8, 16},
                                  start, true));
                leave();
            }).join();
            ASSERT_TRUE(entered.has_value()) << entered.error().alternate();
            EXPECT_EQ(*entered, c.refused);
            ASSERT_TRUE(pty && pty->has_value()) << (pty ? pty->error().alternate() : "");
            if (start == pty::Start::Held) {
                const common::UniqueFd gate = (*pty)->take_gate();
                EXPECT_EQ(::write(gate.get(), "x", 1), 1);
            }
            const Ran ran = drain(**pty);
            EXPECT_NE(ran.output.find(c.in + "\r\n"), std::string::npos) << ran.output;
            EXPECT_EQ(fs::current_path(), ours);
        }
    }
    std::thread([&] {
        EXPECT_EQ(enter("/nonexistent-folder"), ENOENT);
        // The current path is that of the calling thread, so this looks at the thread that was
        // refused, where the check in the loop above looks at the test's own.
        EXPECT_EQ(fs::current_path(), ours);
        leave();
    }).join();
}

// Leaving takes a thread back to the folder it was in before it entered one,
// the folder asked for or, that refused, another, not to "/": a worker of the
// pool that started a session goes on where it was.
TEST(Spawn, LeavingTakesTheThreadBackToTheFolderItWasIn) {
    const test_support::TempDir dir("nuvo-unix");
    ASSERT_FALSE(dir.path().empty());
    // The links under /proc name resolved paths, so a temporary folder reached through a symlink
    // would not compare equal without canonical.
    const fs::path was = fs::canonical(dir.path()) / "was";
    const fs::path there = fs::canonical(dir.path()) / "there";
    fs::create_directory(was);
    fs::create_directory(there);
    const std::vector<std::string> tries[] = {{there.string()}, {"/nonexistent-folder", there.string()}};
    for (const auto& folders : tries) {
        SCOPED_TRACE(folders.front());
        std::thread([&] {
            // The thread's folder apart from the process's, as a worker's is once it entered one.
            ASSERT_EQ(::unshare(CLONE_FS), 0);
            // Threads share one working folder by default; without the unshare above, this would
            // move the whole process.
            ASSERT_EQ(::chdir(was.c_str()), 0);
            for (const std::string& folder : folders) {
                const auto entered = enter(folder);
                ASSERT_TRUE(entered.has_value()) << entered.error().alternate();
                // Stops at the first folder that lets the thread in. In the second list that is
                // the second entry, after one refusal.
                if (!*entered) break;
            }
            // /proc/self would answer for the main thread, so the link of this very thread is
            // read.
            EXPECT_EQ(fs::read_symlink("/proc/thread-self/cwd"), there);
            leave();
            EXPECT_EQ(fs::read_symlink("/proc/thread-self/cwd"), was);
        }).join();
    }
}

TEST(Spawn, DroppingHangsUpAndReapsOnce) {
    test_support::LogCapture logs{"nuvoterminal=trace"};
    uint32_t pid = 0;
    {
        // sleep does not handle SIGHUP and so ends by it. The drop happens at the end of this
        // block, and the pid is kept outside for the log line.
        auto pty = spawn(pty::Command{"/bin/sleep", {"30"}}, "/", {}, WindowSize{24, 80, 8, 16});
        ASSERT_TRUE(pty.has_value());
        pid = pty->pid();
    }
    const std::string hung = fmt::format("pty {}: hung up, {}", pid, SIGHUP);
    EXPECT_TRUE(logs.has(Level::Info, hung)) << hung;

    // A child the loop already reaped is neither signalled nor waited for again.
    logs.clear();
    {
        auto pty = spawn(pty::Command{"/bin/true", {}}, "/", {}, WindowSize{24, 80, 8, 16});
        ASSERT_TRUE(pty.has_value());
        // drain() reaps the child here, before the block ends, so the drop that follows has
        // nothing left to log at these levels.
        Ran ran = drain(*pty);
        ASSERT_TRUE(ran.status.has_value());
    }
    EXPECT_TRUE(logs.messages(Level::Info).empty());
    EXPECT_TRUE(logs.messages(Level::Error).empty());
}

// Whether a process has ended: gone, or a zombie nobody reaped yet (an orphan
// waits for whatever reaps orphans here).
bool ended(pid_t pid) {
    const auto stat = test_support::proc_stat(pid);
    return !stat || stat->state == 'Z';
}

TEST(Spawn, DroppingKillsAProgramThatIgnoresTheHangUp) {
    test_support::LogCapture logs{"nuvoterminal=trace"};
    // The ignored hang-up is inherited by the sleep in the background, so both processes outlive
    // SIGHUP. The dot after the pid marks its end.
    auto started = spawn(pty::Command{"/bin/sh", {"-c", "trap '' HUP; sleep 1000 & echo \"child=$!.\"; wait"}}, "/", {},
                         WindowSize{24, 80, 8, 16});
    ASSERT_TRUE(started.has_value()) << started.error().alternate();
    const pid_t pid = static_cast<pid_t>(started->pid());
    // The child's pid, once the trap is set and the child runs.
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for the dot because a read may stop in the middle of the number, and "child=12" could
    // be the start of 1234.
    while (output.find(".") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{started->master(), POLLIN, 0};
        ::poll(&ready, 1, 100);
        std::uint8_t buf[256];
        if (auto got = started->read(buf); got && got.bytes > 0) output.append(reinterpret_cast<char*>(buf), got.bytes);
    }
    const std::size_t at = output.find("child=");
    ASSERT_NE(at, std::string::npos) << output;
    // Skips the six characters of "child="; the conversion stops at the dot.
    const pid_t child = static_cast<pid_t>(std::stol(output.substr(at + 6)));

    // Held in an optional so that the drop can be run on another thread and waited for with a
    // limit. A drop that never returns then becomes a failure, not a hung test.
    std::optional<Pty> pty(std::move(*started));
    auto dropped = std::async(std::launch::async, [&pty] { pty.reset(); });
    if (dropped.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ::kill(-pid, SIGKILL);  // frees the stuck drop so the test can end
        dropped.wait();
        FAIL() << "the drop waited for a program that ignores its hang-up";
    }
    // No waiting here, unlike for the grandchild below: the drop must have seen the program itself
    // end before it returned.
    EXPECT_TRUE(ended(pid));
    // The kill reaches the group at once; the child's end follows as it is scheduled.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended(child) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended(child));
    const std::string killed = fmt::format("pty {}: the program outlived its hang-up by {} ms and was killed, {}", pid,
                                           kHangupGrace.count(), SIGKILL);
    EXPECT_TRUE(logs.has(Level::Warn, killed)) << killed;
}

TEST(Spawn, ResizeReachesTheChild) {
    auto pty = spawn(pty::Command{"/bin/sh", {"-c", "read x; stty size"}}, "/", {}, WindowSize{24, 80, 8, 16});
    ASSERT_TRUE(pty.has_value());
    // The shell is held up in its read until the newline is written, so stty cannot run before the
    // new size is set.
    pty->on_resize(WindowSize{30, 100, 8, 16});
    ASSERT_EQ(::write(pty->master(), "\n", 1), 1);
    EXPECT_NE(drain(*pty).output.find("30 100"), std::string::npos);
}

std::string executable_of(pid_t pid) {
    std::error_code error;
    // The error_code overload gives an empty path instead of throwing when the link cannot be
    // read.
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

TEST(Spawn, AHeldChildRunsItsProgramOnlyWhenLetGoAtTheSizeSetBefore) {
    auto pty =
        spawn(pty::Command{"/bin/sh", {"-c", "stty size"}}, "/", {}, WindowSize{24, 80, 8, 16}, pty::Start::Held);
    ASSERT_TRUE(pty.has_value()) << pty.error().alternate();
    // Still this program's copy: its own program has not been run.
    EXPECT_EQ(executable_of(static_cast<pid_t>(pty->pid())), executable_of(::getpid()));
    common::UniqueFd gate = pty->take_gate();
    ASSERT_TRUE(gate);
    EXPECT_FALSE(pty->take_gate()) << "the gate is handed out once";
    // The size changes while the child is still held, so its stty must see 30 by 100 and never the
    // 24 by 80 it was spawned with.
    ASSERT_TRUE(set_size(pty->master(), WindowSize{30, 100, 8, 16}));
    ASSERT_EQ(::write(gate.get(), "x", 1), 1);
    Ran ran = drain(*pty);
    EXPECT_NE(ran.output.find("30 100"), std::string::npos) << ran.output;
    EXPECT_EQ(ran.output.find("24 80"), std::string::npos) << ran.output;

    // A gate closed without a byte: the session was given up before it started, and nothing runs.
    auto given_up =
        spawn(pty::Command{"/bin/sh", {"-c", "echo ran"}}, "/", {}, WindowSize{24, 80, 8, 16}, pty::Start::Held);
    ASSERT_TRUE(given_up.has_value());
    given_up->take_gate().reset();
    ran = drain(*given_up);
    EXPECT_EQ(ran.output.find("ran"), std::string::npos) << ran.output;
    ASSERT_TRUE(ran.status.has_value());
    EXPECT_TRUE(WIFEXITED(*ran.status));
    EXPECT_EQ(WEXITSTATUS(*ran.status), 0);

    // One started at once has run its program by the time spawn returns.
    auto now = spawn(pty::Command{"/bin/sh", {"-c", "read x"}}, "/", {}, WindowSize{24, 80, 8, 16});
    ASSERT_TRUE(now.has_value());
    EXPECT_FALSE(now->take_gate());
    // The shell waits in its read, which keeps it alive while its /proc entry is looked at.
    EXPECT_NE(executable_of(static_cast<pid_t>(now->pid())), executable_of(::getpid()));
}

TEST(User, EnvironmentFirstThenPasswordEntry) {
    const char* names[] = {"USER", "HOME", "SHELL"};
    // An optional keeps a variable that was unset apart from one that was empty, so each is put
    // back as it was.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    }
    ::setenv("USER", "someone", 1);
    ::setenv("HOME", "", 1);
    ::setenv("SHELL", "/bin/odd", 1);
    auto all = User::find();
    ::unsetenv("SHELL");
    auto partial = User::find();
    // Put back before the first assertion, since a failing ASSERT returns at once and would leave
    // the changed values to later tests.
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            ::setenv(names[i], saved[i]->c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->name, "someone");
    EXPECT_EQ(all->home, "");  // an empty value counts
    EXPECT_EQ(all->shell, "/bin/odd");
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->name, "someone");
    EXPECT_FALSE(partial->shell.empty());  // from the password entry
}

}  // namespace
}  // namespace nuvoterminal::term::unix
