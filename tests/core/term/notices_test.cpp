// A session's notices to the system: identifiers, the two hold-backs, the 64
// kept, presses and expiry.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/app/desktop.h"
#include "core/term/log_capture.h"
#include "src/term/notices.h"
#include "src/term/view.h"

namespace nuvoterminal::testing {
namespace {

using term::notices::Pressed;
using term::notify::Notice;

// A null notice gives the bare pid, a notice with an id gives pid:id, and one without gives
// pid#number. The number matters only in the last form: the 3 passed in the first two calls leaves
// no trace.
TEST(NoticeIds, NameTheSessionByItsPid) {
    Notice with_id{.id = std::string("build")};
    Notice without_id;
    EXPECT_EQ(term::notices::identifier(4242, nullptr, 3), "4242");
    EXPECT_EQ(term::notices::identifier(4242, &with_id, 3), "4242:build");
    EXPECT_EQ(term::notices::identifier(4242, &without_id, 7), "4242#7");

    struct Case {
        const char* id;
        uint32_t pid;
        bool expected;
    };
    // The pid has to match as a whole number: after it comes the end, a '#' or a ':'. "421#3"
    // begins with 42 but goes on with a digit, so it belongs to session 421.
    const Case cases[] = {
        {"42", 42, true},   {"42#3", 42, true}, {"42:x", 42, true}, {"421#3", 42, false},
        {"421", 42, false}, {"4", 42, false},   {"", 42, false},    {"x42", 42, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(term::notices::names_session(c.id, c.pid), c.expected);
    }
}

struct Shown {
    std::string id;
    std::string body;
    friend bool operator==(const Shown&, const Shown&) = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the entries when two
// lists differ.
void PrintTo(const Shown& s, std::ostream* os) { *os << s.id << " / " << s.body; }

class Notices : public ::testing::Test {
protected:
    Notices() : d(std::string(R"({"shell": "/bin/sh"})")) {}
    // A failed ASSERT here keeps the test body from running, so the tests can use window, view and
    // pid without checking them again.
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        // Replaces the system's notification service with two recorders, so tests read what would
        // have been shown or dismissed. It has to be in place before the first post.
        d.app().set_global(term::notices::Desk{
            .show =
                [this](const std::string& id, const std::string&, const std::string& body) {
                    shown.push_back({id, body});
                },
            .dismiss = [this](const std::string& id) { dismissed.push_back(id); },
        });
        // The shell never reads its input, but the terminal's echo stays on, so a reply the view
        // writes to the program comes back on the screen, where echoed() looks for it. Waiting for
        // "ready" makes sure stty has run and the session is live before a test begins.
        view = d.add_session("/bin/sh", {"-c", "stty -icanon; echo ready; exec sleep 1000"});
        ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("ready") != std::string::npos; }));
        // Starts hidden, since a session in view has its notices held back; tests of that case
        // turn it on again.
        set_shown(false);
        pid = std::to_string(view.read(d.app()).pid());
    }
    void set_shown(bool on) {
        view.update(d.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>&) { v.set_shown(on); });
    }
    // Leaving out the notice passes a null pointer, which is the path of status and command
    // notices. The pointer refers to this function's own copy, so it holds only during the update
    // call.
    void post(std::string body, std::optional<Notice> notice = std::nullopt) {
        view.update(d.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>& cx) {
            v.post(std::move(body), notice ? &*notice : nullptr, cx);
        });
        d.test_app().run_until_parked();
    }
    Pressed press(const std::string& id) {
        Pressed out{};
        view.update(d.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>&) { out = v.pressed(id); });
        return out;
    }
    // Moves the test clock, not real time, and then lets the timers that came due run to their
    // end. Expiry and the 3 s window are therefore exact to the millisecond.
    void later(std::chrono::milliseconds by) {
        d.test_app().advance_clock(by);
        d.test_app().run_until_parked();
    }
    // The terminal echoes an escape byte as the two characters ^[, so the expected text is
    // rewritten in that form. It polls because the bytes travel through a real pty and arrive some
    // time after the post.
    bool echoed(std::string_view bytes) {
        std::string want;
        for (char c : bytes) want += c == '\x1b' ? std::string("^[") : std::string(1, c);
        return d.run_until([&] { return d.screen(view).find(want) != std::string::npos; });
    }
    const term::notices::Notices& notices() { return view.read(d.app()).notices(); }

    // Declared first and so destroyed last, after the window and view handles below.
    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::Entity<term::TerminalView> view;
    std::string pid;
    std::vector<Shown> shown;
    std::vector<std::string> dismissed;
};

