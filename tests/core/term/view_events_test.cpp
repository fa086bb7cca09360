// The pump applies batches of a session's events: prompt marks move the prompt
// phase, command ends and status changes become notices, status records become
// the state the session's row shows, and the program's queries are answered.
// The batches are made by hand; the session behind the view is a real program
// that only sleeps, so what the pump writes to it shows as the terminal's echo.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/forms/text/text_input.h"
#include "core/app/desktop.h"
#include "core/term/log_capture.h"
#include "src/settings/store.h"
#include "src/term/ink.h"
#include "src/term/notices.h"
#include "src/term/view.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"

namespace nuvoterminal::testing {
namespace {

using term::marks::Mark;
using term::status::Record;
using term::status::State;
using Ev = term::pty::PtyEvent;

// One notice as it was handed to the desk. Equality covers all three fields, so comparing a whole
// list also checks the ids, the wording and the order.
struct Shown {
    std::string id;
    std::string title;
    std::string body;
    friend bool operator==(const Shown&, const Shown&) = default;
};
// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints the three
// texts rather than raw bytes.
void PrintTo(const Shown& s, std::ostream* os) { *os << s.id << " / " << s.title << " / " << s.body; }

// The desktop's notifications as a list of what was shown and dismissed.
struct FakeDesk {
    std::vector<Shown> shown;
    std::vector<std::string> dismissed;
};

// Drives one or more views with hand-made batches and records both ways out: events the view emits
// land in `emitted`, notices in `desk`. Both lists are shared by every session a test opens, so a
// test that counts entries over several sessions must clear them itself.
class Events : public ::testing::Test {
protected:
    Events() : d(std::string(R"({"shell": "/bin/sh"})")) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        // From here on notices go into the lists instead of to a real desktop. The lambdas hold
        // their own share of `desk`, because the application keeps them beyond any one call.
        d.app().set_global(term::notices::Desk{
            .show =
                [desk = desk](const std::string& id, const std::string& title, const std::string& body) {
                    desk->shown.push_back({id, title, body});
                },
            .dismiss = [desk = desk](const std::string& id) { desk->dismissed.push_back(id); },
        });
    }

    // A hidden session whose program echoes what it is sent and never answers.
    ui::Entity<term::TerminalView> session() {
        // Nothing reads the program's input: what comes back on the screen is the terminal
        // driver's echo. Waiting for "ready" makes sure stty has run before a test sends anything,
        // and exec keeps the pid the same.
        auto view = d.add_session("/bin/sh", {"-c", "stty -icanon; echo ready; exec sleep 1000"});
        EXPECT_TRUE(d.run_until([&] { return d.screen(view).find("ready") != std::string::npos; }));
        view.update(d.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>&) { v.set_shown(false); });
        // Subscribed only once the program is up, so `emitted` starts with what the test's own
        // batches cause.
        subscriptions.push_back(d.app().subscribe<term::TerminalEvent>(
            view,
            [this](ui::Entity<term::TerminalView>, const term::TerminalEvent& e, ui::App&) { emitted.push_back(e); }));
        return view;
    }
    // Calls the view's apply directly with the whole batch, then runs the application until it is
    // idle. Events and observers have therefore been delivered when this returns, and tests can
    // assert on the next line without polling.
    void apply(const ui::Entity<term::TerminalView>& view, std::vector<Ev> batch) {
        view.update(d.app(),
                    [&](term::TerminalView& v, ui::Context<term::TerminalView>& cx) { v.apply(std::move(batch), cx); });
        d.test_app().run_until_parked();
    }
    // The Status events emitted so far, oldest first. A nullopt entry means the row was told it
    // has no state; a list that did not grow means the batch changed nothing the row shows.
    std::vector<std::optional<State>> statuses() const {
        std::vector<std::optional<State>> out;
        for (const auto& e : emitted) {
            if (auto* s = std::get_if<term::view::events::Status>(&e)) out.push_back(s->state);
        }
        return out;
    }
    std::string pid_of(const ui::Entity<term::TerminalView>& view) { return std::to_string(view.read(d.app()).pid()); }
    // The echo of `bytes` as the terminal shows it: ESC as "^[".
    static std::string echo(std::string_view bytes) {
        std::string out;
        // Only ESC is translated, so "\x1b]99;" becomes "^[]99;". Any other control character
        // would be searched for as it stands.
        for (char c : bytes) out += c == '\x1b' ? std::string("^[") : std::string(1, c);
        return out;
    }
    // Polls, since a reply travels to the pty and back before it is on the grid. The search covers
    // the whole screen, so a reply equal to an earlier one would be found at once; tests that ask
    // twice use different ids.
    bool echoed(const ui::Entity<term::TerminalView>& view, std::string_view bytes) {
        std::string want = echo(bytes);
        return d.run_until([&] {
            std::string screen = d.screen(view);
            std::erase(screen, '\n');  // long echoes wrap
            return screen.find(want) != std::string::npos;
        });
    }
    // Moves the test clock without waiting. Tests use it to step past the 3 s in which a terminal
    // posts no second notice.
    void later(std::chrono::milliseconds by) { d.test_app().advance_clock(by); }

