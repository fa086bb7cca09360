// The event pump applies batches of a session's events: prompt marks move the
// prompt phase, command ends and notification requests become notices, status
// records become the state the session's row shows, the program's queries are
// answered, and the rest goes to the workspace. The host is a fake around a
// real notices presenter.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/term/session/fake_outlet.h"
#include "src/term/view/pump.h"
#include "support/log_capture.h"
#include "ui/app/test_app.h"
#include "ui/base/channel.h"

namespace nuvoterminal::term::testing {
namespace {

using namespace std::chrono_literals;
using marks::Clicks;
using marks::Mark;
using pump::PromptPhase;
using status::Record;
using status::State;
using test_support::LogCapture;
using Ev = pty::PtyEvent;

// Records what the pump asks of it, for the tests to compare. The presenter is the real one, so
// what reaches `out` has passed its rules; time stands still unless a test moves `clock`.
class FakeHost final : public pump::Host {
public:
    void emit(view::TerminalEvent event) override { emitted.push_back(std::move(event)); }
    // Joins the bytes and counts the calls, so a test can tell one write of many answers from many
    // small writes.
    void write(std::string_view bytes) override {
        written += bytes;
        ++writes;
    }
    // The text comes as a view, so it is copied into a string that is still valid when the test
    // looks at it.
    void copy(std::string_view text, bool primary) override { copied.push_back({std::string(text), primary}); }
    // One fixed colour for any index; the index is kept so a test can check which entry was asked
    // for.
    vt::Rgb colour(std::size_t index) override {
        asked.push_back(index);
        return vt::Rgb{0x12, 0x34, 0x56};
    }
    vt::WindowSize text_area() override { return vt::WindowSize{.lines = 24, .columns = 80}; }
    notices::Presenter& notices() override { return presenter; }
    notices::Outlet& outlet() override { return out; }
    bool in_view() override { return false; }
    ui::Clock::time_point now() override { return clock; }

    notices::Presenter presenter{4242};
    FakeOutlet out;
    ui::Clock::time_point clock = ui::Clock::time_point{} + 100s;
    std::vector<view::TerminalEvent> emitted;
    std::string written;
    std::size_t writes = 0;
    std::vector<std::pair<std::string, bool>> copied;
    std::vector<std::size_t> asked;
};

// The pump and its host live as long as one test, so titles, records and the time of the last
// notice carry over from one `apply` to the next within it.
class EventPump : public ::testing::Test {
protected:
    // Hands on the pump's own answer: whether the batch brought new content to draw.
    bool apply(std::vector<Ev> batch) { return pump.apply(std::move(batch), host); }
    const pump::Program& program() const { return pump.program(); }
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const auto& s : host.out.shown) out.push_back(s.body);
        return out;
    }

    pump::Pump pump{4242};
    FakeHost host;
};

Ev mark(Mark m) { return Ev{m}; }
Ev report(std::string id, Record record) { return Ev{status::Status{status::Report{std::move(id), record}}}; }
Ev ask(notify::Ask a) { return Ev{std::move(a)}; }
// The engine's events are a variant held inside the session's own event variant, so an event such
// as a bell is wrapped twice.
Ev engine(vt::Event e) { return Ev{std::move(e)}; }

TEST_F(EventPump, PromptMarksMoveThePromptPhase) {
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        PromptPhase phase;
        Clicks clicks;
        // True from an output mark until the done mark that ends the command.
        bool started;
    };
    // The clicks outlive the phase: after output the phase is None but Screen stays. The last case
    // shows when they go: input that arrives in phase None falls back to Arrows, and as no done
    // mark came, the command still counts as started.
    const Case cases[] = {
        {"prompt", {Mark::prompt(Clicks::Screen)}, PromptPhase::Prompt, Clicks::Screen, false},
        {"prompt then input",
         {Mark::prompt(Clicks::FromPrompt), Mark::input()},
         PromptPhase::Input,
         Clicks::FromPrompt,
         false},
        {"output ends the prompt",
         {Mark::prompt(Clicks::Screen), Mark::input(), Mark::output()},
         PromptPhase::None,
         Clicks::Screen,
         true},
        {"done ends the command",
         {Mark::prompt(Clicks::Screen), Mark::output(), Mark::done(0)},
         PromptPhase::None,
         Clicks::Screen,
         false},
        {"input without a prompt forgets the clicks",
         {Mark::prompt(Clicks::FromPrompt), Mark::output(), Mark::input()},
         PromptPhase::Input,
         Clicks::Arrows,
         true},
    };
    // The fixture's pump is shared by the cases, so without a known starting point a phase or a
    // started command would leak into the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a finished command.
        apply({mark(Mark::prompt(Clicks::Arrows)), mark(Mark::output()), mark(Mark::done(0))});
        std::vector<Ev> batch;
        for (const auto& m : c.marks) batch.push_back(mark(m));
        apply(std::move(batch));
        EXPECT_EQ(program().prompt_phase, c.phase);
        EXPECT_EQ(program().prompt_clicks, c.clicks);
        EXPECT_EQ(program().command_started, c.started);
    }
}

