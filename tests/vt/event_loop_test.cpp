// The read loop over a pipe-backed pseudo-terminal double: parsing, input,
// resizes, shutdown, the child's exit with and without draining, and reading
// on while the UI holds the lock.

#include "vt/event_loop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vt/support/fake_pty.h"
#include "vt/support/waiting_listener.h"
#include "vt/term_fixture.h"

namespace vt {
namespace {

using test::FakePty;
using test::FakeWire;
using test::ReadStyle;
using test::WaitingListener;

// Writes all of `bytes`, waiting for room as a program would.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        ASSERT_GT(put, 0);
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// Reads exactly `n` bytes the loop wrote, or fails after the hang limit.
std::string read_exactly(int fd, std::size_t n) {
    std::string out;
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) break;
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, n - out.size()));
        if (got <= 0) break;
        out.append(chunk, static_cast<std::size_t>(got));
    }
    return out;
}

// Lines "line 1" to "line n", each ended by CR LF.
std::string numbered_lines(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += "line " + std::to_string(i) + "\r\n";
    return out;
}

class EventLoopTest : public ::testing::TestWithParam<ReadStyle> {
protected:
    void start(LoopOptions options = {}) {
        std::error_code error;
        auto loop =
            EventLoop::create(term, listener, std::make_unique<FakePty>(wire, GetParam()), std::move(options), error);
        ASSERT_TRUE(loop.has_value()) << error.message();
        sender.emplace(loop->sender());
        thread = EventLoop::spawn(std::move(*loop));
    }

    void TearDown() override {
        if (sender) sender->shutdown();
        if (thread.joinable()) thread.join();
    }

    std::string screen() { return test::screen_trimmed(*term->lock()); }

    bool wait_for_screen(const std::string& expected) {
        return listener->wait_until([&] { return screen() == expected; });
    }

    std::shared_ptr<FairMutex<Term>> term =
        std::make_shared<FairMutex<Term>>(TermSize{20, 4}, Options{}, std::shared_ptr<EventListener>());
    std::shared_ptr<WaitingListener> listener = std::make_shared<WaitingListener>();
    std::shared_ptr<FakeWire> wire = std::make_shared<FakeWire>();
    std::optional<LoopSender> sender;
    std::thread thread;
};

TEST_P(EventLoopTest, ParsesOutputAndWritesInputInOrder) {
    start();
    write_all(wire->to_loop.get(), "hello\r\n\x1b[1mworld");
    EXPECT_TRUE(wait_for_screen("hello\nworld"));
    // The wake-up goes out after the burst, so it may trail the screen a little.
    EXPECT_TRUE(listener->wait_for<events::Wakeup>());

    EXPECT_TRUE(sender->input(std::string_view("abc")));
    EXPECT_TRUE(sender->input(std::string_view("")));
    EXPECT_TRUE(sender->input(std::string_view("def")));
    EXPECT_EQ(read_exactly(wire->from_loop.get(), 6), "abcdef");
}

TEST_P(EventLoopTest, AnswersQueriesItselfInOrderWithTheOwnersAnswers) {
    auto owner = std::make_shared<WaitingListener>();
    term = std::make_shared<FairMutex<Term>>(TermSize{20, 4}, Options{}, owner);
    start(LoopOptions{.answer_queries = true});

    // Alone, a query is answered by the loop: nothing travels to the owner.
    write_all(wire->to_loop.get(), "\x1b[c");
    EXPECT_EQ(read_exactly(wire->from_loop.get(), 9), "\x1b[?62;22c");
    EXPECT_EQ(owner->count<events::PtyWrite>(), 0U);

    // After a colour query, which the owner answers, the next answer goes the
    // owner's way as well, so the program gets both in the order it asked.
    write_all(wire->to_loop.get(), "\x1b]11;?\x07\x1b[5n");
    // Each comes with a fence behind it.
    ASSERT_TRUE(owner->wait_until([&] { return owner->count<events::AnswerFence>() == 2; }));
    std::vector<Event> asked = owner->take();
    std::string answers;
    for (const Event& e : asked) {
        if (const auto* colour = std::get_if<events::ColorRequest>(&e)) answers += colour->reply(Rgb{1, 2, 3});
        if (const auto* write = std::get_if<events::PtyWrite>(&e)) answers += write->text;
    }
    EXPECT_EQ(answers, "\x1b]11;rgb:0101/0202/0303\x07\x1b[0n");
    EXPECT_TRUE(sender->reply(answers));
    asked.clear();  // the owner is done with them: the fence goes
    EXPECT_EQ(read_exactly(wire->from_loop.get(), answers.size()), answers);

    // With no answer of the owner's due, the loop answers again.
    write_all(wire->to_loop.get(), "\x1b[6n");
    EXPECT_EQ(read_exactly(wire->from_loop.get(), 6), "\x1b[1;1R");
    EXPECT_EQ(owner->count<events::PtyWrite>(), 0U);
}