    Desktop d;
    std::shared_ptr<ui::Window> window;
    // Shared because it is destroyed before `d`, which is declared earlier: the copies in the
    // Desk's lambdas keep the lists valid while the application shuts down.
    std::shared_ptr<FakeDesk> desk = std::make_shared<FakeDesk>();
    std::vector<term::TerminalEvent> emitted;
    // Declared after `emitted` so that the subscriptions go first on destruction, before the
    // vector their callback appends to.
    std::vector<ui::Subscription> subscriptions;
};

Ev mark(Mark m) { return Ev{m}; }
Ev report(std::string id, Record record) {
    return Ev{term::status::Status{term::status::Report{std::move(id), record}}};
}
Ev ask(term::notify::Ask a) { return Ev{std::move(a)}; }

TEST_F(Events, PromptMarksMoveThePromptPhase) {
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        uint8_t phase;
        uint8_t clicks;
        bool started;
    };
    // Phase 0 is no prompt, 1 a prompt, 2 input. In the last case prompt(2) sets the clicks to 2,
    // output ends the prompt and starts a command, and the input that follows has no open prompt:
    // the phase becomes 2 and the clicks drop to 0, while the command still counts as started.
    const Case cases[] = {
        {"prompt", {Mark::prompt(1)}, 1, 1, false},
        {"prompt then input", {Mark::prompt(2), Mark::input()}, 2, 2, false},
        {"output ends the prompt", {Mark::prompt(1), Mark::input(), Mark::output()}, 0, 1, true},
        {"done ends the command", {Mark::prompt(1), Mark::output(), Mark::done(0)}, 0, 1, false},
        {"input without a prompt forgets the clicks", {Mark::prompt(2), Mark::output(), Mark::input()}, 2, 0, true},
    };
    auto view = session();
    // One view serves all the cases, so marks carry over: the third case leaves a command started.
    // The batch in front of each case ends it and puts the clicks back to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a finished command.
        apply(view, {mark(Mark::prompt(0)), mark(Mark::output()), mark(Mark::done(0))});
        std::vector<Ev> batch;
        for (const auto& m : c.marks) batch.push_back(mark(m));
        apply(view, std::move(batch));
        const auto& v = view.read(d.app());
        EXPECT_EQ(v.prompt_phase(), c.phase);
        EXPECT_EQ(v.prompt_clicks(), c.clicks);
        EXPECT_EQ(v.command_started(), c.started);
    }
}

TEST_F(Events, ACommandsEndPostsANoticeOnlyAfterItsStart) {
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        std::optional<std::string> body;  // none: nothing posted
    };
    // An output mark is what counts as a command's start. Status 0 and a missing status give the
    // same text; only a nonzero status is named.
    const Case cases[] = {
        {"an end without its start", {Mark::done(0)}, std::nullopt},
        {"status 0", {Mark::output(), Mark::done(0)}, "Command finished"},
        {"status 2", {Mark::output(), Mark::done(2)}, "Command exited with 2"},
        {"no status", {Mark::output(), Mark::done(std::nullopt)}, "Command finished"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        term::testing::LogCapture log("nuvoterminal=debug");
        desk->shown.clear();
        // A new session for each case, so that no command has started before the first one and no
        // earlier notice of the same terminal can hold a later one back.
        auto view = session();
        std::vector<Ev> batch;
        for (const auto& m : c.marks) batch.push_back(mark(m));
        apply(view, std::move(batch));
        if (c.body) {
            // A command's end is posted under the bare pid, unlike a program's own notices, whose
            // ids add a suffix to it.
            EXPECT_EQ(desk->shown, (std::vector<Shown>{{pid_of(view), "NUVOTerminal", *c.body}}));
        } else {
            EXPECT_TRUE(desk->shown.empty());
            EXPECT_TRUE(log.has(ui::log::Level::Debug,
                                fmt::format("terminal {}: an end without its start posts nothing", pid_of(view))));
        }
    }
}