// A fresh pump and host for each case, so no earlier start counts for an end, and no earlier
// notice holds a later one back.
TEST(PumpCommands, ACommandsEndPostsANoticeOnlyAfterItsStart) {
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        std::optional<std::string> body;  // none: nothing posted
    };
    const Case cases[] = {
        {"an end without its start", {Mark::done(0)}, std::nullopt},
        {"status 0", {Mark::output(), Mark::done(0)}, "Command finished"},
        {"status 2", {Mark::output(), Mark::done(2)}, "Command exited with 2"},
        {"no status", {Mark::output(), Mark::done(std::nullopt)}, "Command finished"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Captured down to debug, the level at which the pump tells of an end it ignores.
        LogCapture log("nuvoterminal=debug");
        pump::Pump pump(4242);
        FakeHost host;
        std::vector<Ev> batch;
        for (const auto& m : c.marks) batch.push_back(mark(m));
        pump.apply(std::move(batch), host);
        if (c.body) {
            // A command's notice has the session's number as its id and, as the program has set no
            // title here, the application's name as its title.
            EXPECT_EQ(host.out.shown, (std::vector<Shown>{{"4242", "NUVOTerminal", *c.body}}));
        } else {
            EXPECT_TRUE(host.out.shown.empty());
            EXPECT_TRUE(log.has(ui::log::Level::Debug, "terminal 4242: an end without its start posts nothing"));
        }
    }
}

TEST_F(EventPump, EqualEndsAreLoggedOnceAndEachStartedCommandPosts) {
    LogCapture log("nuvoterminal=info");
    apply({mark(Mark::output()), mark(Mark::done(2))});
    // Moves past the 3 s in which a second notice would be held back; exactly 3 s is enough.
    host.clock += 3s;
    apply({mark(Mark::output()), mark(Mark::done(2))});
    EXPECT_EQ(program().last_exit, std::optional<int32_t>(2));
    auto infos = log.messages(ui::log::Level::Info);
    // Both commands ended with 2, and an end equal to the last one is not logged again, though it
    // still posts its notice.
    EXPECT_EQ(std::count(infos.begin(), infos.end(), "terminal 4242: its last command ended with 2"), 1);
    EXPECT_EQ(host.out.shown.size(), 2u);
    // The third command ends within 3 s of the second: held back.
    apply({mark(Mark::output()), mark(Mark::done(std::nullopt))});
    EXPECT_EQ(host.out.shown.size(), 2u);
    // No status differs from the 2 before it, so this end is logged even though its notice is held
    // back.
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal 4242: its last command ended with no status"));
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal 4242: posted within 3 s, so it posts no \"Command finished\""));
}

TEST_F(EventPump, StatusRecordsAndPromptsSetTheRowsState) {
    apply({report("a", Record{.state = State::Working})});
    // The whole list is compared, so one report must set the row exactly once.
    EXPECT_EQ(host.out.states, (std::vector<std::optional<State>>{State::Working}));
    apply({report("b", Record{.state = State::Done, .app = std::string("agent")}),
           report("c", Record{.state = State::Blocked, .kind = status::Kind::Question})});
    // The row shows one state for several records: blocked wins over both the working and the done
    // one, which are still kept.
    EXPECT_EQ(host.out.states.back(), std::optional<State>(State::Blocked));

    // A prompt drops the working and blocked records and keeps the done one.
    apply({mark(Mark::prompt(Clicks::Arrows))});
    EXPECT_EQ(host.out.states.back(), std::optional<State>(State::Done));
    // Of the three records the done one is left, so the row falls back to it rather than to
    // nothing.
    ASSERT_EQ(host.presenter.records().size(), 1u);
    EXPECT_EQ(host.presenter.records().entries().front().id, "b");

    // A clear without an id drops all the records, but the program still counts as speaking OSC
    // 7501. A full reset is what ends that, and the progress reports below need it, since they are
    // ignored while it lasts.
    apply({Ev{status::Status{status::Clear{std::nullopt}}}});
    EXPECT_EQ(host.out.states.back(), std::nullopt);
    EXPECT_TRUE(host.presenter.records().speaks());

    // Progress reports stand for a working record while OSC 7501 is not spoken.
    apply({Ev{pty::Reset{}}});
    EXPECT_FALSE(host.presenter.records().speaks());
    using P = notify::Progress;
    apply({ask(P{P::Kind::Set, 40})});
    EXPECT_EQ(host.out.states.back(), std::optional<State>(State::Working));
    apply({ask(P{P::Kind::Remove, std::nullopt})});
    EXPECT_EQ(host.out.states.back(), std::nullopt);
}