// The owner of a session whose UI thread is busy takes its events late, and
// only some of them at a time. Whatever it has taken when the program asks
// again, every answer reaches the program in the order it asked, the loop's
// own answers and the owner's alike.
TEST_P(EventLoopTest, AnswersKeepTheProgramsOrderWhenTheOwnerIsSlow) {
    struct Query {
        std::string asked;
        std::string answer;
    };
    const Rgb colour{1, 2, 3};
    const WindowSize window{24, 80, 8, 16};
    std::string palette_asked, palette_answer;
    for (int i = 0; i < 255; ++i) {
        palette_asked += "\x1b]4;" + std::to_string(i) + ";?\x07";
        palette_answer += "\x1b]4;" + std::to_string(i) + ";rgb:0101/0202/0303\x07";
    }
    const std::vector<Query> queries = {
        {"\x1b]11;?\x07", "\x1b]11;rgb:0101/0202/0303\x07"},
        {"\x1b[c", "\x1b[?62;22c"},
        {"\x1b[6n", "\x1b[1;1R"},
        {"\x1b]10;?\x1b\\", "\x1b]10;rgb:0101/0202/0303\x1b\\"},
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[14t", "\x1b[4;384;640t"},
        {"\x1b[?25$p", "\x1b[?25;1$y"},
        {palette_asked, palette_answer},
        {"\x1b[>c", "\x1b[>0;100;1c"},
        {"\x1b[18t", "\x1b[8;4;20t"},
    };
    // After each query the owner takes and answers that many of its oldest
    // events (a negative count: all of them), then the program asks again.
    struct Schedule {
        std::string name;
        std::vector<Query> queries;
        std::vector<int> takes;
    };
    std::vector<Schedule> schedules = {
        // A colour query answered with its fence gone while the device
        // attributes asked after it still wait in the owner's queue.
        {"colour, attributes, cursor", {queries[0], queries[1], queries[2]}, {0, 2, 0}},
        {"the owner takes everything at once", queries, std::vector<int>(queries.size(), -1)},
        {"the owner takes nothing until the end", queries, std::vector<int>(queries.size(), 0)},
    };
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        Schedule s{"shuffled " + std::to_string(round), queries, {}};
        std::shuffle(s.queries.begin(), s.queries.end(), random);
        for (std::size_t i = 0; i < s.queries.size(); ++i)
            s.takes.push_back(std::uniform_int_distribution<int>(-1, 4)(random));
        schedules.push_back(std::move(s));
    }

    auto owner = std::make_shared<WaitingListener>();
    term = std::make_shared<FairMutex<Term>>(TermSize{20, 4}, Options{}, owner);
    start(LoopOptions{.answer_queries = true});
    // Answers the owner's oldest events in order, as the pump does; the
    // fences among them go once their answers are on the way.
    const auto answer = [&](int count) {
        const std::vector<Event> taken =
            owner->take_oldest(count < 0 ? owner->size() : static_cast<std::size_t>(count));
        std::string answers;
        for (const Event& e : taken) {
            if (const auto* c = std::get_if<events::ColorRequest>(&e)) answers += c->reply(colour);
            if (const auto* size = std::get_if<events::TextAreaSizeRequest>(&e)) answers += size->reply(window);
            if (const auto* write = std::get_if<events::PtyWrite>(&e)) answers += write->text;
        }
        if (!answers.empty()) {
            EXPECT_TRUE(sender->reply(answers));
        }
    };

    for (const Schedule& s : schedules) {
        SCOPED_TRACE(s.name);
        std::string expected;
        for (std::size_t i = 0; i < s.queries.size(); ++i) {
            const std::size_t wakeups = listener->count<events::Wakeup>();
            write_all(wire->to_loop.get(), s.queries[i].asked);
            ASSERT_TRUE(listener->wait_until([&] { return listener->count<events::Wakeup>() > wakeups; }));
            answer(s.takes[i]);
            expected += s.queries[i].answer;
        }
        answer(-1);
        EXPECT_EQ(::testing::PrintToString(read_exactly(wire->from_loop.get(), expected.size())),
                  ::testing::PrintToString(expected));
    }
}

TEST_P(EventLoopTest, ResizesReachTheSourceInOrder) {
    start();
    const WindowSize first{30, 100, 8, 16};
    const WindowSize second{1, 2, 0, 0};
    EXPECT_TRUE(sender->resize(first));
    EXPECT_TRUE(sender->input(std::string_view("x")));
    EXPECT_TRUE(sender->resize(second));
    EXPECT_EQ(read_exactly(wire->from_loop.get(), 1), "x");
    ASSERT_TRUE(listener->wait_until([&] { return wire->resizes_seen().size() == 2; }));
    EXPECT_EQ(wire->resizes_seen(), (std::vector<WindowSize>{first, second}));
}

TEST_P(EventLoopTest, ShutdownEndsTheLoopAndLaterSendsFailQuietly) {
    start();
    const LoopSender copy = *sender;
    EXPECT_TRUE(sender->shutdown());
    thread.join();

    const auto events = listener->events();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(std::holds_alternative<events::Exit>(events.back()));
    EXPECT_EQ(listener->count<events::ChildExit>(), 0U);
    EXPECT_FALSE(copy.input(std::string_view("late")));
    EXPECT_FALSE(copy.resize(WindowSize{10, 10, 1, 1}));
    EXPECT_FALSE(copy.shutdown());
    EXPECT_TRUE(wire->resizes_seen().empty());
}

TEST_P(EventLoopTest, ChildExitAfterDrainingEveryByte) {
    std::atomic<std::size_t> recorded{0};
    start(LoopOptions{.drain_on_exit = true,
                      .record = [&](std::span<const uint8_t> bytes) { recorded += bytes.size(); }});
    const std::string output = numbered_lines(30000);  // several pipe buffers
    wire->exit_status = 3 << 8;
    std::thread program([&] {
        write_all(wire->to_loop.get(), output);
        write_all(wire->child.get(), "x");
    });
    ASSERT_TRUE(listener->wait_for<events::Exit>());
    program.join();
    thread.join();

    EXPECT_EQ(recorded.load(), output.size());
    EXPECT_EQ(screen(), "line 29998\nline 29999\nline 30000");
    const auto events = listener->events();
    ASSERT_GE(events.size(), 2U);
    const auto* exit = std::get_if<events::ChildExit>(&events[events.size() - 2]);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->status, 3 << 8);
    EXPECT_TRUE(std::holds_alternative<events::Exit>(events.back()));
    EXPECT_FALSE(sender->input(std::string_view("after")));
}