TEST_F(Events, EqualEndsAreLoggedOnceAndEachStartedCommandPosts) {
    term::testing::LogCapture log("nuvoterminal=info");
    auto view = session();
    apply(view, {mark(Mark::output()), mark(Mark::done(2))});
    // Without this step the second end would fall within 3 s of the first notice and post nothing.
    // With it, the two effects come apart: the equal status 2 is not logged again, yet the notice
    // is posted again.
    later(std::chrono::seconds(3));
    apply(view, {mark(Mark::output()), mark(Mark::done(2))});
    EXPECT_EQ(view.read(d.app()).last_exit(), std::optional<int32_t>(2));
    auto infos = log.messages(ui::log::Level::Info);
    const std::string ended = fmt::format("terminal {}: its last command ended with 2", pid_of(view));
    EXPECT_EQ(std::count(infos.begin(), infos.end(), ended), 1);
    EXPECT_EQ(desk->shown.size(), 2u);
    // The second command ends within 3 s of the first: held back.
    apply(view, {mark(Mark::output()), mark(Mark::done(std::nullopt))});
    EXPECT_EQ(desk->shown.size(), 2u);
    // Holding back the notice does not hold back the log: no status differs from the 2 before it,
    // so the change is still told.
    EXPECT_TRUE(
        log.has(ui::log::Level::Info, fmt::format("terminal {}: its last command ended with no status", pid_of(view))));
    EXPECT_TRUE(log.has(ui::log::Level::Info, fmt::format("terminal {}: posted within 3 s, so it posts no "
                                                          "\"Command finished\"",
                                                          pid_of(view))));
}

// One running story: each batch builds on the records the earlier ones left, so the steps cannot
// be reordered. Record "a" is working, "b" done and "c" blocked; the row shows working over done,
// and blocked over done.
TEST_F(Events, StatusRecordsSetTheRowsStateAndItsChangesPost) {
    auto view = session();
    const std::string pid = pid_of(view);
    apply(view, {report("a", Record{.state = State::Working, .title = std::string("build")})});
    EXPECT_EQ(statuses(), (std::vector<std::optional<State>>{State::Working}));
    EXPECT_TRUE(desk->shown.empty());  // working posts nothing
    EXPECT_TRUE(view.read(d.app()).records().speaks());

    // A done record under a working one: the row still shows working, so nothing changes.
    apply(view, {report("b", Record{.state = State::Done, .app = std::string("agent")})});
    // Still the one entry from "a": a Status event follows the state the row shows, not the
    // arrival of a record.
    EXPECT_EQ(statuses().size(), 1u);

    // The working one goes: the row turns done and says so under the pid alone.
    apply(view, {Ev{term::status::Status{term::status::Clear{std::string("a")}}}});
    EXPECT_EQ(statuses().back(), std::optional<State>(State::Done));
    // The first notice of this session, as working posted none, so the 3 s rule does not hold it
    // back. The text takes the app name from "b", the record that now decides the row.
    EXPECT_EQ(desk->shown, (std::vector<Shown>{{pid, "NUVOTerminal", "Done: agent"}}));

    // Done again changes nothing; blocked within 3 s is told to the workspace but held back.
    apply(view, {report("b", Record{.state = State::Done, .app = std::string("agent")})});
    EXPECT_EQ(statuses().size(), 2u);
    apply(view, {report("c", Record{.state = State::Blocked, .kind = term::status::Kind::Question})});
    EXPECT_EQ(statuses().back(), std::optional<State>(State::Blocked));
    // The event and the notice part ways here: the workspace hears of the blocked state, while the
    // desk still has only "Done: agent", posted less than 3 s ago on the test clock.
    EXPECT_EQ(desk->shown.size(), 1u);

    // A prompt drops the blocked record and keeps the done one.
    apply(view, {mark(Mark::prompt(0))});
    EXPECT_EQ(statuses().back(), std::optional<State>(State::Done));
    ASSERT_EQ(view.read(d.app()).records().size(), 1u);
    EXPECT_EQ(view.read(d.app()).records().entries().front().id, "b");
    EXPECT_TRUE(std::holds_alternative<sessions::looks::Done>(*view.read(d.app()).look()));

    // A full reset empties the records, forgets the protocol, and clears the title even when empty.
    emitted.clear();
    // `emitted` was cleared just before, so entries 0 and 1 below are the reset's own: first the
    // empty title, then the status without a state.
    apply(view, {Ev{term::pty::Reset{}}});
    EXPECT_TRUE(view.read(d.app()).records().empty());
    EXPECT_FALSE(view.read(d.app()).records().speaks());
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(std::get<term::view::events::Title>(emitted[0]).text, "");
    EXPECT_EQ(std::get<term::view::events::Status>(emitted[1]).state, std::nullopt);
}

