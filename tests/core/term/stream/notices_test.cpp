// A session's status and notices to the system: identifiers, the two
// hold-backs, the 64 kept, presses, closing, expiry, and the state the
// session's row shows.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/term/session/fake_outlet.h"
#include "src/term/stream/notices.h"
#include "support/log_capture.h"

namespace nuvoterminal::term::testing {
namespace {

using namespace std::chrono_literals;
using notices::Pressed;
using notify::Notice;
using status::Record;
using status::State;
using test_support::LogCapture;

// An identifier starts with the pid and takes one of three forms. With no notice the pid stands
// alone, a notice with its own id adds that id after a colon, and a notice without one adds its
// number after a hash sign. The number is passed each time but shows in the last form alone: 3
// leaves no trace in "4242:build", while 7 gives "4242#7".
TEST(NoticeIds, NameTheSessionByItsPid) {
    Notice with_id{.id = std::string("build")};
    Notice without_id;
    EXPECT_EQ(notices::identifier(4242, nullptr, 3), "4242");
    EXPECT_EQ(notices::identifier(4242, &with_id, 3), "4242:build");
    EXPECT_EQ(notices::identifier(4242, &without_id, 7), "4242#7");

    struct Case {
        const char* id;
        uint32_t pid;
        bool expected;
    };
    // The pid has to match as a whole number, not as a prefix. "42" followed by the end, a hash
    // sign or a colon names session 42, while "421#3" goes on with another digit and names a
    // different session.
    const Case cases[] = {
        {"42", 42, true},   {"42#3", 42, true}, {"42:x", 42, true}, {"421#3", 42, false},
        {"421", 42, false}, {"4", 42, false},   {"", 42, false},    {"x42", 42, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(notices::names_session(c.id, c.pid), c.expected);
    }
}

// A presenter for the session of pid 4242, hidden, with a clock the test moves.
class Notices : public ::testing::Test {
protected:
    // Without a notice the presenter gets a null pointer, which is how these tests post status and
    // command texts. Otherwise the pointer leads to this call's own parameter, which is gone once
    // post returns.
    void post(std::string body, std::optional<Notice> notice = std::nullopt) {
        presenter.post(std::move(body), notice ? &*notice : nullptr, scene(), out);
    }
    // Built anew for each call, so a test sets the clock, the visibility or the title in the
    // fixture and the next post or restate sees it.
    notices::Scene scene() const { return notices::Scene{.now = now, .in_view = in_view, .title = title}; }
    // The clock stands still between calls of this. Two posts with no step between them fall at
    // the same instant, so the second is held back.
    void later(std::chrono::milliseconds by) { now += by; }
    std::vector<std::string> bodies() const {
        std::vector<std::string> out_bodies;
        for (const auto& s : out.shown) out_bodies.push_back(s.body);
        return out_bodies;
    }

    notices::Presenter presenter{4242};
    FakeOutlet out;
    ui::Clock::time_point now = ui::Clock::time_point{} + 100s;
    bool in_view = false;
    std::string title;
};

// The window runs from the last notice shown, not from the last one asked for. With "one" shown at
// 0 s, "two" at 1 s and "three" at 2.999 s are held back and "four" at 3 s is shown. If a
// held-back notice restarted the window, "four" would come 1 ms after "three" and stay hidden.
TEST_F(Notices, ABurstShowsOnceAndTheWindowIsThreeSeconds) {
    LogCapture log("nuvoterminal=info");
    post("one", Notice{});
    later(1s);
    post("two", Notice{});
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal 4242: posted within 3 s, so it posts no \"two\""));
    later(1999ms);
    post("three", Notice{});
    // This makes exactly 3000 ms since "one", so the edge itself already lies outside the window.
    later(1ms);
    post("four", Notice{});
    // The held-back ones took no number: the second shown is #2.
    EXPECT_EQ(out.shown, (std::vector<Shown>{{"4242#1", "NUVOTerminal", "one"}, {"4242#2", "NUVOTerminal", "four"}}));
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal 4242: posts 4242#2: \"NUVOTerminal\", \"four\""));
}

TEST_F(Notices, ASessionInViewPostsNothingAndOpensNoWindow) {
    LogCapture log("nuvoterminal=debug");
    in_view = true;
    post("seen", Notice{.close = true});
    EXPECT_TRUE(out.shown.empty());
    EXPECT_TRUE(out.written.empty());  // a held-back notice gets no close reply
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "terminal 4242: in view, so it posts no \"seen\""));
    // One second is less than the 3 s window on purpose: "hidden" shows only because the notice
    // held back while in view started no window.
    later(1s);
    in_view = false;
    post("hidden");
    EXPECT_EQ(out.shown, (std::vector<Shown>{{"4242", "NUVOTerminal", "hidden"}}));
}