TEST_P(EventLoopTest, ChildExitWithoutDrainStillEndsTheLoop) {
    start();
    write_all(wire->child.get(), "x");
    ASSERT_TRUE(listener->wait_for<events::Exit>());
    thread.join();
    EXPECT_EQ(listener->count<events::ChildExit>(), 1U);
    EXPECT_FALSE(sender->resize(WindowSize{1, 1, 1, 1}));
}

// The UI holds the lock while the program writes more than the read buffer
// takes: the loop reads what fits, waits for the lock without spinning, and
// parses every byte once it has it.
TEST_P(EventLoopTest, ReadsOnWhileTheUiHoldsTheLock) {
    std::atomic<std::size_t> recorded{0};
    start(LoopOptions{.record = [&](std::span<const uint8_t> bytes) { recorded += bytes.size(); }});
    const std::string output = numbered_lines(200000);  // about 2.4 MB
    std::thread program;
    {
        auto held = term->lock();
        program = std::thread([&] { write_all(wire->to_loop.get(), output); });
        ASSERT_TRUE(listener->wait_until([&] { return wire->bytes_read.load() >= 64 * 1024; }));
        EXPECT_EQ(recorded.load(), 0U);
    }
    program.join();
    ASSERT_TRUE(listener->wait_until([&] { return recorded.load() == output.size(); }));
    EXPECT_EQ(screen(), "line 199998\nline 199999\nline 200000");
}

// Typing while the loop's thread is held up (here waiting for the lock the UI
// holds, with output read and not yet parsed): the bytes reach the program at
// once, not once the loop's thread is free again.
TEST_P(EventLoopTest, InputReachesTheProgramWhileTheLoopWaitsForTheLock) {
    start();
    {
        auto held = term->lock();
        write_all(wire->to_loop.get(), "output");
        ASSERT_TRUE(listener->wait_until([&] { return wire->bytes_read.load() == 6; }));
        EXPECT_TRUE(sender->input(std::string_view("k")));
        EXPECT_EQ(read_exactly(wire->from_loop.get(), 1), "k");
    }
    EXPECT_TRUE(wait_for_screen("output"));
}

