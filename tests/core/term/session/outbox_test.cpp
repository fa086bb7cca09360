// The queue from a session's reader side to its view: merged repeats, the
// bound on answers, bounded turns, and the reader stopping while the UI is
// behind.
#include "src/term/session/outbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/overloaded.h"
#include "support/log_capture.h"

namespace nuvoterminal::term::outbox {
namespace {

using pty::PtyEvent;

// These helpers build one event of each kind the tests send; text() below turns events back into
// short words, so that whole queues can be compared as lists of strings.
PtyEvent bell() { return vt::Event{vt::events::Bell{}}; }
PtyEvent wakeup() { return vt::Event{vt::events::Wakeup{}}; }
PtyEvent title(std::string t) { return pty::Title{std::move(t)}; }
PtyEvent reset() { return pty::Reset{}; }
PtyEvent folder(std::string f) { return pty::Folder{std::move(f)}; }
PtyEvent clip(std::string t) {
    return vt::Event{vt::events::ClipboardStore{vt::ClipboardType::Clipboard, std::move(t)}};
}
// Differs from clip() only in its target, which is what keeps the two from merging with each
// other.
PtyEvent sel(std::string t) {
    return vt::Event{vt::events::ClipboardStore{vt::ClipboardType::Selection, std::move(t)}};
}
PtyEvent answer(std::string t) { return vt::Event{vt::events::PtyWrite{std::move(t)}}; }

std::string text(const PtyEvent& event) {
    return std::visit(common::Overloaded{
                          [](const vt::Event& e) {
                              return std::visit(
                                  common::Overloaded{
                                      [](const vt::events::Bell&) { return std::string("bell"); },
                                      [](const vt::events::Wakeup&) { return std::string("wakeup"); },
                                      [](const vt::events::ClipboardStore& c) {
                                          // The target is part of the text, so a store merged into
                                          // the wrong clipboard would show.
                                          return (c.target == vt::ClipboardType::Selection ? "sel " : "clip ") + c.text;
                                      },
                                      [](const vt::events::PtyWrite& w) { return "answer " + w.text; },
                                      [](const auto&) { return std::string("engine"); },
                                  },
                                  e);
                          },
                          [](const pty::Title& t) { return "title " + t.text; },
                          [](const pty::Reset&) { return std::string("reset"); },
                          [](const pty::Folder& f) { return "folder " + f.path.string(); },
                          [](const auto&) { return std::string("other"); },
                      },
                      event);
}

std::vector<std::string> texts(std::vector<PtyEvent> events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(text(e));
    return out;
}

// Repeats merge only while they wait. The merged event keeps the first one's place and takes the
// last one's content, and a reset stops titles from merging across it.
TEST(Outbox, RepeatsWaitingAreMerged) {
    struct Case {
        const char* name;
        std::vector<PtyEvent> sent;
        std::vector<std::string> taken;
    };
    std::vector<Case> cases;
    cases.push_back({"a thousand bells ring once", std::vector<PtyEvent>(1000, bell()), {"bell"}});
    cases.push_back({"the last title of a burst", {title("a"), title("b"), title("c")}, {"title c"}});
    cases.push_back(
        {"a title keeps the first one's place", {title("a"), folder("/x"), title("b")}, {"title b", "folder /x"}});
    cases.push_back(
        {"a reset splits the titles", {title("a"), reset(), title("b"), title("c")}, {"title a", "reset", "title c"}});
    cases.push_back({"wake-ups and bells", {wakeup(), bell(), wakeup(), bell()}, {"wakeup", "bell"}});
    cases.push_back(
        {"the last clipboard text per target", {clip("a"), sel("b"), clip("c"), sel("d")}, {"clip c", "sel d"}});
    cases.push_back({"folders and answers are each kept",
                     {folder("/1"), answer("x"), folder("/2"), answer("x")},
                     {"folder /1", "answer x", "folder /2", "answer x"}});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a queue of its own, so nothing waiting from one can merge into the next.
        // The 7 is the terminal number that the log message further down names.
        auto [tx, rx] = make(7);
        for (auto& e : c.sent) EXPECT_TRUE(tx.send(std::move(e)));
        // SIZE_MAX takes all that is waiting; the second take then shows that nothing is left
        // behind.
        EXPECT_EQ(texts(rx.take(SIZE_MAX)), c.taken);
        EXPECT_TRUE(rx.take(SIZE_MAX).empty());
    }
}

TEST(Outbox, MergedWakeUpsCountTheBurstsTheyStandFor) {
    // Collects the burst count of each wake-up, in order, and skips other events.
    auto bursts = [](const std::vector<PtyEvent>& taken) {
        std::vector<uint32_t> out;
        for (const auto& e : taken) {
            if (const auto* engine = std::get_if<vt::Event>(&e)) {
                if (const auto* w = std::get_if<vt::events::Wakeup>(engine)) out.push_back(w->bursts);
            }
        }
        return out;
    };
    auto [tx, rx] = make(7);
    for (int i = 0; i < 5; ++i) tx.send(wakeup());
    // Five wake-ups of one burst and one that already stands for three add up to 8: merging sums
    // the counts and does not count events.
    tx.send(vt::Event{vt::events::Wakeup{.bursts = 3}});
    EXPECT_EQ(bursts(rx.take(SIZE_MAX)), std::vector<uint32_t>{8});
    // A wake-up sent after the take counts from its own.
    tx.send(wakeup());
    EXPECT_EQ(bursts(rx.take(SIZE_MAX)), std::vector<uint32_t>{1});
}

TEST(Outbox, TakenEventsAreNotMergedAgainAndTakesAreBounded) {
    auto [tx, rx] = make(7);
    tx.send(bell());
    tx.send(title("a"));
    EXPECT_EQ(texts(rx.take(SIZE_MAX)), (std::vector<std::string>{"bell", "title a"}));
    // The first bell and title have left the queue, so these must enter as new events. Merging
    // into an event already taken would lose them.
    tx.send(bell());
    tx.send(title("b"));
    EXPECT_EQ(texts(rx.take(SIZE_MAX)), (std::vector<std::string>{"bell", "title b"}));

    for (int i = 0; i < 10; ++i) tx.send(folder("/" + std::to_string(i)));
    tx.send(title("c"));
    EXPECT_EQ(texts(rx.take(4)), (std::vector<std::string>{"folder /0", "folder /1", "folder /2", "folder /3"}));
    // A title after a partial take merges into the one still waiting.
    tx.send(title("d"));
    // Of ten folders four were taken, so six are left with one title. The count of 7 shows that
    // "d" replaced "c" instead of adding an eighth event.
    auto rest = texts(rx.take(SIZE_MAX));
    ASSERT_EQ(rest.size(), 7U);
    EXPECT_EQ(rest.back(), "title d");
}

TEST(Outbox, AnswersPastTheBoundAreDroppedAndCountedOnce) {
    test_support::LogCapture logs;
    auto [tx, rx] = make(7);
    const std::string hundred(100, 'a');
    // Sending still reports success for an answer that is dropped; false is kept for a reader that
    // is gone.
    for (int i = 0; i < 2000; ++i) EXPECT_TRUE(tx.send(answer(hundred)));
    // The bound covers answers only, so another kind still gets through when their room is used
    // up.
    tx.send(folder("/kept"));
    const auto taken = rx.take(SIZE_MAX);
    // 65536 / 100 gives 655 whole answers, 65500 bytes in all; one more would pass the bound. The
    // other 1345 are dropped and reported in a single message.
    const std::size_t kept = (64 << 10) / 100;
    ASSERT_EQ(taken.size(), kept + 1);
    EXPECT_EQ(text(taken.back()), "folder /kept");
    EXPECT_EQ(logs.messages(ui::log::Level::Warn),
              std::vector<std::string>{fmt::format(
                  "pty 7: the program asked faster than the window answers; {} answers dropped", 2000 - kept)});
    // Once taken, the answers' room is free again and nothing more is logged.
    tx.send(answer(hundred));
    EXPECT_EQ(rx.take(SIZE_MAX).size(), 1U);
    EXPECT_EQ(logs.messages(ui::log::Level::Warn).size(), 1U);
}

TEST(Outbox, TheReaderStopsWhileTheUiIsBehindAndIsWokenOnce) {
    // A low limit on what may wait, so that a modest number of folders puts the view behind.
    auto [tx, rx] = make(7, Limits{.waiting = 4096, .answers = 64 << 10});
    int woken = 0;
    tx.on_caught_up([&] { ++woken; });
    EXPECT_FALSE(tx.behind());
    rx.take(SIZE_MAX);
    EXPECT_EQ(woken, 0) << "a reader that never stopped is not woken";

    int sent = 0;
    // Folders are never merged, so each adds to what waits until the limit is reached. The check
    // on the count ends the loop if that never happens.
    while (!tx.behind()) {
        tx.send(folder("/" + std::to_string(sent++)));
        ASSERT_LT(sent, 1000);
    }
    // Merged kinds never put the UI behind by themselves.
    for (int i = 0; i < 10000; ++i) tx.send(bell());
    // Taking a quarter leaves too much waiting to let the reader go on, so the callback must not
    // run yet.
    EXPECT_EQ(rx.take(sent / 4).size(), static_cast<std::size_t>(sent / 4));
    EXPECT_EQ(woken, 0) << "still behind";
    // The folders left and one more event: the ten thousand bells merged into one.
    EXPECT_EQ(rx.take(SIZE_MAX).size(), static_cast<std::size_t>(sent - sent / 4 + 1));
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(tx.behind());
    // Taking again from an empty queue must not wake a reader that is already running.
    rx.take(SIZE_MAX);
    EXPECT_EQ(woken, 1);
}

// A source whose output the loop would poll.
class Source final : public vt::PtySource {
public:
    vt::IoResult read(std::span<std::uint8_t>) override { return {}; }
    vt::IoResult write(std::span<const std::uint8_t> bytes) override { return {bytes.size(), {}}; }
    // Plain numbers that are never opened or polled. They differ so that the test can tell which
    // descriptor was changed.
    vt::PtyDescriptors descriptors() const override { return {3, 4, 5}; }
    std::optional<vt::events::ChildExit> next_child_event() override { return std::nullopt; }
    void on_resize(vt::WindowSize) override {}
};

TEST(Outbox, AGatedSourceHidesItsOutputWhileBehind) {
    auto [tx, rx] = make(7, Limits{.waiting = 1024, .answers = 64 << 10});
    // The gate owns the source and looks at the queue each time it is asked for descriptors, so
    // the same object answers 3, then -1, then 3 again as the queue fills and empties.
    Gated gated(std::make_unique<Source>(), tx);
    EXPECT_EQ(gated.descriptors().output, 3);
    while (!tx.behind()) tx.send(folder("/x"));
    const vt::PtyDescriptors fds = gated.descriptors();
    // Polling skips a negative descriptor, so the loop stops reading output without taking the
    // source out.
    EXPECT_EQ(fds.output, -1);
    EXPECT_EQ(fds.input, 4) << "input and the child's end are still watched";
    EXPECT_EQ(fds.child_events, 5);
    rx.take(SIZE_MAX);
    EXPECT_EQ(gated.descriptors().output, 3);
}

TEST(Outbox, WritersAreTurnedAwayOnceTheUiSideIsGone) {
    auto ends = make(7);
    // The writer is kept apart so that it outlives the reader, which is moved into the block below
    // and destroyed at its end.
    Writer tx = ends.writer;
    { Reader gone = std::move(ends.reader); }
    EXPECT_FALSE(tx.send(bell()));
}

}  // namespace
}  // namespace nuvoterminal::term::outbox
