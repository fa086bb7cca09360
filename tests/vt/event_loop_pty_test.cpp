// The read loop over a real pseudo-terminal with /bin/sh as the program, read
// by the loop itself and through a read-ahead thread.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "vt/event_loop.h"
#include "vt/read_ahead.h"
#include "vt/support/child_pty.h"
#include "vt/support/waiting_listener.h"
#include "vt/term_fixture.h"

namespace vt {
namespace {

// Runs shell scripts on a real pseudo-terminal and checks what the loop makes of them. start()
// leaves the loop running on its own thread; from then on a test steers it through `sender` and
// follows it through `listener`, which receives the events of both terminal and loop. finish()
// waits for the loop's Exit event and joins the thread, so the screen read after it no longer
// changes. The test that ends a running program itself uses sender->shutdown() in its place.
class EventLoopPty : public ::testing::TestWithParam<bool> {
protected:
    void start(const std::string& script, TermSize size = {40, 6}, LoopOptions options = {.drain_on_exit = true}) {
        term = std::make_shared<FairMutex<Term>>(size, Options{}, listener);
        // WindowSize takes lines first, TermSize columns first: the default {40, 6} becomes
        // WindowSize{6, 40, 8, 16}.
        std::unique_ptr<PtySource> source = test::ChildPty::start(
            {"/bin/sh", "-c", script},
            WindowSize{static_cast<uint16_t>(size.lines), static_cast<uint16_t>(size.columns), 8, 16});
        ASSERT_NE(source, nullptr);
        std::error_code error;
        if (GetParam()) {
            source = ReadAhead::wrap(std::move(source), error);
            ASSERT_FALSE(error) << error.message();
        }
        auto loop = EventLoop::create(term, listener, std::move(source), std::move(options), error);
        ASSERT_TRUE(loop.has_value()) << error.message();
        // Taken before the loop is moved into its thread.
        sender.emplace(loop->sender());
        thread = EventLoop::spawn(std::move(*loop));
    }

    // Waits for the loop to end and returns the child's wait status.
    int finish() {
        EXPECT_TRUE(listener->wait_for<events::Exit>());
        thread.join();
        // Stays -1 when no ChildExit came, which WIFEXITED rejects, so the callers' checks fail.
        int status = -1;
        for (const Event& e : listener->events())
            if (const auto* exit = std::get_if<events::ChildExit>(&e)) status = exit->status;
        return status;
    }

    // Also covers a start() that gave up early (no sender, no thread) and a thread already joined.
    // A std::thread destroyed while joinable would terminate the process.
    void TearDown() override {
        if (sender) sender->shutdown();
        if (thread.joinable()) thread.join();
    }

    std::string screen() { return test::screen_trimmed(*term->lock()); }

    std::shared_ptr<test::WaitingListener> listener = std::make_shared<test::WaitingListener>();
    std::shared_ptr<FairMutex<Term>> term;
    std::optional<LoopSender> sender;
    std::thread thread;
};

TEST_P(EventLoopPty, PrintfReachesTheScreenBeforeTheExit) {
    start(R"(printf 'hello\033[31m red\033[0m\r\nsecond\tline\033[2;3Hx')");
    const int status = finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(screen(), "hello red\nsexond  line");
}

TEST_P(EventLoopPty, ExitStatusAndTheLastOutputOfALongStream) {
    // More than the pseudo-terminal buffers, ending right before the exit.
    start("i=0; while [ $i -lt 3000 ]; do i=$((i+1)); echo \"row $i\"; done; printf end; exit 3");
    const int status = finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const std::string text = screen();
    EXPECT_TRUE(text.ends_with("row 2999\nrow 3000\nend")) << text;
}

TEST_P(EventLoopPty, InputReachesTheProgram) {
    start(R"(IFS= read -r line; printf '<%s>' "$line")");
    // The pseudo-terminal turns the carriage return into the newline that ends `read`.
    EXPECT_TRUE(sender->input(std::string_view("typed text\r")));
    finish();
    // The terminal's echo, then the program's answer.
    EXPECT_EQ(screen(), "typed text\n<typed text>");
}

TEST_P(EventLoopPty, ResizeReachesThePseudoTerminal) {
    // `read` holds the script back until the Enter sent after the resize, so stty cannot report
    // the old size.
    start(R"(read x; stty size)");
    EXPECT_TRUE(sender->resize(WindowSize{33, 101, 8, 16}));
    EXPECT_TRUE(sender->input(std::string_view("\r")));
    finish();
    EXPECT_EQ(screen(), "\n33 101");
}

TEST_P(EventLoopPty, ShutdownHangsUpARunningProgram) {
    start("printf ready; exec sleep 600");
    ASSERT_TRUE(listener->wait_until([&] { return screen() == "ready"; }));
    EXPECT_TRUE(sender->shutdown());
    EXPECT_TRUE(listener->wait_for<events::Exit>());
    thread.join();
    // The loop ended on request, not because the child exited.
    EXPECT_EQ(listener->count<events::ChildExit>(), 0U);
    EXPECT_FALSE(sender->input(std::string_view("late")));
}

TEST_P(EventLoopPty, AStreamFarPastTheRingArrivesWholeAndInOrder) {
    // Four megabytes of numbered lines with no pause; the loop records what it
    // parses, which must be the stream exactly, ending just before the exit.
    std::string recorded;
    std::mutex mutex;
    LoopOptions options{.drain_on_exit = true};
    options.record = [&](std::span<const uint8_t> bytes) {
        std::lock_guard lock(mutex);
        recorded.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    // With onlcr off, newlines pass as single bytes, matching `expected`. %g keeps six digits, so
    // 100000 prints as 0100000; 1000000 would turn into 1e+06.
    start("stty -onlcr; i=0; while [ $i -lt 4 ]; do i=$((i+1)); seq -f \"$i-%07g\" 1 100000; done; printf end", {40, 6},
          std::move(options));
    finish();
    std::string expected;
    for (int block = 1; block <= 4; ++block)
        for (int n = 1; n <= 100000; ++n) {
            char line[32];
            std::snprintf(line, sizeof line, "%d-%07d\n", block, n);
            expected += line;
        }
    expected += "end";
    std::lock_guard lock(mutex);
    ASSERT_EQ(recorded.size(), expected.size());
    // Compared as a bool so that a mismatch does not print megabytes.
    EXPECT_TRUE(recorded == expected);
}

INSTANTIATE_TEST_SUITE_P(Readers, EventLoopPty, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "ReadAhead" : "Direct";
});

}  // namespace
}  // namespace vt