// Input larger than the program's side takes at once, then more input, then
// the loop's own answers and the owner's: every byte arrives, in the order
// each was sent, however the writing is shared between the sender and the loop.
TEST_P(EventLoopTest, InputKeepsItsOrderWhenThePipeFills) {
    start(LoopOptions{.answer_queries = true});
    std::string paste;
    for (int i = 0; paste.size() < 300 * 1024; ++i) paste += "paste " + std::to_string(i) + "\n";
    EXPECT_TRUE(sender->input(std::string_view(paste)));
    EXPECT_TRUE(sender->input(std::string_view("typed")));
    EXPECT_TRUE(sender->reply("reply"));
    EXPECT_TRUE(sender->input(std::string_view("more")));
    const std::string sent = paste + "typed" + "reply" + "more";
    EXPECT_EQ(read_exactly(wire->from_loop.get(), sent.size()), sent);

    // A query answered by the loop itself, then a key typed after the answer
    // left: the answer goes first.
    write_all(wire->to_loop.get(), "\x1b[c");
    EXPECT_EQ(read_exactly(wire->from_loop.get(), 9), "\x1b[?62;22c");
    EXPECT_TRUE(sender->input(std::string_view("x")));
    EXPECT_EQ(read_exactly(wire->from_loop.get(), 1), "x");
}

// Input made a piece at a time (a long paste): the loop makes the next piece
// only once the one before is written, so a program that does not read holds
// back all but a pipe's worth of it; what is sent after it follows its last
// piece, never goes in between.
TEST_P(EventLoopTest, PiecesAreMadeAsTheProgramReadsAndKeepTheirPlace) {
    start(LoopOptions{.answer_queries = true});
    constexpr std::size_t kPiece = 64 * 1024;
    constexpr int kPieces = 64;  // 4 MiB, far past what the pipe holds
    auto made = std::make_shared<std::atomic<int>>(0);
    std::string whole;
    for (int i = 0; i < kPieces; ++i) whole += std::string(kPiece, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(sender->input(std::string_view("before ")));
    ASSERT_TRUE(sender->pieces([made]() {
        const int i = made->load();
        if (i == kPieces) return std::vector<uint8_t>{};
        ++*made;
        return std::vector<uint8_t>(kPiece, static_cast<uint8_t>('a' + i % 26));
    }));
    ASSERT_TRUE(sender->input(std::string_view(" typed")));
    ASSERT_TRUE(sender->reply(" reply"));
    // Two resizes, the second sent once the first arrived: by then the loop
    // has written all it could of what came before them.
    ASSERT_TRUE(sender->resize(WindowSize{5, 5, 1, 1}));
    ASSERT_TRUE(listener->wait_until([&] { return wire->resizes_seen().size() == 1; }));
    ASSERT_TRUE(sender->resize(WindowSize{6, 6, 1, 1}));
    ASSERT_TRUE(listener->wait_until([&] { return wire->resizes_seen().size() == 2; }));
    EXPECT_GE(made->load(), 1);
    EXPECT_LE(made->load(), static_cast<int>((1U << 20) / kPiece + 2));

    const std::string sent = "before " + whole + " typed reply";
    EXPECT_EQ(read_exactly(wire->from_loop.get(), sent.size()), sent);
    EXPECT_EQ(made->load(), kPieces);
}

// The program closes its side without the child's exit being known: the loop
// stops polling the closed output instead of spinning on it, and still obeys.
TEST_P(EventLoopTest, ClosedOutputIsNotPolledAgain) {
    start();
    write_all(wire->to_loop.get(), "bye");
    wire->close_output();
    ASSERT_TRUE(wait_for_screen("bye"));
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(sender->input(std::string_view("k")));
        ASSERT_EQ(read_exactly(wire->from_loop.get(), 1), "k");
    }
    EXPECT_LT(wire->reads.load(), 10U);
}

