// Sessions in the workspace: which one is shown after a close, the window
// title, and a program's exit closing its own session.
#include <gtest/gtest.h>

#include "core/app/desktop.h"
#include "core/term/log_capture.h"
#include "src/settings/store.h"
#include "src/workspace.h"

namespace nuvoterminal::testing {
namespace {

class Sessions : public ::testing::Test {
protected:
    Sessions() : d(std::string(R"({"shell": "/bin/sh"})")) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        ws = d.workspace(*window);
    }
    // Three sessions: the first (the shell) and two that wait on their input.
    std::vector<ui::EntityId> three() {
        d.add_session("/bin/cat", {});
        d.add_session("/bin/cat", {});
        std::vector<ui::EntityId> ids;
        for (const auto& s : ws.read(d.app()).sessions()) ids.push_back(s.view.id());
        return ids;
    }
    void select(std::size_t place) {
        ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.select(place, *window, cx);
        });
    }
    void close(std::size_t place) {
        ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.close(place, *window, cx);
        });
        d.test_app().run_until_parked();
    }
    ui::EntityId shown_id() {
        const auto& w = ws.read(d.app());
        return w.sessions()[w.shown()].view.id();
    }

    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::Entity<workspace::Workspace> ws;
};

TEST_F(Sessions, ClosingKeepsOrMovesTheShownSessionAsTheColumnShifts) {
    struct Case {
        const char* name;
        std::size_t shown, closed;
        std::size_t want_place;
        std::size_t want_id;  // index into the three ids before the close
    };
    const Case cases[] = {
        {"the shown last closes: the one before it shows", 2, 2, 1, 1},
        {"the first closes while the last shows: the last stays shown", 2, 0, 1, 2},
        {"the shown middle closes: the former last moves in", 1, 1, 1, 2},
        {"a place past the end changes nothing", 1, 7, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Start each case from exactly three sessions.
        while (ws.read(d.app()).sessions().size() > 1) close(ws.read(d.app()).sessions().size() - 1);
        auto ids = three();
        select(c.shown);
        close(c.closed);
        EXPECT_EQ(ws.read(d.app()).shown(), c.want_place);
        EXPECT_EQ(shown_id(), ids[c.want_id]);
        EXPECT_TRUE(window->focused_id().has_value());
    }
}

TEST_F(Sessions, TheWindowTitleFollowsTheShownSessionsLabel) {
    EXPECT_EQ(ws.read(d.app()).title(), "NUVOTerminal");
    auto printer = d.add_session("/bin/sh", {"-c", "printf '\\033]2;building\\007'; exec cat"});
    select(1);
    ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).title() == "building"; }));
    EXPECT_EQ(d.headless(*window)->title(), "building");
    select(0);
    EXPECT_EQ(ws.read(d.app()).title(), "NUVOTerminal");
    workspace::Session named{.title = "theirs", .name = "mine"};
    EXPECT_EQ(named.label(), "mine");
}

TEST_F(Sessions, AProgramsExitClosesOnlyItsSession) {
    term::testing::LogCapture log("nuvoterminal=info");
    three();
    auto quick = d.add_session("/bin/sh", {"-c", "read line; exit 0"});
    select(3);
    d.run_until([] { return true; });  // a frame gives the shown session the text input
    d.headless(*window)->simulate_text_input("go\n");
    ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).sessions().size() == 3; }));
    EXPECT_EQ(ws.read(d.app()).shown(), 2u);
    EXPECT_NE(d.main_window(), nullptr);
    EXPECT_FALSE(d.test_app().platform().quit_requested());
}

TEST_F(Sessions, ANewSessionStartsWhereStartInSaysAndIsShown) {
    struct Case {
        const char* start_in;
        std::string want;
    };
    const Case cases[] = {{"home", d.home().string()}, {"session", "/tmp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start_in);
        ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), [&](settings::Settings& s) {
            s.start_in = std::string(c.start_in) == "home" ? settings::StartIn::Home : settings::StartIn::Session;
        }));
        d.add_session("/bin/cat", {}, "/tmp");
        select(ws.read(d.app()).sessions().size() - 1);
        ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.new_session(*window, cx);
        });
        const auto& w = ws.read(d.app());
        EXPECT_EQ(w.shown(), w.sessions().size() - 1);
        EXPECT_EQ(w.sessions().back().folder, c.want);
    }
}

}  // namespace
}  // namespace nuvoterminal::testing