TEST_F(EventPump, AFullResetEmptiesTheTitleEvenWhenItWasEmpty) {
    apply({report("a", Record{.state = State::Working})});
    // Empties the record so that the count below is the reset's own.
    host.emitted.clear();
    apply({Ev{pty::Reset{}}});
    EXPECT_TRUE(host.presenter.records().empty());
    // The title was empty before the reset, yet an empty title is still sent on.
    ASSERT_EQ(host.emitted.size(), 1u);
    EXPECT_EQ(std::get<view::events::Title>(host.emitted[0]).text, "");
    EXPECT_EQ(host.out.states.back(), std::nullopt);

    apply({Ev{pty::Title{"vim"}}});
    EXPECT_EQ(program().title, "vim");
    host.emitted.clear();
    // Two resets in one batch: the first already empties "vim", and the second must send its empty
    // title all the same.
    apply({Ev{pty::Reset{}}, Ev{pty::Reset{}}});
    EXPECT_EQ(program().title, "");
    ASSERT_EQ(host.emitted.size(), 2u);
    EXPECT_EQ(std::get<view::events::Title>(host.emitted[1]).text, "");
    // The two entries are the working state and the empty one from the first reset. The row's
    // state is passed on when it changes, unlike the title, which each reset sends.
    EXPECT_EQ(host.out.states.size(), 2u);  // the row showed nothing already
}

TEST_F(EventPump, QueriesAreAnsweredToTheProgram) {
    LogCapture log("nuvoterminal=debug");
    struct Case {
        const char* name;
        Ev event;
        // What the host must have been given to write; empty when nothing is to be sent.
        std::string reply;
    };
    const Case cases[] = {
        {"OSC 7501", Ev{status::Status{status::Query{}}}, std::string(status::kQueryReply)},
        {"OSC 99 capabilities", ask(notify::Query{"q1"}),
         "\x1b]99;i=q1:p=?;a=focus,report:o=invisible:p=title,body,close,?,alive:w=1\x1b\\"},
        {"OSC 99 liveness with nothing posted", ask(notify::Alive{"x"}), "\x1b]99;i=x:p=alive;\x1b\\"},
        {"the engine's own reply", engine(vt::events::PtyWrite{"\x1b[0n"}), "\x1b[0n"},
        {"an empty reply is not written", engine(vt::events::PtyWrite{""}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.written.clear();
        apply({c.event});
        EXPECT_EQ(host.written, c.reply);
    }
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "pty 4242: notifications alive: []"));

    // A program asking again and again: the batch's answers, in order, in one write.
    host.written.clear();
    // Set back so that the answers to the cases above are not counted.
    host.writes = 0;
    std::vector<Ev> asked;
    std::string answers;
    for (int i = 0; i < 1000; ++i) {
        // Numbered answers, "<0><1><2>" and so on, so a lost or swapped one would show in the
        // joined text.
        asked.push_back(engine(vt::events::PtyWrite{fmt::format("<{}>", i)}));
        answers += fmt::format("<{}>", i);
    }
    // An answer of another kind at the end, to check that it joins the engine's replies in the
    // same write instead of going ahead of them.
    asked.push_back(Ev{status::Status{status::Query{}}});
    answers += status::kQueryReply;
    apply(std::move(asked));
    EXPECT_EQ(host.written, answers);
    EXPECT_EQ(host.writes, 1u);
}