// On the test clock: "one" at 0 s is shown, "two" at 1 s and "three" at 2.999 s are held back,
// "four" at 3.000 s is shown. The window runs from the last notice shown; if held-back ones
// extended it, "four" would be lost too. They also use up no number, so "four" is #2.
TEST_F(Notices, ABurstShowsOnceAndTheWindowIsThreeSeconds) {
    term::testing::LogCapture log("nuvoterminal=info");
    post("one", Notice{});
    later(std::chrono::seconds(1));
    post("two", Notice{});
    EXPECT_EQ(notices().count, 1u);
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal " + pid + ": posted within 3 s, so it posts no \"two\""));
    later(std::chrono::milliseconds(1999));
    post("three", Notice{});
    EXPECT_EQ(shown.size(), 1u);
    later(std::chrono::milliseconds(1));
    post("four", Notice{});
    EXPECT_EQ(shown, (std::vector<Shown>{{pid + "#1", "one"}, {pid + "#2", "four"}}));
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal " + pid + ": posts " + pid + "#2: \"NUVOTerminal\", \"four\""));
}

TEST_F(Notices, ASessionInViewPostsNothingAndOpensNoWindow) {
    term::testing::LogCapture log("nuvoterminal=debug");
    // The session counts as in view once the window is active, the view is shown and it has the
    // focus. All three are set up here, and the ASSERT below confirms the window part before
    // anything is posted.
    d.headless(*window)->simulate_active(true);
    set_shown(true);
    view.update(d.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>& cx) { v.refocus(*window, cx); });
    ASSERT_TRUE(view.read(d.app()).window_active());
    post("seen", Notice{.close = true});
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "terminal " + pid + ": in view, so it posts no \"seen\""));
    EXPECT_EQ(notices().count, 0u);
    // One second is less than the 3 s window, so "hidden" gets through only if the notice held
    // back for being in view did not start that window.
    later(std::chrono::seconds(1));
    set_shown(false);
    post("hidden");
    EXPECT_EQ(shown, (std::vector<Shown>{{pid, "hidden"}}));
    EXPECT_FALSE(d.screen(view).find("p=close") != std::string::npos);  // the held-back one got no reply
}

TEST_F(Notices, TheTitleIsTheProgramsMadePlain) {
    std::vector<std::string> titles;
    // Takes the place of the fixture's desk, which keeps no titles, so shown stays empty in this
    // test.
    d.app().set_global(term::notices::Desk{
        .show = [&](const std::string&, const std::string& title, const std::string&) { titles.push_back(title); },
        .dismiss = {},
    });
    post("a");
    // Feeds a title event straight to the view, as if the program had set it. The tab comes out as
    // the visible symbol U+2409; before any title is set, the application's name stands in.
    view.update(d.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>& cx) {
        v.apply({term::pty::PtyEvent{term::pty::Title{"vim\tx"}}}, cx);
    });
    later(std::chrono::seconds(3));
    post("b");
    EXPECT_EQ(titles, (std::vector<std::string>{"NUVOTerminal", "vim\u2409x"}));
}

TEST_F(Notices, ACloseRequestIsAnsweredWhenShown) {
    // The reply goes out as soon as the notice is shown; nothing has to be pressed, dismissed or
    // expired first.
    post("c", Notice{.id = std::string("k"), .close = true});
    EXPECT_TRUE(echoed("\x1b]99;i=k:p=close;untracked\x1b\\")) << d.screen(view);
}