TEST_F(Notices, TheTitleIsTheProgramsMadePlain) {
    post("a");
    // Past the 3 s window, or "b" would be held back and there would be no second title to
    // compare. The empty title of the first post falls back to the program's name, and the tab in
    // the second becomes the visible symbol U+2409.
    later(3s);
    title = "vim\tx";
    post("b");
    ASSERT_EQ(out.shown.size(), 2u);
    EXPECT_EQ(out.shown[0].title, "NUVOTerminal");
    EXPECT_EQ(out.shown[1].title, "vim\u2409x");
}

TEST_F(Notices, CloseAndExpiryAreAskedForWhenShown) {
    // The close reply goes to the program as soon as the notice is shown, not when it is closed,
    // and its "untracked" says that no closing will be reported. The expiry is handed to the
    // outlet with the identifier, the notice's number (1 here) and the time, 5000 read as
    // milliseconds.
    post("c", Notice{.id = std::string("k"), .close = true, .expire = 5000});
    EXPECT_EQ(out.written, "\x1b]99;i=k:p=close;untracked\x1b\\");
    EXPECT_EQ(out.expiries, (std::vector<Expiry>{{"4242:k", 1, 5000ms}}));
    // Held back: no reply and no expiry.
    post("d", Notice{.id = std::string("k"), .close = true, .expire = 5000});
    EXPECT_EQ(out.expiries.size(), 1u);
    EXPECT_EQ(out.written, "\x1b]99;i=k:p=close;untracked\x1b\\");
}

TEST_F(Notices, SixtyFourAreKeptTheOldestGoesFirst) {
    LogCapture log("nuvoterminal=debug");
    // Notices without an id are numbered, so each of the 65 is an entry of its own and the last
    // one pushes out 4242#1. A press on the lost entry still brings the session to the front,
    // since the pid in the identifier is enough for that.
    for (int i = 0; i < 65; ++i) {
        post("n", Notice{});
        later(3s);
    }
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "pty 4242: notification 4242#1 goes from the 64 kept"));
    log.clear();
    EXPECT_EQ(presenter.pressed("4242#1", out), Pressed::Front);
    EXPECT_TRUE(log.has(ui::log::Level::Info,
                        "terminal 4242: notification 4242#1 pressed, its record gone, so it tells no program"));
    EXPECT_EQ(presenter.pressed("4242#2", out), Pressed::Front);
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal 4242: notification 4242#2 pressed"));

    // Status and command notices share one identifier and replace each other:
    // after two of them one press finds the entry and the next finds it gone.
    post("status");
    later(3s);
    post("command");
    // Drops what the posts logged, so the exact list compared below holds the two presses alone.
    log.clear();
    EXPECT_EQ(presenter.pressed("4242", out), Pressed::Front);
    EXPECT_EQ(presenter.pressed("4242", out), Pressed::Front);
    EXPECT_EQ(log.messages(ui::log::Level::Info),
              (std::vector<std::string>{"terminal 4242: notification 4242 pressed",
                                        "terminal 4242: notification 4242 pressed, its record gone, so it tells no "
                                        "program"}));
}

