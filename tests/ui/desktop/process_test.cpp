#include "ui/desktop/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/pidfd_wait.h"
#include "support/temp_dir.h"

namespace {

using ui::desktop::ChildRun;
using ui::desktop::ChildStep;
using ui::desktop::run_child;
using ui::desktop::StopFlag;

ChildRun shell(std::string script, std::vector<std::string> args = {}) {
    ChildRun run;
    run.program = "sh";
    run.arguments = {"-c", std::move(script), "sh"};
    run.arguments.insert(run.arguments.end(), args.begin(), args.end());
    return run;
}

std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

TEST(Process, ReportsStreamsAndHowTheChildEnded) {
    struct Case {
        const char* script;
        std::string out;
        std::string err;
        bool success;
        std::optional<int> code;
        std::string text;
    };
    const Case cases[] = {
        {"printf out; printf err >&2", "out", "err", true, 0, "exit status: 0"},
        {"printf 'a\\0b'; exit 3", std::string("a\0b", 3), "", false, 3, "exit status: 3"},
        {"kill -9 $$", "", "", false, std::nullopt, "signal: 9 (SIGKILL)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = run_child(shell(c.script));
        ASSERT_TRUE(r) << r.error().error.alternate();
        EXPECT_EQ(r->out, c.out);
        EXPECT_EQ(r->err, c.err);
        EXPECT_EQ(r->status.success(), c.success);
        EXPECT_EQ(r->status.code(), c.code);
        EXPECT_EQ(r->status.text(), c.text);
        EXPECT_FALSE(r->input_error);
    }
}

TEST(Process, LargeInputAndOutputsFlowTogetherWithoutDeadlock) {
    // The child fills its error pipe before it reads a byte, then echoes its
    // input: a runner that wrote all input before reading would wait forever.
    const std::string input = pattern(6 << 20);
    auto run = shell("head -c 3000000 /dev/zero >&2; cat");
    run.input = input;
    auto r = run_child(run);
    ASSERT_TRUE(r) << r.error().error.alternate();
    EXPECT_TRUE(r->status.success());
    EXPECT_EQ(r->err.size(), 1u << 20) << "only the tail of standard error is kept";
    EXPECT_TRUE(r->out == input);
    EXPECT_FALSE(r->input_error);
}

TEST(Process, EmptyInputIsTheNullDevice) {
    auto r = run_child(shell("cat; echo end"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "end\n");
}

TEST(Process, InputTheChildNeverReadsIsAnErrorValueNotASignal) {
    // SIGPIPE keeps its default action here: a raised one would end this test.
    struct sigaction dfl {};
    struct sigaction old {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, &old);
    auto run = shell("exec 0<&-; echo closed");
    run.input = pattern(4 << 20);
    auto r = run_child(run);
    ::sigaction(SIGPIPE, &old, nullptr);
    ASSERT_TRUE(r) << r.error().error.alternate();
    EXPECT_TRUE(r->status.success());
    EXPECT_EQ(r->out, "closed\n");
    ASSERT_TRUE(r->input_error);
    EXPECT_NE(r->input_error->message().find("Broken pipe"), std::string::npos) << r->input_error->message();
}

TEST(Process, AProgramThatIsNotThereDoesNotStart) {
    ChildRun run;
    run.program = "nuvo-no-such-program";
    auto r = run_child(run);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().step, ChildStep::Start);
    EXPECT_EQ(r.error().error.message(), "No such file or directory (os error 2)");
}

TEST(Process, TheChildInheritsNoDescriptorOfOurs) {
    // Opened without close-on-exec, as a careless library might.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    auto r = run_child(shell("ls /proc/$$/fd"));
    ::close(leaked);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "0\n1\n2\n");
}

TEST(Process, EnvironmentLosesUnsetNamesAndGetsSetOnes) {
    ::setenv("NUVO_PROCESS_DROPPED", "x", 1);
    ::setenv("NUVO_PROCESS_REPLACED", "old", 1);
    auto run = shell("echo \"${NUVO_PROCESS_DROPPED-none} $NUVO_PROCESS_REPLACED $NUVO_PROCESS_ADDED\"");
    run.unset = {"NUVO_PROCESS_DROPPED"};
    run.set = {{"NUVO_PROCESS_REPLACED", "new"}, {"NUVO_PROCESS_ADDED", "a=b"}};
    auto r = run_child(run);
    ::unsetenv("NUVO_PROCESS_DROPPED");
    ::unsetenv("NUVO_PROCESS_REPLACED");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "none new a=b\n");
}