TEST_F(Events, ProgressReportsBecomeTheRowsState) {
    auto view = session();
    using P = term::notify::Progress;
    // Progress takes the same way to the row as a status record, with the percentage kept in the
    // look: Set with 40 shows as Working{40}.
    apply(view, {ask(P{P::Kind::Set, 40})});
    ASSERT_TRUE(view.read(d.app()).look());
    EXPECT_EQ(*view.read(d.app()).look(), sessions::SessionLook(sessions::looks::Working{40}));
    apply(view, {ask(P{P::Kind::Remove, std::nullopt})});
    // Removing the progress leaves no other source of a state, so the row goes back to none rather
    // than to done.
    EXPECT_EQ(statuses(), (std::vector<std::optional<State>>{State::Working, std::nullopt}));
}

TEST_F(Events, QueriesAreAnsweredToTheProgram) {
    auto view = session();
    apply(view, {Ev{term::status::Status{term::status::Query{}}}});
    EXPECT_TRUE(echoed(view, term::status::kQueryReply)) << d.screen(view);
    apply(view, {ask(term::notify::Query{"q1"})});
    // The reply repeats the query's own id, q1, in its i= field, which is how a program matches an
    // answer to its question.
    EXPECT_TRUE(echoed(view, "\x1b]99;i=q1:p=?;a=focus,report:o=invisible:p=title,body,close,?,alive:w=1\x1b\\"))
        << d.screen(view);
}

TEST_F(Events, TheLivenessQueryNamesTheKeptNoticesWithIds) {
    term::testing::LogCapture log("nuvoterminal=debug");
    auto view = session();
    apply(view, {ask(term::notify::Alive{"x"})});
    // With nothing kept the reply is still sent, with an empty list after "p=alive;", so the
    // program is not left waiting.
    EXPECT_TRUE(echoed(view, "\x1b]99;i=x:p=alive;\x1b\\")) << d.screen(view);
    EXPECT_TRUE(log.has(ui::log::Level::Debug, fmt::format("pty {}: notifications alive: []", pid_of(view))));

    term::notify::Notice with_id{.id = std::string("build"), .title = "t"};
    term::notify::Notice without_id{.title = "u"};
    apply(view, {ask(term::notify::Show{with_id})});
    // Spaces the notices out so that none is held back.
    later(std::chrono::seconds(3));
    apply(view, {ask(term::notify::Show{without_id})});
    later(std::chrono::seconds(3));
    apply(view, {ask(term::notify::Show{term::notify::Notice{.id = std::string("lint"), .title = "v"}})});
    // All three were posted, so when "u" is missing from the list below, that is because it has no
    // id to be named by and not because it was held back.
    ASSERT_EQ(desk->shown.size(), 3u);
    apply(view, {ask(term::notify::Alive{"y"})});
    EXPECT_TRUE(echoed(view, "\x1b]99;i=y:p=alive;build,lint\x1b\\")) << d.screen(view);
    EXPECT_TRUE(log.has(ui::log::Level::Debug,
                        fmt::format("pty {}: notifications alive: [\"build\", \"lint\"]", pid_of(view))));
}

TEST_F(Events, NoticeTextsArePlainLinesOfTitleAndBody) {
    auto view = session();
    // Trace: the empty line between "Build" and "finished" goes, as do the zero-width space and
    // the body's last newline; the tab turns into the visible sign U+2409. Title and body are then
    // joined by a newline, giving three lines.
    term::notify::Notice n{.title = "Build\n\nfinished\u200b", .body = "all\tgreen\n"};
    apply(view, {ask(term::notify::Show{n})});
    ASSERT_EQ(desk->shown.size(), 1u);
    // A notice without an id of its own is posted under the pid, "#" and a number; one with an id
    // is posted under the pid, ":" and that id.
    EXPECT_EQ(desk->shown[0].id, pid_of(view) + "#1");
    EXPECT_EQ(desk->shown[0].body, "Build\nfinished\nall\u2409green");
}

