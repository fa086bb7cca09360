// A view with its parts together, driven by what a real program writes: its
// notices reach the desktop under its title and outlive it, its status reaches
// the workspace and typing answers it, and the grid fits the element.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/app/desktop.h"
#include "src/term/stream/notices.h"
#include "src/term/view/view.h"
#include "support/log_capture.h"

namespace nuvoterminal::testing {
namespace {

using term::status::State;

struct Shown {
    std::string id;
    std::string title;
    std::string body;
    friend bool operator==(const Shown&, const Shown&) = default;
};
void PrintTo(const Shown& s, std::ostream* os) { *os << s.id << " / " << s.title << " / " << s.body; }

// The desktop's notifications as a list of what was shown and dismissed.
struct FakeDesk {
    std::vector<Shown> shown;
    std::vector<std::string> dismissed;
};

class ViewEvents : public ::testing::Test {
protected:
    ViewEvents() : d(std::string(R"({"shell": "/bin/sh"})")) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        // The window stays inactive, so no session counts as in view and every notice posts.
        d.app().set_global(term::notices::Desk{
            .show =
                [desk = desk](const std::string& id, const std::string& title, const std::string& body) {
                    desk->shown.push_back({id, title, body});
                },
            .dismiss = [desk = desk](const std::string& id) { desk->dismissed.push_back(id); },
        });
    }

    // A session running `script`, added beside the window's first one.
    ui::Entity<term::TerminalView> hidden(const std::string& script) {
        // Subscribed before the loop runs, so that no event of the program goes unseen.
        auto view = d.start_session("/bin/sh", {"-c", script});
        subscriptions.push_back(d.app().subscribe<term::TerminalEvent>(
            view,
            [this](ui::Entity<term::TerminalView>, const term::TerminalEvent& e, ui::App&) { emitted.push_back(e); }));
        d.test_app().run_until_parked();
        return view;
    }
    std::vector<std::optional<State>> statuses() const {
        std::vector<std::optional<State>> out;
        for (const auto& e : emitted) {
            if (auto* s = std::get_if<term::view::events::Status>(&e)) out.push_back(s->state);
        }
        return out;
    }
    std::string pid_of(const ui::Entity<term::TerminalView>& view) { return std::to_string(view.read(d.app()).pid()); }
    void select(std::size_t place) {
        d.workspace(*window).update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.select(place, *window, cx);
        });
    }
    // How many times the UI thread took the news of `view`: the pump logs each batch.
    std::size_t takes(const test_support::LogCapture& log, const ui::Entity<term::TerminalView>& view) {
        const std::string prefix = "terminal " + pid_of(view) + ": ";
        std::size_t n = 0;
        for (const std::string& m : log.messages())
            n += m.starts_with(prefix) && m.ends_with(" events from the program");
        return n;
    }
    // Runs the UI loop, drawing nothing and with the clock standing still, until `done`.
    template <class F>
    bool park_until(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            d.test_app().run_until_parked();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        d.test_app().run_until_parked();
        return done();
    }
    bool shows(const ui::Entity<term::TerminalView>& view, const std::string& text) {
        return d.screen(view).find(text) != std::string::npos;
    }
    // Bursts of output from `feed`, each one parsed before the next is written.
    void bursts(Feed& feed, const ui::Entity<term::TerminalView>& view, int n) {
        for (int i = 0; i < n; ++i) {
            const std::string marker = fmt::format("<{}>", i);
            feed.write(marker + "\n");
            ASSERT_TRUE(park_until([&] { return shows(view, marker); })) << marker;
        }
    }
    bool titled(const std::string& title) {
        return std::any_of(emitted.begin(), emitted.end(), [&](const term::TerminalEvent& e) {
            const auto* t = std::get_if<term::view::events::Title>(&e);
            return t != nullptr && t->text == title;
        });
    }

    Desktop d;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<FakeDesk> desk = std::make_shared<FakeDesk>();
    std::vector<term::TerminalEvent> emitted;
    std::vector<ui::Subscription> subscriptions;
};

TEST_F(ViewEvents, AProgramsNoticeReachesTheDesktopUnderItsTitle) {
    auto view = hidden("printf '\\033]2;build\\007\\033]9;all green\\007'; exec sleep 1000");
    ASSERT_TRUE(d.run_until([&] { return !desk->shown.empty(); }));
    EXPECT_EQ(desk->shown, (std::vector<Shown>{{pid_of(view) + "#1", "build", "all green"}}));
}

TEST_F(ViewEvents, ANoticeOutlivingItsSessionStillExpires) {
    test_support::LogCapture log("nuvoterminal=info");
    auto view = hidden("printf '\\033]99;w=1000;bye\\033\\\\'; exec sleep 1000");
    ASSERT_TRUE(d.run_until([&] { return !desk->shown.empty(); }));
    const std::string id = desk->shown.front().id;
    auto ws = d.workspace(*window);
    ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
        w.close(w.sessions().size() - 1, *window, cx);
    });
    view = ui::Entity<term::TerminalView>();
    d.test_app().run_until_parked();
    EXPECT_TRUE(desk->dismissed.empty());
    d.test_app().advance_clock(std::chrono::seconds(1));
    d.test_app().run_until_parked();
    EXPECT_EQ(desk->dismissed, std::vector<std::string>{id});
    EXPECT_TRUE(log.has(ui::log::Level::Info, "app: notification " + id + " expires after its session"));
}