TEST(Process, RunsInTheGivenFolderWithDefaultSignals) {
    // The terminal ignores SIGPIPE and may block signals on its threads; the child inherits neither.
    test_support::TempDir dir("nuvo-process");
    sigset_t block;
    sigset_t old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &block, &old_mask);
    struct sigaction ignore {};
    struct sigaction old_action {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR2, &ignore, &old_action);
    // grep reads its own status, which holds the mask it was started with for good: a shell
    // blocks every signal around its own forks, so its status can show a passing mask.
    auto run = shell("pwd; exec grep -E '^Sig(Blk|Ign)' /proc/self/status");
    run.folder = dir.path().string();
    auto r = run_child(run);
    ::sigaction(SIGUSR2, &old_action, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    ASSERT_TRUE(r);
    std::istringstream lines(r->out);
    std::string pwd, blocked, ignored;
    std::getline(lines, pwd);
    std::getline(lines, blocked);
    std::getline(lines, ignored);
    EXPECT_EQ(std::filesystem::path(pwd), dir.path());
    auto bit = [](const std::string& line, int sig) {
        return (std::stoull(line.substr(line.find('\t') + 1), nullptr, 16) >> (sig - 1)) & 1;
    };
    ASSERT_EQ(blocked.substr(0, 7), "SigBlk:");
    ASSERT_EQ(ignored.substr(0, 7), "SigIgn:");
    EXPECT_EQ(bit(blocked, SIGTERM), 0u);
    EXPECT_EQ(bit(ignored, SIGUSR2), 0u);
}

TEST(Process, OutputPastTheLimitEndsTheRun) {
    auto run = shell("exec head -c 1000000 /dev/zero");
    run.output_limit = 1000;
    auto r = run_child(run);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().step, ChildStep::Wait);
    EXPECT_EQ(r.error().error.message(), "printed more than 1000 bytes");
}

TEST(Process, StoppingKillsTheChildAndWhatItStartedAndReapsIt) {
    test_support::TempDir dir("nuvo-process");
    const auto fifo = dir.path() / "ready";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    StopFlag stop;
    // The child closes its streams first, so only the stop can end the wait.
    auto run = shell("exec >/dev/null 2>&1; sleep 1000 & echo $$ $! > \"$1\"; wait", {fifo.string()});
    run.stop = &stop;
    std::optional<std::expected<ui::desktop::Captured, ui::desktop::ChildError>> result;
    std::thread runner([&] { result = run_child(run); });

    pid_t shell_pid = 0, sleep_pid = 0;
    {
        std::ifstream ready(fifo);  // opens once the child opens it for writing
        ready >> shell_pid >> sleep_pid;
    }
    ASSERT_GT(shell_pid, 0);
    ASSERT_GT(sleep_pid, 0);
    const test_support::ProcessWatch sleeper(sleep_pid);
    stop.stop();
    runner.join();

    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().step, ChildStep::Wait);
    EXPECT_EQ(result->error().error.message(), "stopped");
    int status = 0;
    EXPECT_EQ(::waitpid(shell_pid, &status, WNOHANG), -1) << "the child is reaped already";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(sleeper.ends()) << "what the child started is killed with it";
}

TEST(Process, AChildPastItsTimeLimitIsKilledWithWhatItStarted) {
    // The child closes its streams first, so only the limit can end the wait.
    auto run = shell("exec >/dev/null 2>&1; sleep 1000 & echo $! > \"$1\"; wait", {});
    test_support::TempDir dir("nuvo-process");
    const auto noted = dir.path() / "sleep";
    run.arguments.push_back(noted.string());
    // A child that has not noted its sleep when the limit strikes (on a busy
    // machine, 500 ms can pass before it runs at all) shows nothing of what
    // becomes of what it started: the limit doubles until it has.
    pid_t sleep_pid = 0;
    for (auto limit = std::chrono::milliseconds(500); sleep_pid <= 0; limit *= 2) {
        ASSERT_LE(limit, std::chrono::minutes(2)) << "the child never started its sleep";
        std::filesystem::remove(noted);
        run.time_limit = limit;
        auto r = run_child(run);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().step, ChildStep::Wait);
        EXPECT_EQ(r.error().error.message(), fmt::format("ran past {} ms", limit.count()));
        std::ifstream(noted) >> sleep_pid;
    }
    // Were it left running, its pid would still be its own.
    EXPECT_TRUE(test_support::process_ends(sleep_pid)) << "what the child started is killed with it";

    // A child that ends in time is not touched.
    auto quick = shell("echo done");
    quick.time_limit = std::chrono::milliseconds(30'000);
    auto ok = run_child(quick);
    ASSERT_TRUE(ok) << ok.error().error.alternate();
    EXPECT_EQ(ok->out, "done\n");
}

TEST(Process, WhatTheChildLeavesBehindCannotHoldTheRun) {
    // The sleep keeps both pipes open after the shell has ended: the run ends with the shell.
    auto r = run_child(shell("sleep 1000 & echo $!"));
    ASSERT_TRUE(r) << r.error().error.alternate();
    EXPECT_TRUE(r->status.success());
    const pid_t left = static_cast<pid_t>(std::stol(r->out));
    ASSERT_GT(left, 0);
    ::kill(left, SIGKILL);
    EXPECT_TRUE(test_support::process_ends(left));
}

TEST(Process, AStopBeforeTheStartRunsNothing) {
    StopFlag stop;
    stop.stop();
    auto run = shell("echo ran");
    run.stop = &stop;
    auto r = run_child(run);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().step, ChildStep::Start);
}

}  // namespace