TEST_F(Notices, SixtyFourAreKeptTheOldestGoesFirst) {
    term::testing::LogCapture log("nuvoterminal=debug");
    // Each round waits out the 3 s window, so all 65 are shown and numbered #1 to #65. The last
    // one pushes out #1, which leaves #2 at the front and #65 at the back.
    for (int i = 0; i < 65; ++i) {
        post("n", Notice{});
        later(std::chrono::seconds(3));
    }
    ASSERT_EQ(notices().posted.size(), 64u);
    EXPECT_EQ(notices().posted.front().id, pid + "#2");
    EXPECT_EQ(notices().posted.back().id, pid + "#65");
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "pty " + pid + ": notification " + pid + "#1 goes from the 64 kept"));
    // Status and command notices share one identifier and replace each other.
    post("status");
    // Without this wait "command" would be held back, and the count of one would hold without any
    // replacing.
    later(std::chrono::seconds(3));
    post("command");
    EXPECT_EQ(std::count_if(notices().posted.begin(), notices().posted.end(),
                            [&](const term::notices::Posted& p) { return p.id == pid; }),
              1);
}

TEST_F(Notices, PressesFindTheirNoticeOrAnotherSession) {
    term::testing::LogCapture log("nuvoterminal=info");
    post("plain");  // no Notice: brings the session to the front
    later(std::chrono::seconds(3));
    post("quiet", Notice{.id = std::string("q"), .focus = false, .report = true});
    later(std::chrono::seconds(3));
    // The third notice shown, hence #3 in the cases below: the number counts every notice shown
    // here, not just those without an id.
    post("anon", Notice{.report = true});

    struct Case {
        std::string id;
        Pressed expected;
    };
    // The order matters, as a press uses up its record: the second #3 still brings the session to
    // the front but reports nothing. focus = false turns the result into Handled. An extra digit
    // after the pid names another session, and "update" names none.
    const Case cases[] = {
        {pid, Pressed::Front},
        {pid + ":q", Pressed::Handled},
        {pid + "#3", Pressed::Front},
        {pid + "#3", Pressed::Front},  // pressed again: its record is gone
        {pid + "1#3", Pressed::Elsewhere},
        {"update", Pressed::Elsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(press(c.id), c.expected);
    }
    EXPECT_TRUE(notices().posted.empty());
    EXPECT_TRUE(echoed("\x1b]99;i=q;\x1b\\")) << d.screen(view);
    // A notice without an id reports its press as i=0, while the one above reports its own id.
    EXPECT_TRUE(echoed("\x1b]99;i=0;\x1b\\")) << d.screen(view);
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal " + pid + ": notification " + pid +
                                                  "#3 pressed, its record "
                                                  "gone, so it tells no program"));
}

TEST_F(Notices, ExpiryRemovesAndDismissesUnlessPostedAgain) {
    term::testing::LogCapture log("nuvoterminal=info");
    post("first", Notice{.id = std::string("e"), .expire = 5000});
    later(std::chrono::seconds(4));
    // Posted at 4 s with the same id, so it replaces the first record and is due at 9 s instead of
    // 5 s. The first timer still fires at 5 s and must notice that the record is no longer its
    // own.
    post("second", Notice{.id = std::string("e"), .expire = 5000});
    ASSERT_EQ(notices().posted.size(), 1u);
    later(std::chrono::seconds(1));  // the first one's time: the newer entry stays
    EXPECT_TRUE(dismissed.empty());
    EXPECT_EQ(notices().posted.size(), 1u);
    later(std::chrono::seconds(4));  // the second one's time
    EXPECT_EQ(dismissed, std::vector<std::string>{pid + ":e"});
    EXPECT_TRUE(notices().posted.empty());
    EXPECT_TRUE(log.has(ui::log::Level::Info, "terminal " + pid + ": notification " + pid + ":e expires"));
}

TEST_F(Notices, ANoticeOutlivingItsSessionStillExpires) {
    term::testing::LogCapture log("nuvoterminal=info");
    post("x", Notice{.expire = 1000});
    auto ws = d.workspace(*window);
    ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
        // Closes the last session in the list, the one SetUp added.
        w.close(w.sessions().size() - 1, *window, cx);
    });
    // Lets go of the fixture's handle too, so the expiry has to work without the view. That is why
    // the log line comes from "app" and the test looks at dismissed, not at notices().
    view = ui::Entity<term::TerminalView>();
    d.test_app().run_until_parked();
    later(std::chrono::seconds(1));
    EXPECT_EQ(dismissed, std::vector<std::string>{pid + "#1"});
    EXPECT_TRUE(log.has(ui::log::Level::Info, "app: notification " + pid + "#1 expires after its session"));
}

}  // namespace
}  // namespace nuvoterminal::testing