TEST_F(Events, AProgramClosesItsOwnNotice) {
    term::testing::LogCapture log("nuvoterminal=info");
    auto view = session();
    const std::string pid = pid_of(view);
    apply(view, {ask(term::notify::Show{term::notify::Notice{.id = std::string("n1"), .title = "t"}})});
    // An id this terminal has not posted dismisses nothing, and the notice "n1" stays for the next
    // step.
    apply(view, {ask(term::notify::Close{"other"})});
    EXPECT_TRUE(desk->dismissed.empty());
    apply(view, {ask(term::notify::Close{"n1"})});
    // The program says "n1" but the desk is given the pid in front of it, so equal ids from two
    // terminals stay apart.
    EXPECT_EQ(desk->dismissed, std::vector<std::string>{pid + ":n1"});
    EXPECT_TRUE(view.read(d.app()).notices().posted.empty());
    EXPECT_TRUE(log.has(ui::log::Level::Info, fmt::format("terminal {}: closes notification {}:n1", pid, pid)));
}

TEST_F(Events, ColourQueriesAnswerFromTheSchemeAndTheProgramsTable) {
    auto view = session();
    const auto& settings = settings::store::SettingsStore::get(d.app()).settings();
    auto scheme = themes::active(settings, themes::chrome::window_appearance(d.app()), d.app());
    auto rgb = [](ui::Hsla c) {
        ui::Rgba r = c.to_rgba();
        // Rounds to the nearest step after clamping: 0.5 becomes 127.5 and so 128. Cutting off
        // instead would miss the answer by one for many colours.
        auto ch = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        return vt::Rgb{ch(r.r), ch(r.g), ch(r.b)};
    };
    std::optional<vt::Rgb> answered;
    // Asks for one colour and returns what the view passed to the request's formatter. The reset
    // comes first so that a query left unanswered gives nullopt and not the previous colour. The
    // formatter returns an empty string, so nothing is written to the program.
    auto query = [&](std::size_t index) {
        answered.reset();
        apply(view, {Ev{vt::Event{vt::events::ColorRequest{index, [&](vt::Rgb c) {
                                                               answered = c;
                                                               return std::string();
                                                           }}}}});
        return answered;
    };
    // Indexes 256, 257 and 258 stand for the foreground, background and cursor; smaller ones are
    // palette entries.
    EXPECT_EQ(query(256), rgb(scheme.foreground));
    EXPECT_EQ(query(257), rgb(scheme.background));
    EXPECT_EQ(query(258), rgb(scheme.cursor));
    EXPECT_EQ(query(1), rgb(scheme.palette[1]));
    // Past the table: the last entry.
    EXPECT_EQ(query(300), query(255));

    // The program's own foreground wins over the scheme's.
    apply(view, {Ev{vt::Event{vt::events::PtyWrite{""}}}});  // empty replies are not written
    {
        auto term = view.read(d.app()).pty().term()->lock();
        // Fed straight to the emulator, so the colour is set without a round trip through the pty.
        // The block ends the lock before the next query is applied.
        term->advance(std::string_view("\x1b]10;rgb:12/34/56\x1b\\"));
    }
    EXPECT_EQ(query(256), (vt::Rgb{0x12, 0x34, 0x56}));
}

TEST_F(Events, ClipboardWritesOfBothTargetsReachTheClipboardAndReadsAreRefused) {
    term::testing::LogCapture log("nuvoterminal=info");
    auto view = session();
    // The Selection target ends up on the same clipboard as the Clipboard target; only the log
    // line keeps the two apart.
    apply(view, {Ev{vt::Event{vt::events::ClipboardStore{vt::ClipboardType::Selection, "picked"}}}});
    EXPECT_EQ(d.platform().read_from_clipboard(), std::optional<std::string>("picked"));
    EXPECT_TRUE(log.has(ui::log::Level::Info, fmt::format("terminal {}: OSC 52 writes the Selection", pid_of(view))));

    bool read = false;
    // The formatter would turn the clipboard's text into the reply. It sets `read` when called, so
    // the flag staying false shows that the request was dropped before any text was handed over.
    apply(view, {Ev{vt::Event{vt::events::ClipboardLoad{vt::ClipboardType::Clipboard, [&](std::string_view) {
                                                            read = true;
                                                            return std::string("leak");
                                                        }}}}});
    EXPECT_FALSE(read);
    EXPECT_TRUE(log.has(ui::log::Level::Error, fmt::format("terminal {}: a clipboard read arrived though OSC 52 "
                                                           "reads are off",
                                                           pid_of(view))));
}