TEST_F(EventPump, TheLivenessQueryNamesTheKeptNoticesWithIds) {
    LogCapture log("nuvoterminal=debug");
    // Three notices, 3 s apart so that none is held back; the middle one has no id.
    apply({ask(notify::Show{notify::Notice{.id = std::string("build"), .title = "t"}})});
    host.clock += 3s;
    apply({ask(notify::Show{notify::Notice{.title = "u"}})});
    host.clock += 3s;
    apply({ask(notify::Show{notify::Notice{.id = std::string("lint"), .title = "v"}})});
    ASSERT_EQ(host.out.shown.size(), 3u);
    host.written.clear();
    apply({ask(notify::Alive{"y"})});
    // In the order they were posted. The one without an id is left out, as the program has no name
    // by which to ask after it.
    EXPECT_EQ(host.written, "\x1b]99;i=y:p=alive;build,lint\x1b\\");
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "pty 4242: notifications alive: [\"build\", \"lint\"]"));

    // The program closes one of them.
    apply({ask(notify::Close{"build"})});
    // The outlet's id is the session's number and the program's id joined by a colon, which keeps
    // equal ids from two sessions apart.
    EXPECT_EQ(host.out.dismissed, std::vector<std::string>{"4242:build"});
}

TEST_F(EventPump, NoticeTextsArePlainLinesOfTitleAndBody) {
    apply({Ev{pty::Title{"make\x1b"}}});
    apply({ask(notify::Show{notify::Notice{.title = "Build\n\nfinished\u200b", .body = "all\tgreen\n"}})});
    ASSERT_EQ(host.out.shown.size(), 1u);
    // A notice without an id of its own gets the session's number and a running count.
    EXPECT_EQ(host.out.shown[0].id, "4242#1");
    // The empty line and the last line feed go, and so does the zero-width space after "finished".
    // The tab becomes its visible symbol, so no control character reaches the desktop's notice.
    EXPECT_EQ(host.out.shown[0].body, "Build\nfinished\nall\u2409green");
    // The title is the one the program set, with its escape character also turned into a visible
    // symbol.
    EXPECT_EQ(host.out.shown[0].title, "make\u241b");
}

TEST_F(EventPump, EngineEventsReachTheWorkspaceTheClipboardAndTheColourTable) {
    LogCapture log("nuvoterminal=info");
    // Set if the clipboard's callback runs at all: calling it is what would make the text for the
    // program.
    bool read = false;
    std::optional<vt::Rgb> answered;
    std::optional<vt::WindowSize> sized;
    apply({
        engine(vt::events::Bell{}),
        engine(vt::events::ClipboardStore{vt::ClipboardType::Selection, "picked"}),
        engine(vt::events::ClipboardLoad{vt::ClipboardType::Clipboard,
                                         [&](std::string_view) {
                                             read = true;
                                             return std::string("leak");
                                         }}),
        engine(vt::events::ColorRequest{257,
                                        [&](vt::Rgb c) {
                                            // The engine leaves the reply's text to this callback:
                                            // the pump gives it the host's colour and writes the
                                            // string it returns.
                                            answered = c;
                                            return std::string("colour");
                                        }}),
        engine(vt::events::TextAreaSizeRequest{[&](vt::WindowSize s) {
            sized = s;
            return std::string("size");
        }}),
        Ev{pty::Folder{"/tmp"}},
        engine(vt::events::ChildExit{3}),
    });
    // Seven events went in and three come out here, in the order sent; the other four are handled
    // by the clipboard, the colour table and the size reply.
    ASSERT_EQ(host.emitted.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<view::events::Bell>(host.emitted[0]));
    EXPECT_EQ(std::get<view::events::Folder>(host.emitted[1]).path, "/tmp");
    EXPECT_EQ(std::get<view::events::Exited>(host.emitted[2]).status, 3);
    EXPECT_EQ(program().folder_reports, 1u);

    // The flag is true because the program stored to the selection, not to the clipboard.
    EXPECT_EQ(host.copied, (std::vector<std::pair<std::string, bool>>{{"picked", true}}));
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal 4242: OSC 52 writes the Selection"));
    EXPECT_FALSE(read);
    // Refused reads are told once per session, however often the program asks.
    apply({engine(vt::events::ClipboardLoad{vt::ClipboardType::Clipboard, [&](std::string_view) {
                                                read = true;
                                                return std::string("leak");
                                            }})});
    EXPECT_FALSE(read);
    // The list is compared whole: two refused reads, one warning.
    EXPECT_EQ(log.messages(ui::log::Level::Warn),
              std::vector<std::string>{"terminal 4242: the program asks to read the clipboard; OSC 52 reads are off"});

    EXPECT_EQ(host.asked, std::vector<std::size_t>{257});
    EXPECT_EQ(answered, (vt::Rgb{0x12, 0x34, 0x56}));
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->columns, 80u);
    // The two replies follow each other in the order of their requests, and nothing from the
    // refused read is among them.
    EXPECT_EQ(host.written, "coloursize");
}