// A program that asks without reading: the answers it does not take stay
// bounded, the rest are dropped and counted once it takes answers again, and
// what the user types is never dropped.
TEST_P(EventLoopTest, AnswersForAProgramThatDoesNotReadAreBounded) {
    std::atomic<std::size_t> dropped{0};
    std::atomic<int> reports{0};
    start(LoopOptions{.replies_dropped = [&](std::size_t n) {
        dropped += n;
        ++reports;
    }});
    const std::string answer = std::string("\x1b[?62;22c") + std::string(89, '.');  // 100 bytes
    constexpr int kAnswers = 4000;                                                  // 400 KB
    for (int i = 0; i < kAnswers; ++i) ASSERT_TRUE(sender->reply(answer));
    ASSERT_TRUE(sender->input(std::string_view("typed")));
    // The loop has taken every message once a resize sent after them arrives.
    ASSERT_TRUE(sender->resize(WindowSize{5, 5, 1, 1}));
    ASSERT_TRUE(listener->wait_until([&] { return wire->resizes_seen().size() == 1; }));

    // The program reads at last: the pipe's contents, then what the loop held.
    std::string got;
    for (;;) {
        pollfd p{wire->from_loop.get(), POLLIN, 0};
        if (::poll(&p, 1, got.ends_with("typed") ? 0 : 20000) <= 0) break;
        char chunk[65536];
        const ssize_t n = ::read(wire->from_loop.get(), chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    ASSERT_TRUE(got.ends_with("typed"));
    const std::size_t delivered = (got.size() - 5) / answer.size();
    EXPECT_EQ((got.size() - 5) % answer.size(), 0U);
    // At most a pipe's worth (1 MiB at the very most) plus the loop's bound.
    EXPECT_LE(got.size(), (1U << 20) + EventLoop::kMaxPendingReplies + 5);
    EXPECT_LT(delivered, static_cast<std::size_t>(kAnswers));

    // The next answer is taken again, and every drop has been told, in one
    // report per run of drops rather than one per answer.
    ASSERT_TRUE(sender->reply(answer));
    EXPECT_EQ(read_exactly(wire->from_loop.get(), answer.size()), answer);
    EXPECT_EQ(dropped.load() + delivered, static_cast<std::size_t>(kAnswers));
    EXPECT_GE(reports.load(), 1);
    EXPECT_LE(reports.load(), 4);
}

// A source whose own output descriptor never turns readable (a read-ahead
// thread that has not moved the bytes yet) and that names the pipe beneath it.
class Beneath final : public PtySource {
public:
    explicit Beneath(std::unique_ptr<PtySource> inner) : inner_(std::move(inner)), quiet_(::eventfd(0, EFD_CLOEXEC)) {}
    IoResult read(std::span<uint8_t> buffer) override { return inner_->read(buffer); }
    IoResult write(std::span<const uint8_t> bytes) override { return inner_->write(bytes); }
    PtyDescriptors descriptors() const override {
        PtyDescriptors fds = inner_->descriptors();
        fds.output_beneath = fds.output;
        fds.output = quiet_.get();
        return fds;
    }
    std::optional<events::ChildExit> next_child_event() override { return inner_->next_child_event(); }
    void on_resize(WindowSize size) override { inner_->on_resize(size); }

private:
    std::unique_ptr<PtySource> inner_;
    common::UniqueFd quiet_;
};

// Bytes beneath wake the loop, which reads them through the source; once the
// program's side closes beneath, the loop stops polling it rather than spin,
// and still obeys.
TEST_P(EventLoopTest, BytesBeneathTheOutputWakeTheLoop) {
    std::error_code error;
    auto loop = EventLoop::create(term, listener,
                                  std::make_unique<Beneath>(std::make_unique<FakePty>(wire, GetParam())), {}, error);
    ASSERT_TRUE(loop.has_value()) << error.message();
    sender.emplace(loop->sender());
    thread = EventLoop::spawn(std::move(*loop));

    write_all(wire->to_loop.get(), "echo");
    EXPECT_TRUE(wait_for_screen("echo"));
    wire->close_output();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t reads = wire->reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(wire->reads.load(), reads + 10);
    EXPECT_TRUE(sender->input(std::string_view("k")));
    EXPECT_EQ(read_exactly(wire->from_loop.get(), 1), "k");
}

INSTANTIATE_TEST_SUITE_P(ReadStyles, EventLoopTest, ::testing::Values(ReadStyle::Whole, ReadStyle::Wrapped),
                         [](const auto& info) { return info.param == ReadStyle::Whole ? "Whole" : "Wrapped"; });

TEST(LoopSender, DroppedLoopTurnsSendersAway) {
    auto term = std::make_shared<FairMutex<Term>>(TermSize{4, 2}, Options{}, nullptr);
    auto wire = std::make_shared<FakeWire>();
    std::optional<LoopSender> sender;
    {
        std::error_code error;
        auto loop = EventLoop::create(term, nullptr, std::make_unique<FakePty>(wire, ReadStyle::Whole), {}, error);
        ASSERT_TRUE(loop.has_value());
        sender.emplace(loop->sender());
        EXPECT_TRUE(sender->input(std::string_view("queued")));
    }
    EXPECT_FALSE(sender->shutdown());
}

}  // namespace
}  // namespace vt