TEST_F(Events, ManyWakeupsInOneBatchAskForOneRender) {
    auto view = session();
    int renders = 0;
    // Called when the view notifies, which is how it asks for a render. The count is set back to 0
    // just before the batch so that only the batch's own notifications are counted.
    auto watch = d.app().observe(view, [&](ui::Entity<term::TerminalView>, ui::App&) { ++renders; });
    view.update(d.app(), [](term::TerminalView&, ui::Context<term::TerminalView>&) {});  // settle
    renders = 0;
    apply(view, std::vector<Ev>(50, Ev{vt::Event{vt::events::Wakeup{}}}));
    EXPECT_EQ(renders, 1);
    EXPECT_TRUE(view.read(d.app()).caret_on());
}

TEST_F(Events, FittingClampsAndResizesOnlyOnChange) {
    term::testing::LogCapture log("nuvoterminal=debug");
    auto view = session();
    struct Case {
        const char* name;
        std::size_t columns, rows;
        bool changed;
        std::size_t want_columns, want_rows;
    };
    // The cases run in order on one view, each starting from the size the last one left. Sizes are
    // clamped to at least 2 columns and 1 row before they are compared: 1 by 0 becomes 2 by 1, a
    // change from 50 by 10, and then 0 by 0 becomes 2 by 1 again, which is none.
    const Case cases[] = {
        {"a new size", 50, 10, true, 50, 10},
        {"the same size", 50, 10, false, 50, 10},
        {"too narrow and flat", 1, 0, true, 2, 1},
        {"clamped to the same", 0, 0, false, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines of the earlier cases. The second case expects no line for 50 by 10, and
        // the first has just logged one.
        log.clear();
        bool changed = view.update(d.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>& cx) {
            return v.fit(c.columns, c.rows, cx);
        });
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(view.read(d.app()).columns(), c.want_columns);
        EXPECT_EQ(view.read(d.app()).rows(), c.want_rows);
        // The view's own size and the emulator's grid must agree, also after a call that changed
        // nothing.
        auto term = view.read(d.app()).pty().term()->lock();
        EXPECT_EQ(term->columns(), c.want_columns);
        EXPECT_EQ(term->screen_lines(), c.want_rows);
        EXPECT_EQ(log.has(ui::log::Level::Debug,
                          fmt::format("terminal {}: {} by {}", view.read(d.app()).pid(), c.want_columns, c.want_rows)),
                  c.changed);
    }
}

TEST_F(Events, NewContentRefreshesAnOpenFind) {
    auto view = session();
    auto input = view.update(d.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>& cx) {
        v.open_find(*window, cx);
        return v.finder()->input;
    });
    // With the find open on a screen that does not hold the word, the count starts at 0; any later
    // match has to come from a refresh.
    input.update(d.app(), [](nuvo_component::forms::text::TextInput& t,
                             ui::Context<nuvo_component::forms::text::TextInput>& cx) { t.set_text("needle", cx); });
    d.test_app().run_until_parked();
    auto matches = [&] { return view.read(d.app()).finder()->found.size(); };
    ASSERT_EQ(matches(), 0u);
    {
        auto term = view.read(d.app()).pty().term()->lock();
        // Puts two matches on the grid without an event, so the view has not been told of them and
        // its count stays as it was.
        term->advance(std::string_view("needle\r\nneedle\r\n"));
    }
    apply(view, {Ev{vt::Event{vt::events::Bell{}}}});
    EXPECT_EQ(matches(), 0u);  // no new content in that batch
    // A wakeup is what marks new content; the bell before it did not. The search then runs again
    // with the text already typed and finds one match on each of the two lines.
    apply(view, std::vector<Ev>(3, Ev{vt::Event{vt::events::Wakeup{}}}));
    EXPECT_EQ(matches(), 2u);
}

}  // namespace
}  // namespace nuvoterminal::testing
