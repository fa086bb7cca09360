// The read loop over a real pseudo-terminal with /bin/sh as the program.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "vt/event_loop.h"
#include "vt/support/child_pty.h"
#include "vt/support/waiting_listener.h"
#include "vt/term_fixture.h"

namespace vt {
namespace {

class EventLoopPty : public ::testing::Test {
 protected:
  void start(const std::string& script, TermSize size = {40, 6}) {
    term = std::make_shared<FairMutex<Term>>(size, Options{}, listener);
    auto source = test::ChildPty::start({"/bin/sh", "-c", script},
                                        WindowSize{static_cast<uint16_t>(size.lines),
                                                   static_cast<uint16_t>(size.columns), 8, 16});
    ASSERT_NE(source, nullptr);
    std::error_code error;
    auto loop = EventLoop::create(term, listener, std::move(source), LoopOptions{.drain_on_exit = true}, error);
    ASSERT_TRUE(loop.has_value()) << error.message();
    sender.emplace(loop->sender());
    thread = EventLoop::spawn(std::move(*loop));
  }

  // Waits for the loop to end and returns the child's wait status.
  int finish() {
    EXPECT_TRUE(listener->wait_for<events::Exit>());
    thread.join();
    int status = -1;
    for (const Event& e : listener->events())
      if (const auto* exit = std::get_if<events::ChildExit>(&e)) status = exit->status;
    return status;
  }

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

TEST_F(EventLoopPty, PrintfReachesTheScreenBeforeTheExit) {
  start(R"(printf 'hello\033[31m red\033[0m\r\nsecond\tline\033[2;3Hx')");
  const int status = finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(screen(), "hello red\nsexond  line");
}

TEST_F(EventLoopPty, ExitStatusAndTheLastOutputOfALongStream) {
  // More than the pseudo-terminal buffers, ending right before the exit.
  start("i=0; while [ $i -lt 3000 ]; do i=$((i+1)); echo \"row $i\"; done; printf end; exit 3");
  const int status = finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  const std::string text = screen();
  EXPECT_TRUE(text.ends_with("row 2999\nrow 3000\nend")) << text;
}

TEST_F(EventLoopPty, InputReachesTheProgram) {
  start(R"(IFS= read -r line; printf '<%s>' "$line")");
  EXPECT_TRUE(sender->input(std::string_view("typed text\r")));
  finish();
  // The terminal's echo, then the program's answer.
  EXPECT_EQ(screen(), "typed text\n<typed text>");
}

TEST_F(EventLoopPty, ResizeReachesThePseudoTerminal) {
  start(R"(read x; stty size)");
  EXPECT_TRUE(sender->resize(WindowSize{33, 101, 8, 16}));
  EXPECT_TRUE(sender->input(std::string_view("\r")));
  finish();
  EXPECT_EQ(screen(), "\n33 101");
}

TEST_F(EventLoopPty, ShutdownHangsUpARunningProgram) {
  start("printf ready; exec sleep 600");
  ASSERT_TRUE(listener->wait_until([&] { return screen() == "ready"; }));
  EXPECT_TRUE(sender->shutdown());
  EXPECT_TRUE(listener->wait_for<events::Exit>());
  thread.join();
  EXPECT_EQ(listener->count<events::ChildExit>(), 0U);
  EXPECT_FALSE(sender->input(std::string_view("late")));
}

}  // namespace
}  // namespace vt