// The answer tells the caller whether there is anything new to draw; a bell and a title leave the
// grid as it was.
TEST_F(EventPump, OnlyWakeupsCountAsNewContent) {
    EXPECT_FALSE(apply({engine(vt::events::Bell{}), Ev{pty::Title{"t"}}}));
    EXPECT_TRUE(apply(std::vector<Ev>(50, engine(vt::events::Wakeup{}))));
}

// A numbered folder report. Unlike wake-ups, which are merged into one event with a count, each of
// these keeps its own place in a batch, so batch sizes can be counted with them.
Ev folder(int i) { return Ev{pty::Folder{"/tmp/" + std::to_string(i)}}; }

// Whatever queued while the UI thread was busy arrives as one batch, up to a
// turn's bound; the rest waits until the UI loop's other work has run.
TEST(PumpDrain, TakesWhatQueuedInBoundedTurns) {
    ui::headless::TestApp t;
    auto [tx, rx] = outbox::make(7);
    std::vector<std::size_t> batches;
    std::optional<std::size_t> other_work_saw;
    for (int i = 0; i < 50; ++i) tx.send(folder(i));
    auto task = t.app().spawn([rx = std::move(rx), &batches, &t, &other_work_saw](ui::AsyncApp cx) mutable {
        auto apply = [&](std::vector<pty::PtyEvent> batch) {
            batches.push_back(batch.size());
            // Queues other work from within the first full turn, which is the second batch. It
            // notes how many batches there were when it ran: 2 means it got in before the next
            // turn, 3 or more that the drain kept the loop to itself.
            if (batches.size() == 2) {
                t.app().spawn([&](ui::AsyncApp) { other_work_saw = batches.size(); }).detach();
            }
            return true;
        };
        return pump::drain(std::move(rx), apply, cx);
    });
    t.run_until_parked();
    EXPECT_EQ(batches, std::vector<std::size_t>{50});

    // Two full turns and 10 events over, so the last turn shows that a remainder is not left
    // behind.
    const std::size_t flood = 2 * pump::kMaxTurn + 10;
    for (std::size_t i = 0; i < flood; ++i) tx.send(folder(static_cast<int>(i)));
    t.run_until_parked();
    EXPECT_EQ(batches, (std::vector<std::size_t>{50, pump::kMaxTurn, pump::kMaxTurn, 10}));
    // Work queued during a full turn ran before the next turn.
    EXPECT_EQ(other_work_saw, 2U);
}

// What each batch the drain hands on holds: "wakeup N" for a wake-up standing
// for N bursts, "bell", "title T", "folder F".
std::vector<std::string> described(const std::vector<Ev>& batch) {
    // Wake-ups carry their count into the text, so a test can tell five merged bursts from five
    // separate events.
    std::vector<std::string> out;
    for (const Ev& e : batch) {
        if (const auto* engine = std::get_if<vt::Event>(&e)) {
            if (const auto* w = std::get_if<vt::events::Wakeup>(engine)) {
                out.push_back(fmt::format("wakeup {}", w->bursts));
            } else if (std::holds_alternative<vt::events::Bell>(*engine)) {
                out.push_back("bell");
            } else {
                out.push_back("engine");
            }
        } else if (const auto* t = std::get_if<pty::Title>(&e)) {
            out.push_back("title " + t->text);
        } else if (const auto* f = std::get_if<pty::Folder>(&e)) {
            out.push_back("folder " + f->path.string());
        } else {
            out.push_back("other");
        }
    }
    return out;
}