TEST_F(Notices, PressesFindTheirNoticeOrAnotherSession) {
    post("plain");  // no Notice: brings the session to the front
    later(3s);
    post("quiet", Notice{.id = std::string("q"), .focus = false, .report = true});
    later(3s);
    // Numbers count the notices shown, whether or not they have an id: "plain" took 1 and "quiet"
    // 2, so this one is 4242#3.
    post("anon", Notice{.report = true});

    struct Case {
        std::string id;
        Pressed expected;
        std::string written;  // to the program by this press
    };
    // The order of the rows matters, because a press uses up its record and the rows share one
    // presenter. A notice with focus off is Handled without raising the session, and a report for
    // a notice without an id goes out as i=0. "42421#3" begins with 4242 but names another pid.
    const Case cases[] = {
        {"4242", Pressed::Front, ""},
        {"4242:q", Pressed::Handled, "\x1b]99;i=q;\x1b\\"},
        {"4242#3", Pressed::Front, "\x1b]99;i=0;\x1b\\"},
        {"4242#3", Pressed::Front, ""},  // pressed again: its record is gone, nothing is reported
        {"42421#3", Pressed::Elsewhere, ""},
        {"update", Pressed::Elsewhere, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        out.written.clear();
        EXPECT_EQ(presenter.pressed(c.id, out), c.expected);
        EXPECT_EQ(out.written, c.written);
    }
    EXPECT_TRUE(presenter.alive().empty());
}

// An expiry carries the number of the post that asked for it. "first" is number 1 and "second"
// number 2 under the same id, so the expiry of number 1 finds a newer entry and does nothing,
// while that of number 2 removes the entry and dismisses the notification.
TEST_F(Notices, ExpiryRemovesAndDismissesUnlessPostedAgain) {
    LogCapture log("nuvoterminal=info");
    post("first", Notice{.id = std::string("e"), .expire = 5000});
    later(4s);
    post("second", Notice{.id = std::string("e"), .expire = 5000});
    ASSERT_EQ(out.expiries.size(), 2u);
    // The first one's time: the newer entry stays and nothing is dismissed.
    presenter.expired(out.expiries[0].id, out.expiries[0].count, out);
    EXPECT_TRUE(out.dismissed.empty());
    EXPECT_EQ(presenter.alive(), std::vector<std::string>{"e"});
    presenter.expired(out.expiries[1].id, out.expiries[1].count, out);
    EXPECT_EQ(out.dismissed, std::vector<std::string>{"4242:e"});
    EXPECT_TRUE(presenter.alive().empty());
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal 4242: notification 4242:e expires"));
    // An expiry whose entry was pressed meanwhile still dismisses.
    later(3s);
    post("third", Notice{.expire = 1000});
    // The press removes the record but does not take the notification off the desktop, so the
    // expiry must still dismiss it when it finds no entry.
    EXPECT_EQ(presenter.pressed("4242#3", out), Pressed::Front);
    presenter.expired("4242#3", 3, out);
    EXPECT_EQ(out.dismissed.back(), "4242#3");
}

TEST_F(Notices, TheProgramClosesItsOwnNoticeAndNamesTheLiveOnes) {
    LogCapture log("nuvoterminal=info");
    post("a", Notice{.id = std::string("n1")});
    later(3s);
    post("b", Notice{});
    later(3s);
    post("c", Notice{.id = std::string("n2")});
    // The notice "b" has no id of its own, so it is not among the live ones the program can be
    // told about. Programs use their bare ids here and in close; the pid is put in front only
    // towards the desktop.
    EXPECT_EQ(presenter.alive(), (std::vector<std::string>{"n1", "n2"}));
    presenter.close("other", out);
    EXPECT_TRUE(out.dismissed.empty());
    presenter.close("n1", out);
    EXPECT_EQ(out.dismissed, std::vector<std::string>{"4242:n1"});
    EXPECT_EQ(presenter.alive(), std::vector<std::string>{"n2"});
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal 4242: closes notification 4242:n1"));
}

TEST_F(Notices, TheRowsStateIsToldOnChangeAndItsEndsArePosted) {
    // Putting a record changes the store alone. The row's state is worked out again, told and
    // posted in restate, so each put is followed by one.
    auto put = [&](std::string id, Record r) {
        presenter.records().put(std::move(id), std::move(r));
        presenter.restate(scene(), out);
    };
    put("a", Record{.state = State::Working, .title = std::string("build")});
    EXPECT_EQ(out.states, (std::vector<std::optional<State>>{State::Working}));
    EXPECT_TRUE(out.shown.empty());  // working posts nothing

    // A done record under a working one: the row still shows working.
    put("b", Record{.state = State::Done, .app = std::string("agent")});
    EXPECT_EQ(out.states.size(), 1u);

    // The working one goes: the row turns done and says so under the pid alone.
    presenter.records().clear(std::string("a"));
    presenter.restate(scene(), out);
    EXPECT_EQ(out.states.back(), std::optional<State>(State::Done));
    EXPECT_EQ(out.shown, (std::vector<Shown>{{"4242", "NUVOTerminal", "Done: agent"}}));

    // Done again changes nothing; blocked within 3 s is told but held back.
    put("b", Record{.state = State::Done, .app = std::string("agent")});
    EXPECT_EQ(out.states.size(), 2u);
    // Blocked outranks the done record still held under "b", so the row changes. The clock has not
    // moved since "Done: agent" was shown, so the state is told but its notice falls within the 3
    // s.
    put("c", Record{.state = State::Blocked, .kind = status::Kind::Question});
    EXPECT_EQ(out.states.back(), std::optional<State>(State::Blocked));
    EXPECT_EQ(out.shown.size(), 1u);
}

TEST_F(Notices, TypingAnswersFinishedRecordsButNotHerdrs) {
    auto& records = presenter.records();
    records.put("job", Record{.state = State::Done});
    records.put("failed", Record{.state = State::Error});
    records.put("busy", Record{.state = State::Working});
    records.put("herdr:1", Record{.state = State::Done});
    // Four records are put before this one restate, so a single state is told: Error, which
    // outranks both Working and Done.
    presenter.restate(scene(), out);
    ASSERT_EQ(out.states, (std::vector<std::optional<State>>{State::Error}));

    // Done and error records are taken away, working ones stay, and so does a done record whose id
    // starts with "herdr:". With the error gone the row falls back to Working.
    presenter.answered(scene(), out);
    std::vector<std::string> ids;
    for (const auto& e : records.entries()) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"busy", "herdr:1"}));
    EXPECT_EQ(out.states.back(), std::optional<State>(State::Working));

    // Nothing left to answer: no restate.
    presenter.answered(scene(), out);
    EXPECT_EQ(out.states.size(), 2u);
}

}  // namespace
}  // namespace nuvoterminal::term::testing