// Typing answers the session: the view returns to the live screen, the
// selection goes, and a finished status record is dropped.
TEST_F(ViewEvents, TypingReturnsToTheLiveScreenAndAnswersFinishedRecords) {
    auto view = hidden(
        "stty -echo; i=0; while [ $i -lt 60 ]; do echo line $i; i=$((i+1)); done; "
        "printf '\\033]7501;id=job:state=done\\007'; exec cat");
    ASSERT_TRUE(d.run_until([&] { return statuses() == std::vector<std::optional<State>>{State::Done}; }))
        << d.screen(view);
    // Shown, focused and scrolled back with a selection.
    d.workspace(*window).update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
        w.select(w.sessions().size() - 1, *window, cx);
    });
    d.settle();
    {
        auto term = d.term(view)->lock();
        term->scroll_display(vt::Scroll::delta(10));
        term->start_selection(vt::SelectionType::Simple, vt::Point{vt::Line{0}, vt::Column{0}}, vt::Side::Left);
        term->update_selection(vt::Point{vt::Line{0}, vt::Column{3}}, vt::Side::Right);
    }
    d.headless(*window)->simulate_input(ui::KeyDownEvent{.keystroke = ui::Keystroke{.key = "x", .key_char = "x"}});
    d.test_app().run_until_parked();
    EXPECT_EQ(statuses().back(), std::nullopt);
    auto term = d.term(view)->lock();
    EXPECT_EQ(term->display_offset(), 0u);
    EXPECT_FALSE(term->selection());
}

// While a shown session floods, its output wakes the UI thread about once a
// frame, not once a burst; what else the program says still arrives at once,
// and once the frame is due the last output is taken and asks for it.
TEST_F(ViewEvents, AFloodsOutputWakesTheUiOncePerFrame) {
    test_support::LogCapture log("nuvoterminal::term::view=trace");
    Feed feed(d.home() / "feed");
    auto view = hidden("stty -echo; exec cat " + feed.path().string());
    select(d.workspace(*window).read(d.app()).sessions().size() - 1);
    feed.write("ready\n");
    ASSERT_TRUE(d.run_until([&] { return shows(view, "ready"); }));
    // Drawn once, so that output is paced from this frame on.
    if (window->needs_draw()) window->draw();
    d.test_app().run_until_parked();

    const std::size_t before = takes(log, view);
    constexpr int kBursts = 100;
    bursts(feed, view, kBursts);
    // The first few bursts are drawn as they come; from the flood on, its
    // output waits for the frame that is due.
    EXPECT_LE(takes(log, view) - before, 2 * term::output_pace::kFloodBursts) << "of " << kBursts << " bursts";

    feed.write("\033]2;flooded\033\\");
    EXPECT_TRUE(park_until([&] { return titled("flooded"); })) << "a title during the flood waits for no frame";

    if (window->needs_draw()) window->draw();
    d.test_app().run_until_parked();
    feed.write("<last>\n");
    ASSERT_TRUE(park_until([&] { return shows(view, "<last>"); }));
    const std::size_t held = takes(log, view);
    d.test_app().advance_clock(term::output_pace::kFloodPeriod);
    d.test_app().run_until_parked();
    EXPECT_EQ(takes(log, view), held + 1) << "the output that waited is taken when its frame is due";
}

// A session that is not shown draws nothing, so its output does not wake the
// UI thread until it shows again; its other news still arrives at once.
TEST_F(ViewEvents, AHiddenSessionsOutputWaitsUntilItShows) {
    test_support::LogCapture log("nuvoterminal::term::view=trace");
    Feed feed(d.home() / "feed");
    auto view = hidden("stty -echo; exec cat " + feed.path().string());
    const std::size_t place = d.workspace(*window).read(d.app()).sessions().size() - 1;
    select(place);
    select(0);
    d.test_app().run_until_parked();

    const std::size_t before = takes(log, view);
    bursts(feed, view, 20);
    EXPECT_EQ(takes(log, view), before);
    feed.write("\033]2;away\033\\");
    EXPECT_TRUE(park_until([&] { return titled("away"); }));
    bursts(feed, view, 5);
    const std::size_t held = takes(log, view);
    EXPECT_EQ(held, before + 1);
    select(place);
    // Showing the session also resizes and focuses it, which may bring a take
    // of its own; what the program's side sends meanwhile comes from its
    // reader's thread, so the take is waited for, not looked for once.
    EXPECT_TRUE(park_until([&] { return takes(log, view) > held; }))
        << "the output that waited is taken once the session shows";
}

TEST_F(ViewEvents, FittingClampsAndResizesOnlyOnChange) {
    test_support::LogCapture log("nuvoterminal=debug");
    auto view = hidden("exec sleep 1000");
    struct Case {
        const char* name;
        std::size_t columns, rows;
        bool changed;
        std::size_t want_columns, want_rows;
    };
    const Case cases[] = {
        {"a new size", 50, 10, true, 50, 10},
        {"the same size", 50, 10, false, 50, 10},
        {"too narrow and flat", 1, 0, true, 2, 1},
        {"clamped to the same", 0, 0, false, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        bool changed = view.update(d.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>& cx) {
            return v.fit(c.columns, c.rows, cx);
        });
        EXPECT_EQ(changed, c.changed);
        auto term = d.term(view)->lock();
        EXPECT_EQ(term->columns(), c.want_columns);
        EXPECT_EQ(term->screen_lines(), c.want_rows);
        EXPECT_EQ(log.has(ui::log::Level::Debug,
                          fmt::format("terminal {}: {} by {}", pid_of(view), c.want_columns, c.want_rows)),
                  c.changed);
    }
}

}  // namespace
}  // namespace nuvoterminal::testing