// A drain on the test's UI loop that records every batch it hands on: each
// batch is one time the UI thread was woken for the session.
class HeldDrain : public ::testing::Test {
protected:
    HeldDrain() {
        auto [tx, rx] = outbox::make(7);
        writer.emplace(std::move(tx));
        // Taken before the reader is moved into the task, as it cannot be reached from here
        // afterwards.
        hold = rx.output_hold();
        task.emplace(t.app().spawn([rx = std::move(rx), this](ui::AsyncApp cx) mutable {
            auto apply = [this](std::vector<pty::PtyEvent> batch) {
                batches.push_back(described(batch));
                return true;
            };
            return pump::drain(std::move(rx), apply, cx);
        }));
        // Lets the drain start and wait on its empty queue, so each batch recorded later comes
        // from what a test sends.
        t.run_until_parked();
    }
    Ev wakeup() { return Ev{vt::Event{vt::events::Wakeup{}}}; }
    // Bursts of output as the reader thread reports them, the UI loop running between.
    void bursts(int n) {
        // The send comes from a real second thread, joined before the loop runs, so the wake-up
        // crosses threads while the order stays the same on each run.
        for (int i = 0; i < n; ++i) {
            std::thread reader([this] { writer->send(wakeup()); });
            reader.join();
            t.run_until_parked();
        }
    }

    // Members are destroyed from the last to the first: the task, which writes to `batches`
    // through `this`, goes before `batches`, and the app it runs on goes last.
    ui::headless::TestApp t;
    // Optional so that a test can drop it and leave the queue without a writer.
    std::optional<outbox::Writer> writer;
    outbox::OutputHold hold;
    std::vector<std::vector<std::string>> batches;
    std::optional<ui::Task<void>> task;
};

TEST_F(HeldDrain, OutputWakesTheUiOncePerBurstTakenUnlessHeld) {
    bursts(3);
    // The loop ran after each burst, so each got a batch of its own.
    EXPECT_EQ(batches, std::vector<std::vector<std::string>>(3, {"wakeup 1"}));
    // Bursts that come before the UI thread runs wake it once.
    for (int i = 0; i < 5; ++i) writer->send(wakeup());
    t.run_until_parked();
    EXPECT_EQ(batches.back(), std::vector<std::string>{"wakeup 5"});
    batches.clear();

    hold.hold();
    bursts(1000);
    // The loop ran a thousand times with output waiting, and the drain was not woken once.
    EXPECT_TRUE(batches.empty()) << "held output woke the UI " << batches.size() << " times";
    // Releasing wakes the UI once for all that waited.
    EXPECT_TRUE(hold.release());
    t.run_until_parked();
    EXPECT_EQ(batches, std::vector<std::vector<std::string>>{{"wakeup 1000"}});
    // The result tells whether output was waiting, so a release with nothing held back starts no
    // turn.
    EXPECT_FALSE(hold.release()) << "nothing waits";
    t.run_until_parked();
    EXPECT_EQ(batches.size(), 1U);
    // Released, output wakes the UI again.
    bursts(2);
    EXPECT_EQ(batches.size(), 3U);
}

TEST_F(HeldDrain, OtherNewsArrivesAtOnceWithTheHeldOutputInItsPlace) {
    hold.hold();
    bursts(10);
    writer->send(Ev{vt::Event{vt::events::Bell{}}});
    writer->send(Ev{pty::Title{"t"}});
    t.run_until_parked();
    // The bell wakes the drain, which takes all that is queued: the ten held bursts come first,
    // merged into one event, because they were sent before it.
    EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{{"wakeup 10", "bell", "title t"}}));
    // The hold goes on past the take: output alone still waits.
    bursts(4);
    writer->send(folder(1));
    t.run_until_parked();
    // Sent after the folder's batch was taken, so these three wait again and the number of batches
    // stays at 2.
    bursts(3);
    EXPECT_EQ(batches.size(), 2U);
    EXPECT_EQ(batches.back(), (std::vector<std::string>{"wakeup 4", "folder /tmp/1"}));
    EXPECT_TRUE(hold.release());
    t.run_until_parked();
    EXPECT_EQ(batches.back(), std::vector<std::string>{"wakeup 3"});
}

TEST_F(HeldDrain, HeldOutputIsTakenWhenTheWritersGo) {
    hold.hold();
    bursts(2);
    // Drops the queue's only writer while two bursts are still held. Nothing could send the news
    // that would bring them along, so closing has to let them through.
    writer.reset();
    t.run_until_parked();
    EXPECT_EQ(batches, std::vector<std::vector<std::string>>{{"wakeup 2"}});
    ASSERT_TRUE(task->is_ready()) << "the drain ends once the writers are gone and all is taken";
    // A hold that outlives its queue's writers is harmless.
    hold.hold();
    EXPECT_FALSE(hold.release());
    // A hold that was never tied to a queue can be released too, and reports that nothing waited.
    EXPECT_FALSE(outbox::OutputHold().release());
}

}  // namespace
}  // namespace nuvoterminal::term::testing
