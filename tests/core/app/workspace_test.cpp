// Sessions in the workspace: which one is shown after a close, the window
// title, a program's exit closing its own session (and the last one the
// window), the workspace keys, the column switches and dragged widths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "components/theme/theme.h"
#include "core/app/desktop.h"
#include "src/files/files.h"
#include "src/git/panel.h"
#include "src/menus/menus.h"
#include "src/services/notices.h"
#include "src/sessions/orb.h"
#include "src/settings/store.h"
#include "src/term/stream/text.h"
#include "src/term/view/zoom.h"
#include "src/workspace/actions.h"
#include "src/workspace/keys.h"
#include "src/workspace/workspace.h"
#include "support/hung_mount.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/app/long_wait.h"
#include "ui/desktop/process.h"
#include "ui/element/window_focus.h"

namespace nuvoterminal::testing {
namespace {

class Sessions : public ::testing::Test {
protected:
    Sessions() : d(std::string(R"({"shell": "/bin/sh"})")) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        if (d.app().keymap().bindings_for_action(NewSession{}).empty()) workspace::bind_keys(d.app());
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
        ws.update(d.app(),
                  [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) { w.close(place, *window, cx); });
        d.test_app().run_until_parked();
    }
    // Exactly `n` sessions: the first (the shell) and cats after it.
    void exactly(std::size_t n) {
        while (ws.read(d.app()).sessions().size() > n) close(ws.read(d.app()).sessions().size() - 1);
        while (ws.read(d.app()).sessions().size() < n) d.add_session("/bin/cat", {});
    }
    // Draws due frames, so that input meets what is on screen.
    void frame() {
        d.run_until([] { return true; });
    }
    // Types a keystroke ("cmd-4") into the window; true when something took it.
    bool press(std::string_view keys) {
        frame();
        return d.headless(*window)->simulate_input(ui::KeyDownEvent{.keystroke = ui::Keystroke::parse_builtin(keys)});
    }
    const settings::Settings& settings() { return settings::store::SettingsStore::get(d.app()).settings(); }
    // Waits for the window to hold `n` sessions: a new one starts off the UI
    // thread, and joins them later.
    bool sessions_become(std::size_t n) {
        return d.run_until([&] { return ws.read(d.app()).sessions().size() == n; });
    }
    // "title: body" of each of the window's notices, oldest first.
    std::vector<std::string> notices() {
        std::vector<std::string> out;
        for (const auto& n : services::Notices::shown(d.app())) out.push_back(n.title + ": " + n.body);
        return out;
    }
    void new_session() {
        ws.update(d.app(),
                  [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) { w.new_session(*window, cx); });
    }
    // The rendered accessible elements (buttons) labelled `label`.
    std::vector<ui::Accessible> labelled(std::string_view label) {
        frame();
        std::vector<ui::Accessible> out;
        for (const auto& a : window->accessibility()) {
            if (a.label == label) out.push_back(a);
        }
        return out;
    }
    void click(const ui::Accessible& a, uint32_t count = 1) {
        auto* pw = d.headless(*window);
        ui::Point at = a.bounds.center();
        pw->simulate_input(ui::MouseMoveEvent{.position = at});
        for (uint32_t n = 1; n <= count; ++n) {
            pw->simulate_input(ui::MouseDownEvent{.button = ui::MouseButton::Left, .position = at, .click_count = n});
            pw->simulate_input(ui::MouseUpEvent{.button = ui::MouseButton::Left, .position = at, .click_count = n});
        }
        frame();
    }
    // The rendered elements whose role is `role`.
    std::vector<ui::Accessible> with_role(std::string_view role) {
        frame();
        std::vector<ui::Accessible> out;
        for (const auto& a : window->accessibility()) {
            if (a.role == role) out.push_back(a);
        }
        return out;
    }
    void rename(std::size_t place) {
        ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.rename(place, *window, cx);
        });
        frame();
    }
    void end_rename(ui::EntityId view, bool keep) {
        ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.end_rename(view, keep, *window, cx);
        });
    }
    // The open rename field of the session at `place`.
    std::optional<ui::Entity<nuvo_component::forms::text::TextInput>> field(std::size_t place) {
        const auto& rename = ws.read(d.app()).sessions()[place].rename;
        if (!rename) return std::nullopt;
        return rename->input;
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
        EXPECT_TRUE(window->focus_order().focused_id().has_value());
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
    test_support::LogCapture log("nuvoterminal=info");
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
        const std::size_t before = ws.read(d.app()).sessions().size();
        select(before - 1);
        new_session();
        ASSERT_TRUE(sessions_become(before + 1));
        const auto& w = ws.read(d.app());
        EXPECT_EQ(w.shown(), w.sessions().size() - 1);
        EXPECT_EQ(w.sessions().back().folder, c.want);
    }
}

// A new session asked for in a folder that is no folder any more (it went,
// or a file stands in its place) starts in the home folder, and the window
// says why.
TEST_F(Sessions, ANewSessionWhoseFolderIsGoneStartsAtHome) {
    test_support::LogCapture log("nuvoterminal=info");
    ASSERT_TRUE(settings::store::SettingsStore::update(
        d.app(), [&](settings::Settings& s) { s.start_in = settings::StartIn::Session; }));
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "a file in its place" : "gone");
        log.clear();
        std::string gone;
        {
            const test_support::TempDir made("nuvo-gone");
            ASSERT_FALSE(made.path().empty());
            gone = made.path().string();
            d.add_session("/bin/cat", {}, gone);
        }  // the session's folder goes
        if (file) std::ofstream(gone) << "x";
        for (int i = 0; i < 2; ++i) {
            select(ws.read(d.app()).sessions().size() - (i == 0 ? 1 : 2));
            const std::size_t before = ws.read(d.app()).sessions().size();
            new_session();
            ASSERT_TRUE(sessions_become(before + 1));
            EXPECT_EQ(ws.read(d.app()).sessions().back().folder, d.home().string());
        }
        const std::string warning = file ? "app: the new session cannot start in " + gone + ": " +
                                               ui::os_error(ENOTDIR) + ", so it starts in the home folder"
                                         : "app: " + gone + " is gone, so the new session starts in the home folder";
        auto warnings = log.messages(ui::log::Level::Warn);
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), warning), 2) << "one warning per new session";
        EXPECT_EQ(notices(), std::vector<std::string>{fmt::format(
                                 "Started in the home folder: “{}” {}, so the new session started in the home folder.",
                                 gone, file ? "is not a folder" : "is gone")});
        // The panels, which follow the shown session's folder while the new one
        // waits for its look at it, may say they cannot read it; the new session
        // says nothing more.
        for (const auto& error : log.messages(ui::log::Level::Error)) EXPECT_FALSE(error.starts_with("app:")) << error;
        if (file) std::filesystem::remove(gone);
    }
}

// A folder on a mount that stopped answering holds up neither the window nor
// the new sessions asked for elsewhere: the new session waits for the folder's
// answer, in its folder's own line, while the window draws and takes keys and
// sessions asked for in another folder start. One that has waited a while says
// so in the window until it starts. Past eight waiting in all, a new session
// is not started, and the window says so. Once the mount fails, the first
// starts in the home folder, and the window says that its folder could not be
// reached, not that it is gone. (The panels, which followed the folder, may
// still have been reading it when it hung, and say so once it fails: the log
// is not watched here.)
TEST_F(Sessions, ANewSessionWaitsForAFolderThatHangsWithoutHoldingTheWindow) {
    ASSERT_TRUE(settings::store::SettingsStore::update(
        d.app(), [&](settings::Settings& s) { s.start_in = settings::StartIn::Session; }));
    const test_support::TempDir folder("nuvo-hung");
    d.add_session("/bin/cat", {}, folder.path().string());
    const auto elsewhere = d.add_session("/bin/cat", {}, "/tmp");
    const std::size_t before = ws.read(d.app()).sessions().size();
    ASSERT_LT(before, 9u);
    select(before - 2);
    d.test_app().run_until_parked();
    test_support::HungMount hung(folder.path(), std::chrono::seconds(20));
    if (!hung.refused().empty()) GTEST_SKIP() << hung.refused();
    const std::string waits =
        fmt::format("Starting: The new session waits for its folder “{}” to answer.", folder.path().string());

    new_session();
    // The window shows a folder that answers before it runs anything that
    // would read the one shown so far (the panels follow the shown session).
    select(before - 1);
    for (int i = 0; i < 7; ++i) new_session();
    EXPECT_TRUE(notices().empty());
    new_session();
    EXPECT_EQ(notices(), std::vector<std::string>{"Not started: The new sessions asked for before it still wait for "
                                                  "their folders, so NUVOTerminal does not start this one."});
    ASSERT_TRUE(sessions_become(before + 7));
    for (std::size_t i = before; i < before + 7; ++i) EXPECT_EQ(ws.read(d.app()).sessions()[i].folder, "/tmp");
    EXPECT_EQ(ws.read(d.app()).shown(), before + 6);
    // The window takes keys meanwhile, and draws what the programs write.
    EXPECT_TRUE(press(fmt::format("cmd-{}", before)));
    EXPECT_EQ(ws.read(d.app()).shown(), before - 1);
    frame();
    d.headless(*window)->simulate_text_input("typed\n");
    EXPECT_TRUE(d.run_until([&] { return d.screen(elsewhere).find("typed\ntyped") != std::string::npos; }))
        << d.screen(elsewhere);
    d.test_app().advance_clock(ui::LongWait::kAfter);
    EXPECT_TRUE(d.run_until([&] { return std::ranges::count(notices(), waits) == 1; })) << fmt::format("{}", notices());
    EXPECT_EQ(ws.read(d.app()).sessions().size(), before + 7);
    EXPECT_FALSE(hung.guard_released()) << "the window waited on the folder";

    hung.release();
    ASSERT_TRUE(sessions_become(before + 8));
    const auto& w = ws.read(d.app());
    EXPECT_EQ(w.sessions()[before + 7].folder, d.home().string());
    EXPECT_EQ(w.shown(), before + 7);
    EXPECT_TRUE(d.run_until([&] { return std::ranges::count(notices(), waits) == 0; }));
    const std::string said =
        fmt::format("Started in the home folder: The new session could not reach “{}” (", folder.path().string());
    EXPECT_EQ(std::ranges::count_if(notices(),
                                    [&](const std::string& n) {
                                        return n.starts_with(said) &&
                                               n.ends_with("), so it started in the home folder.");
                                    }),
              1)
        << fmt::format("{}", notices());
}

// A folder that stops answering between its look and the new session's start
// holds up neither the window nor a session asked for elsewhere: the new
// session's program waits to enter it off the UI thread. Once the folder
// fails, the session starts in the home folder, and the window says why it is
// not where it was asked to be. (The panels, which followed the folder, may
// still have been reading it when it hung: the log is not watched here.)
TEST_F(Sessions, ANewSessionWhoseFolderHangsAfterItsLookStartsAtHomeOnceItFails) {
    ASSERT_TRUE(settings::store::SettingsStore::update(
        d.app(), [&](settings::Settings& s) { s.start_in = settings::StartIn::Session; }));
    const test_support::TempDir folder("nuvo-hung");
    const std::string path = folder.path().string();
    d.add_session("/bin/cat", {}, path);
    d.add_session("/bin/cat", {}, "/tmp");
    const std::size_t before = ws.read(d.app()).sessions().size();
    select(before - 2);
    d.test_app().run_until_parked();
    test_support::HungMount hung(folder.path(), std::chrono::seconds(20), test_support::HungMount::Answers::Looks);
    if (!hung.refused().empty()) GTEST_SKIP() << hung.refused();
    std::error_code error;
    ASSERT_TRUE(std::filesystem::is_directory(folder.path(), error)) << "the look at the folder waits: " << error;

    new_session();
    select(before - 1);
    new_session();
    ASSERT_TRUE(sessions_become(before + 1));
    EXPECT_EQ(ws.read(d.app()).sessions().back().folder, "/tmp");
    d.test_app().advance_clock(ui::LongWait::kAfter);
    EXPECT_TRUE(d.run_until([&] {
        return notices() == std::vector<std::string>{
                                fmt::format("Starting: The new session waits for its folder “{}” to answer.", path)};
    })) << fmt::format("{}", notices());
    EXPECT_EQ(ws.read(d.app()).sessions().size(), before + 1);
    EXPECT_FALSE(hung.guard_released()) << "the window waited on the folder";

    hung.release();
    ASSERT_TRUE(sessions_become(before + 2));
    EXPECT_EQ(ws.read(d.app()).sessions().back().folder, d.home().string());
    const std::string said = fmt::format("Started in the home folder: The new session could not enter “{}” (", path);
    ASSERT_TRUE(d.run_until([&] { return notices().size() == 1 && notices().front().starts_with(said); }))
        << fmt::format("{}", notices());
    EXPECT_TRUE(notices().front().ends_with("), so it started in the home folder.")) << notices().front();
}

// A new session that cannot start is said in the window not to have started,
// and why: it can enter neither its folder nor the home folder, or its shell
// does not run. The window holds the sessions it held.
TEST_F(Sessions, ANewSessionThatCannotStartSaysWhyInTheWindow) {
    namespace fs = std::filesystem;
    test_support::LogCapture log("nuvoterminal=info");
    const test_support::TempDir made("nuvo-unstarted");
    ASSERT_FALSE(made.path().empty());
    const std::string gone_home = (made.path() / "gone-home").string();
    const std::string file_home = (made.path() / "file-home").string();
    std::ofstream(file_home) << "x";
    const std::string garbled = (made.path() / "garbled-shell").string();
    std::ofstream(garbled) << "no program\n";
    const std::string vanished = (made.path() / "vanished-shell").string();
    std::ofstream(vanished) << "#!/bin/sh\n";
    for (const std::string& shell : {garbled, vanished}) {
        fs::permissions(shell, fs::perms::owner_all, fs::perm_options::replace);
    }
    std::string gone;
    {
        const test_support::TempDir folder("nuvo-gone");
        gone = folder.path().string();
        d.add_session("/bin/cat", {}, gone);
    }  // the session's folder goes
    const std::size_t in_gone = ws.read(d.app()).sessions().size() - 1;

    struct Case {
        const char* name;
        settings::StartIn start_in;
        std::string home;   // HOME while the session is asked for
        std::string shell;  // the settings' shell, which is gone by then when it is `vanished`
        std::string said;
    };
    const Case cases[] = {
        {"the home folder is gone", settings::StartIn::Home, gone_home, "/bin/sh",
         fmt::format("Not started: The new session could not enter the home folder “{}” ({}), so NUVOTerminal did not "
                     "start it.",
                     gone_home, std::strerror(ENOENT))},
        {"its folder is gone and the home folder is a file", settings::StartIn::Session, file_home, "/bin/sh",
         fmt::format("Not started: The new session could enter neither “{}” ({}) nor the home folder “{}” ({}), so "
                     "NUVOTerminal did not start it.",
                     gone, std::strerror(ENOENT), file_home, std::strerror(ENOTDIR))},
        {"its shell is no program", settings::StartIn::Home, d.home().string(), garbled,
         fmt::format("Not started: NUVOTerminal could not start the new session ({}).", std::strerror(ENOEXEC))},
        {"its shell is gone", settings::StartIn::Home, d.home().string(), vanished,
         fmt::format("Not started: NUVOTerminal cannot run the shell “{}”, so it does not start the new session.",
                     vanished)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), [&](settings::Settings& s) {
            s.start_in = c.start_in;
            s.shell = c.shell;
        }));
        if (c.shell == vanished) fs::remove(vanished);
        select(in_gone);
        const std::size_t before = ws.read(d.app()).sessions().size();
        {
            const test_support::ScopedEnv home("HOME", c.home);
            new_session();
        }
        EXPECT_TRUE(d.run_until([&] { return notices() == std::vector<std::string>{c.said}; }))
            << fmt::format("{}", notices());
        d.test_app().run_until_parked();
        EXPECT_EQ(ws.read(d.app()).sessions().size(), before);
        EXPECT_TRUE(std::ranges::any_of(log.messages(ui::log::Level::Error),
                                        [](const std::string& m) { return m.starts_with("app: no new session: "); }));
        // The panels, which follow the shown session's gone folder, say they
        // cannot read it, and the new session that it is gone: the log is not
        // watched here.
        (void)log.messages(ui::log::Level::Warn);
        log.clear();
    }
}

// A share that stopped answering holds up only the panels' work in its own
// folder, however often its session is shown, a change staged there
// included: each kind of work there waits in a line of its own, while in a
// local repository, shown in between, the Git panel reads what changed, sees
// what another program staged, stages and commits, and the Files panel lists
// the folder, as they do when nothing hangs.
TEST_F(Sessions, AShareThatHangsHoldsUpNoPanelWorkInAnotherFolder) {
    const ScopedEnv nosystem("GIT_CONFIG_NOSYSTEM", "1");
    const ScopedEnv author("GIT_AUTHOR_NAME", "Ada Tester"), author_mail("GIT_AUTHOR_EMAIL", "ada@example.org");
    const ScopedEnv committer("GIT_COMMITTER_NAME", "Ada Tester"),
        committer_mail("GIT_COMMITTER_EMAIL", "ada@example.org");
    const test_support::TempDir share("nuvo-hung");
    const test_support::TempDir local("nuvo-local");
    // What `script` wrote, run in `folder`, the local repository unless said; none when it failed.
    const auto sh = [&](const std::string& script, const fs::path& folder = fs::path()) -> std::optional<std::string> {
        const auto ran = ui::desktop::run_child(ui::desktop::ChildRun{
            .program = "sh", .arguments = {"-c", script}, .folder = (folder.empty() ? local.path() : folder).string()});
        if (!ran || !ran->status.success()) return std::nullopt;
        return ran->out;
    };
    const std::string first = "git init -q -b main && echo one > notes && git add notes && git commit -qm first";
    ASSERT_TRUE(sh(first));
    ASSERT_TRUE(sh(first + " && echo two > notes", share.path()));
    d.add_session("/bin/cat", {}, share.path().string());
    d.add_session("/bin/cat", {}, local.path().string());
    const std::size_t on_share = ws.read(d.app()).sessions().size() - 2;
    const std::size_t in_local = on_share + 1;
    const auto git_panel = ws.read(d.app()).git();
    const auto files = ws.read(d.app()).files();
    const auto repo = [&]() -> const git::Repo* { return git_panel.read(d.app()).current(); };
    const auto has = [](const std::vector<git::Change>& changes, std::string_view path) {
        return std::ranges::any_of(changes, [&](const git::Change& c) { return c.path == path; });
    };
    const auto stage = [&](std::string_view name, git::panel::ChangeSection section) {
        git_panel.update(d.app(), [&](git::panel::GitPanel& p, ui::Context<git::panel::GitPanel>& cx) {
            p.row_action(nuvo_component::SharedString(name), section, git::panel::ChangeAction::Stage, cx);
        });
    };
    const auto listed = [&](std::string_view name) {
        const auto& held = *files.read(d.app()).listings();
        const auto found = held.find(local.path().native());
        return found != held.end() && *found->second.listing &&
               std::ranges::any_of(**found->second.listing, [&](const files::Entry& e) { return e.name == name; });
    };
    // The panels read the share while it answers; the change staged there
    // once it stopped answering waits for it.
    select(on_share);
    d.test_app().run_until_idle();
    ASSERT_TRUE(repo() && has(repo()->unstaged, "notes"));
    test_support::HungMount hung(share.path(), std::chrono::seconds(60));
    if (!hung.refused().empty()) GTEST_SKIP() << hung.refused();
    stage("notes", git::panel::ChangeSection::Unstaged);

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round));
        select(on_share);
        frame();
        const std::string made = fmt::format("round-{}", round);
        ASSERT_TRUE(sh("echo new > " + made));
        select(in_local);
        ASSERT_TRUE(d.run_until([&] { return repo() && has(repo()->untracked, made) && listed(made); }))
            << "the panels follow " << git_panel.read(d.app()).folder() << " and " << files.read(d.app()).root();
    }
    ASSERT_TRUE(sh("echo two > notes && git add notes"));
    d.test_app().advance_clock(git::panel::kWatch);
    ASSERT_TRUE(d.run_until([&] { return repo() && has(repo()->staged, "notes"); })) << "the panel's look saw it";
    stage("round-0", git::panel::ChangeSection::Untracked);
    ASSERT_TRUE(d.run_until([&] { return repo() && has(repo()->staged, "round-0"); }));
    git_panel.read(d.app()).summary().update(
        d.app(), [](nuvo_component::forms::text::TextInput& f,
                    ui::Context<nuvo_component::forms::text::TextInput>& cx) { f.set_text("Second", cx); });
    git_panel.update(d.app(), [](git::panel::GitPanel& p, ui::Context<git::panel::GitPanel>& cx) { p.commit(cx); });
    ASSERT_TRUE(d.run_until([&] { return repo() && repo()->staged.empty(); }));
    EXPECT_EQ(sh("git log --format=%s"), "Second\nfirst\n");
    EXPECT_EQ(sh("git show --name-only --format= HEAD"), "notes\nround-0\n");
    EXPECT_FALSE(hung.guard_released()) << "the panels' work in the local repository waited for the share";
}

TEST_F(Sessions, TheLastProgramsExitClosesTheWindowAndQuits) {
    test_support::LogCapture log("nuvoterminal=info");
    const uint32_t pid = ws.read(d.app()).sessions().front().view.read(d.app()).pid();
    frame();
    d.headless(*window)->simulate_text_input("exit 3\n");
    ASSERT_TRUE(d.run_until([&] { return d.main_window() == nullptr; }));
    EXPECT_TRUE(log.has(ui::log::Level::Info, fmt::format("app: session {}'s program ended, exit status: 3", pid)));
    EXPECT_TRUE(log.has(ui::log::Level::Info, "app: no session left; the window closes"));
    EXPECT_TRUE(d.test_app().platform().quit_requested());
}

TEST_F(Sessions, BellsMarkOnlyHiddenSessionsAndShowingClearsThem) {
    test_support::LogCapture log("nuvoterminal=debug");
    // Two bells while hidden, then a line that says both went out.
    auto ringer = d.add_session("/bin/sh", {"-c", "printf '\\a'; printf '\\a'; echo rung; exec cat"});
    ASSERT_TRUE(d.run_until([&] { return d.screen(ringer).find("rung") != std::string::npos; }));
    ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).sessions()[1].bell; }));
    auto lines = log.messages(ui::log::Level::Debug);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "app: a bell in hidden session 2"), 1);
    select(1);
    EXPECT_FALSE(ws.read(d.app()).sessions()[1].bell);
    // A bell in the shown session sets nothing: this one rings once it is shown and typed to.
    auto shown_ringer = d.add_session("/bin/sh", {"-c", "read x; printf '\\a'; echo rung; exec cat"});
    select(2);
    frame();
    d.headless(*window)->simulate_text_input("go\n");
    ASSERT_TRUE(d.run_until([&] { return d.screen(shown_ringer).find("rung") != std::string::npos; }));
    frame();
    EXPECT_FALSE(ws.read(d.app()).sessions()[2].bell);
}

TEST_F(Sessions, AHiddenSessionThatTurnsBlockedWaitsUntilShown) {
    test_support::LogCapture log("nuvoterminal=debug");
    const std::string blocked = "printf '\\033]7501;state=blocked\\007'; ";
    const std::string working = "printf '\\033]7501;state=working\\007'; ";
    auto agent = d.add_session("/bin/sh", {"-c", blocked + working + blocked + "echo asked; exec cat"});
    ASSERT_TRUE(d.run_until([&] { return d.screen(agent).find("asked") != std::string::npos; }));
    frame();
    EXPECT_TRUE(ws.read(d.app()).sessions()[1].waits);
    auto lines = log.messages(ui::log::Level::Debug);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "app: hidden session 2 waits"), 2);
    select(1);
    EXPECT_FALSE(ws.read(d.app()).sessions()[1].waits);
}

TEST_F(Sessions, APressedNotificationGoesToTheSessionThatOwnsIt) {
    exactly(3);
    select(0);
    const uint32_t pid = ws.read(d.app()).sessions()[1].view.read(d.app()).pid();
    auto press_id = [&](const std::string& id) {
        return ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            return w.pressed(id, *window, cx);
        });
    };
    // Nobody's notice: nothing changes.
    EXPECT_FALSE(press_id("999999999#1"));
    EXPECT_EQ(ws.read(d.app()).shown(), 0u);
    // The second session's notice, whose entry is gone: it comes to the front.
    EXPECT_TRUE(press_id(fmt::format("{}#4", pid)));
    EXPECT_EQ(ws.read(d.app()).shown(), 1u);
    EXPECT_EQ(window->focus_order().focused_id(), ws.read(d.app()).sessions()[1].view.read(d.app()).focus().id());
}

TEST_F(Sessions, WorkspaceKeysMoveBetweenSessions) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t shown;
        const char* keys;
        std::size_t want;
    };
    const Case cases[] = {
        {"ctrl-tab from the last wraps to the first", 5, 4, "ctrl-tab", 0},
        {"ctrl-shift-tab from the first wraps to the last", 5, 0, "ctrl-shift-tab", 4},
        {"ctrl-tab steps on", 5, 1, "ctrl-tab", 2},
        {"ctrl-tab with one session shows it again", 1, 0, "ctrl-tab", 0},
        {"cmd-3 shows the third", 3, 0, "cmd-3", 2},
        {"cmd-1 shows the first", 3, 2, "cmd-1", 0},
        {"cmd-9 shows the last of three", 3, 0, "cmd-9", 2},
        {"cmd-9 shows the tenth of ten, not the ninth", 10, 0, "cmd-9", 9},
        {"cmd-8 shows the eighth of ten", 10, 0, "cmd-8", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exactly(c.count);
        select(c.shown);
        auto ids = [&] {
            std::vector<ui::EntityId> out;
            for (const auto& s : ws.read(d.app()).sessions()) out.push_back(s.view.id());
            return out;
        }();
        EXPECT_TRUE(press(c.keys));
        d.test_app().run_until_parked();
        EXPECT_EQ(ws.read(d.app()).shown(), c.want);
        EXPECT_EQ(window->focus_order().focused_id(),
                  ws.read(d.app()).sessions()[c.want].view.read(d.app()).focus().id());
        EXPECT_EQ(ws.read(d.app()).sessions().size(), ids.size());
    }
}

TEST_F(Sessions, APlaceKeyPastTheLastSessionGoesToTheProgram) {
    exactly(2);
    // The program asks for keys it could not otherwise tell apart, so cmd-4 has bytes to send.
    auto third = d.add_session("/bin/sh", {"-c", "printf '\\033[>1u'; exec cat"});
    select(2);
    ASSERT_TRUE(d.run_until([&] { return d.term(third)->lock()->kitty_flags() == 1; }));
    EXPECT_TRUE(press("cmd-4"));
    EXPECT_TRUE(d.run_until([&] { return d.screen(third).find("[52;9u") != std::string::npos; })) << d.screen(third);
    EXPECT_EQ(ws.read(d.app()).shown(), 2u);
    EXPECT_TRUE(press("cmd-2"));
    EXPECT_EQ(ws.read(d.app()).shown(), 1u);
}

TEST_F(Sessions, CloseAndNewSessionKeys) {
    exactly(2);
    select(1);
    EXPECT_TRUE(press("cmd-t"));
    ASSERT_TRUE(sessions_become(3));
    EXPECT_EQ(ws.read(d.app()).shown(), 2u);
    EXPECT_TRUE(press("cmd-w"));
    d.test_app().run_until_parked();
    EXPECT_EQ(ws.read(d.app()).sessions().size(), 2u);
    EXPECT_EQ(ws.read(d.app()).shown(), 1u);
}

TEST_F(Sessions, ColumnTogglesWriteTheSettingsAndMoveTheirButtons) {
    test_support::LogCapture log("nuvoterminal=info");
    struct Case {
        const char* keys;
        bool sessions, panel;
        const char* line;
    };
    // From both shown: hide the sessions, hide the panel, show the sessions, show the panel.
    const Case cases[] = {
        {"cmd-b", false, true, "app: sessions hidden, right column shown"},
        {"cmd-alt-b", false, false, "app: sessions hidden, right column hidden"},
        {"cmd-b", true, false, "app: sessions shown, right column hidden"},
        {"cmd-alt-b", true, true, "app: sessions shown, right column shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(press(c.keys));
        d.test_app().run_until_parked();
        EXPECT_EQ(settings().show_sessions, c.sessions);
        EXPECT_EQ(settings().show_panel, c.panel);
        EXPECT_TRUE(log.has(ui::log::Level::Info, c.line));
        auto stored = settings::store::SettingsStore::get(d.app()).settings();
        settings::store::SettingsStore::flush(d.app());
        std::ifstream file(d.settings_path());
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(fmt::format("\"show_sessions\": {}", c.sessions)), std::string::npos) << text;
        // Each toggle is on screen exactly once, wherever its column is; hidden columns leave no controls.
        EXPECT_EQ(labelled(c.sessions ? "Hide sessions" : "Show sessions").size(), 1u);
        EXPECT_EQ(labelled(c.panel ? "Hide Git and Files" : "Show Git and Files").size(), 1u);
        EXPECT_EQ(labelled("New session").size(), c.sessions ? 1u : 0u);
        EXPECT_EQ(labelled("Files").size(), c.panel ? 1u : 0u);
    }
}

TEST_F(Sessions, WithBothSideColumnsHiddenTheTerminalHeaderHoldsBothToggles) {
    ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), [](settings::Settings& s) {
        s.show_sessions = false;
        s.show_panel = false;
    }));
    auto left = labelled("Show sessions");
    auto right = labelled("Show Git and Files");
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    const float width = window->viewport_size().width;
    EXPECT_LT(left[0].bounds.origin.x, width / 4);
    EXPECT_GT(right[0].bounds.origin.x, width * 3 / 4);
    // Both in the one header row.
    EXPECT_FLOAT_EQ(left[0].bounds.origin.y, right[0].bounds.origin.y);
    click(left[0]);
    EXPECT_TRUE(settings().show_sessions);
    EXPECT_EQ(labelled("New session").size(), 1u);
}

TEST_F(Sessions, TheTabControlStoresTheTabOnce) {
    test_support::LogCapture log("nuvoterminal=info");
    auto files = labelled("Files");
    ASSERT_EQ(files.size(), 1u);
    auto git = ws.read(d.app()).git().id();
    click(files[0]);
    click(labelled("Files").at(0));
    EXPECT_EQ(settings().panel, settings::PanelTab::Files);
    auto lines = log.messages(ui::log::Level::Info);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "app: the right column shows \"Files\""), 1);
    // The Git panel lives on behind the other tab.
    EXPECT_EQ(ws.read(d.app()).git().id(), git);
    click(labelled("Git").at(0));
    EXPECT_EQ(settings().panel, settings::PanelTab::Git);
}

TEST_F(Sessions, APanelFollowsTheShownSessionsFolder) {
    d.add_session("/bin/cat", {}, "/tmp");
    select(1);
    EXPECT_EQ(ws.read(d.app()).files().read(d.app()).root(), "/tmp");
    EXPECT_EQ(ws.read(d.app()).git().read(d.app()).folder(), "/tmp");
    // A folder report of a hidden session waits until it is shown.
    auto reporter = d.add_session("/bin/sh", {"-c", "printf '\\033]7;file://localhost/usr\\007'; exec cat"}, "/");
    ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).sessions()[2].reports_folder; }));
    EXPECT_EQ(ws.read(d.app()).sessions()[2].folder, "/usr");
    EXPECT_EQ(ws.read(d.app()).files().read(d.app()).root(), "/tmp");
    select(2);
    EXPECT_EQ(ws.read(d.app()).files().read(d.app()).root(), "/usr");
    EXPECT_EQ(ws.read(d.app()).git().read(d.app()).folder(), "/usr");
}

// A shell reports its folder at every prompt. The session, the Files panel and
// the Git panel each log a change of folder once, at debug level; the same
// folder again logs nothing, and nothing of it reaches the info level.
TEST_F(Sessions, FolderReportsLogEachChangeOnceAtDebug) {
    Feed feed(d.home() / "feed");
    auto reporter = d.add_session("/bin/sh", {"-c", "echo ready; exec cat " + feed.path().string()});
    ASSERT_TRUE(d.run_until([&] { return d.screen(reporter).find("ready") != std::string::npos; }));
    select(1);
    const uint32_t pid = reporter.read(d.app()).pid();
    test_support::LogCapture log("nuvoterminal=debug");
    auto said = [&](std::string_view marker, std::string_view folder) {
        std::string bytes;
        for (int i = 0; i < 50; ++i) bytes += "\x1b]7;file://" + std::string(folder) + "\x07";
        feed.write(bytes + std::string(marker) + "\n");
        const bool shown = d.run_until([&] { return d.screen(reporter).find(marker) != std::string::npos; });
        // The panels' reads of the folder end before the next one is reported.
        d.test_app().run_until_idle();
        return shown;
    };
    ASSERT_TRUE(said("first", "/usr"));
    ASSERT_TRUE(said("second", "/tmp"));
    ASSERT_TRUE(said("third", "/tmp"));
    EXPECT_EQ(ws.read(d.app()).sessions()[1].folder, "/tmp");

    std::vector<std::string> about;
    for (const auto& line : log.lines()) {
        if (line.message.find("/usr") == std::string::npos && line.message.find("/tmp") == std::string::npos) continue;
        // The Files panel's listing of the new folder is about its entries, not the change.
        if (line.target == files::kTarget && line.message.find(" holds ") != std::string::npos) continue;
        EXPECT_EQ(line.level, ui::log::Level::Debug) << line.message;
        // The two panels ask side by side where the folder lies, and git's
        // read says so when one joins the other's asking, as it may or not.
        if (line.message.starts_with("git: where ")) continue;
        about.push_back(line.message);
    }
    std::sort(about.begin(), about.end());
    EXPECT_EQ(about, (std::vector<std::string>{
                         "files: the tree shows /tmp",
                         "files: the tree shows /usr",
                         // What the Git panel's read found, once for each new state.
                         "git panel: /tmp is no repository",
                         "git panel: /usr is no repository",
                         "git panel: shows /tmp",
                         "git panel: shows /usr",
                         fmt::format("pty {}: folder /tmp", pid),
                         fmt::format("pty {}: folder /usr", pid),
                     }));
}

// A program that reports one made-up folder after another: each is
// unreadable, has no Git marks and does not read, and each line of that names
// another folder. The log writes the first lines of each kind and then how
// many it left out, while a single such folder is written in full.
TEST_F(Sessions, ReportsOfManyMissingFoldersWriteAFewLinesOfEachKindAndTheirCount) {
    Feed feed(d.home() / "feed");
    auto reporter = d.add_session("/bin/sh", {"-c", "echo ready; exec cat " + feed.path().string()});
    ASSERT_TRUE(d.run_until([&] { return d.screen(reporter).find("ready") != std::string::npos; }));
    select(1);
    const fs::path gone = d.home() / "gone";
    // The program's own filter and limit, in one window however slow the machine.
    test_support::LogCapture log("nuvoterminal=info", {.window = std::chrono::hours(1)});
    // Reports of folders `from` to `to`, all read by both panels by the time the marker shows.
    auto report = [&](int from, int to) {
        std::string bytes;
        for (int i = from; i < to; ++i) bytes += "\x1b]7;file://" + (gone / std::to_string(i)).string() + "\x07";
        const std::string marker = fmt::format("reported {}", to);
        feed.write(bytes + marker + "\n");
        const fs::path last = gone / std::to_string(to - 1);
        const bool read = d.run_until([&] {
            const auto& w = ws.read(d.app());
            const auto& git = w.git().read(d.app());
            return d.screen(reporter).find(marker) != std::string::npos && w.files().read(d.app()).root() == last &&
                   git.folder() == last && std::holds_alternative<git::panel::Failed>(git.state());
        });
        // The Files panel's Git marks, which run on threads of their own and
        // show in none of the above, end too.
        d.test_app().run_until_idle();
        return read;
    };
    struct Kind {
        std::string begins;
        std::string has;
        std::string like;
    };
    const Kind kinds[] = {
        {"files: " + gone.string() + "/", " is unreadable: ", "files: {} is unreadable: {}"},
        {"files: no Git marks in " + gone.string() + "/", ": git: ", "files: no Git marks in {}: {}"},
        {"git panel: " + gone.string() + "/", " did not read: git: ", "git panel: {} did not read: {}"},
    };
    auto of = [](const Kind& kind, const std::string& message) {
        return message.starts_with(kind.begins) && message.find(kind.has) != std::string::npos;
    };

    // One folder: its three lines in full.
    ASSERT_TRUE(report(0, 1));
    const std::string first = (gone / "0").string();
    const std::string gone_text = std::make_error_code(std::errc::no_such_file_or_directory).message();
    EXPECT_TRUE(log.has(ui::log::Level::Warn, "files: " + first + " is unreadable: " + gone_text));
    const auto errors = log.messages(ui::log::Level::Error);
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& e : errors) EXPECT_NE(e.find("cannot change to '" + first + "'"), std::string::npos) << e;

    // 20,000 in all, in bursts that each panel reads to the end.
    constexpr int kReports = 20000;
    constexpr int kBurst = 250;
    for (int from = 1; from < kReports; from += kBurst) ASSERT_TRUE(report(from, std::min(from + kBurst, kReports)));
    ui::log::flush();

    const auto lines = log.lines();
    std::size_t bytes = 0;
    for (const auto& line : lines) bytes += line.message.size();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.like);
        std::size_t written = 0;
        for (const auto& line : lines) written += of(kind, line.message);
        EXPECT_GE(written, 1u);
        EXPECT_LE(written, 10u);
    }
    EXPECT_LE(bytes, 16u * 1024) << lines.size() << " lines";
    // The log ends with what it left out of each kind.
    ASSERT_GE(lines.size(), 3u);
    std::vector<std::string> told;
    for (std::size_t i = lines.size() - 3; i < lines.size(); ++i) {
        const std::string& m = lines[i].message;
        const std::size_t like = m.find(" more lines like \"");
        ASSERT_TRUE(m.starts_with("log: ") && like != std::string::npos) << m;
        EXPECT_GT(std::stoul(m.substr(5, like - 5)), 0u) << m;
        told.push_back(m.substr(like + 18, m.find('"', like + 18) - like - 18));
    }
    std::vector<std::string> want{kinds[0].like, kinds[1].like, kinds[2].like};
    std::sort(told.begin(), told.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(told, want);
}

TEST_F(Sessions, DraggedWidthsShowAtOnceAndAreStoredOncePerGesture) {
    test_support::LogCapture log("nuvoterminal=info");
    using Side = workspace::Workspace::Side;
    auto drag = [&](Side side, float width) {
        ws.update(d.app(),
                  [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) { w.drag(side, width, cx); });
    };
    drag(Side::Sessions, 280.0f);
    drag(Side::Sessions, 300.4f);
    d.test_app().advance_clock(std::chrono::milliseconds(300));
    drag(Side::Panel, 250.5f);
    EXPECT_EQ(ws.read(d.app()).pending_width(Side::Sessions), 300.0f);
    EXPECT_EQ(ws.read(d.app()).pending_width(Side::Panel), 251.0f);
    EXPECT_EQ(settings().sessions_width, 240.0f);
    d.test_app().advance_clock(std::chrono::milliseconds(450));
    EXPECT_EQ(settings().sessions_width, 240.0f);
    d.test_app().advance_clock(std::chrono::milliseconds(100));
    EXPECT_EQ(settings().sessions_width, 300.0f);
    EXPECT_EQ(settings().panel_width, 251.0f);
    EXPECT_FALSE(ws.read(d.app()).pending_width(Side::Sessions));
    auto lines = log.messages(ui::log::Level::Info);
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "app: the sessions column is 300 px wide, the right column 251 px"), 1);
}

TEST_F(Sessions, EachToggleSitsInTheColumnItControlsOrInTheTerminalColumn) {
    struct Case {
        bool sessions, panel;
        const char* sessions_toggle_in;
        const char* panel_toggle_in;
    };
    const Case cases[] = {
        {true, true, "sessions", "panel"},
        {true, false, "sessions", "terminal"},
        {false, true, "terminal", "panel"},
        {false, false, "terminal", "terminal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("sessions {}, panel {}", c.sessions, c.panel));
        ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), [&](settings::Settings& s) {
            s.show_sessions = c.sessions;
            s.show_panel = c.panel;
        }));
        const float width = window->viewport_size().width;
        const float left = c.sessions ? settings().sessions_width : 0;
        const float right = c.panel ? width - settings().panel_width : width;
        auto column_of = [&](const ui::Accessible& a) {
            const float x = a.bounds.center().x;
            return x < left ? "sessions" : x < right ? "terminal" : "panel";
        };
        auto toggle_sessions = labelled(c.sessions ? "Hide sessions" : "Show sessions");
        auto toggle_panel = labelled(c.panel ? "Hide Git and Files" : "Show Git and Files");
        ASSERT_EQ(toggle_sessions.size(), 1u);
        ASSERT_EQ(toggle_panel.size(), 1u);
        EXPECT_STREQ(column_of(toggle_sessions[0]), c.sessions_toggle_in);
        EXPECT_STREQ(column_of(toggle_panel[0]), c.panel_toggle_in);
        // The sessions column is absent, not empty, while hidden; the menu stays with the terminal.
        EXPECT_EQ(with_role("listitem").size(), c.sessions ? 1u : 0u);
        ASSERT_EQ(labelled("Menu").size(), 1u);
        EXPECT_STREQ(column_of(labelled("Menu")[0]), "terminal");
    }
}

TEST_F(Sessions, AProgramsTitleIsShownWithoutItsControlsAndDirectionMarks) {
    auto titled = d.add_session("/bin/sh", {"-c", "printf '\\033]2;ab\\342\\200\\256cba\\007'; exec cat"});
    select(1);
    const std::string shown = "abcba";
    ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).title() == shown; })) << ws.read(d.app()).title();
    EXPECT_EQ(d.headless(*window)->title(), shown);
    // The row and the terminal column's header show the same.
    EXPECT_EQ(labelled(shown).size(), 1u) << "the row";
    frame();
    EXPECT_EQ(ws.read(d.app()).sessions()[1].title, "ab\u202ecba") << "the title itself is kept as sent";
}

// A long title is cut before a character that would not fit whole: a letter
// keeps its mark, an emoji what joins it, a flag both its halves.
TEST_F(Sessions, ALongTitleIsCutOnWholeCharacters) {
    struct Case {
        const char* name;
        std::size_t letters;  // plain letters before the tail
        std::string tail;
    };
    const Case cases[] = {
        {"a letter and its combining mark", term::text::kPlainLimit - 1, "e\u0301 and more"},
        {"an emoji joined by zero-width joiners", term::text::kPlainLimit - 3,
         "\U0001F468\u200d\U0001F469\u200d\U0001F467 and more"},
        {"a flag", term::text::kPlainLimit - 1, "\U0001F1EB\U0001F1F7 and more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string letters(c.letters, 'a');
        d.add_session("/bin/sh", {"-c", "printf '\\033]2;" + letters + c.tail + "\\007'; exec cat"});
        select(ws.read(d.app()).sessions().size() - 1);
        const std::string shown = letters + "…";
        ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).title() == shown; })) << ws.read(d.app()).title();
        EXPECT_EQ(d.headless(*window)->title(), shown);
    }
}

// A title that shows nothing (invisible characters alone) leaves the window
// and the row with the program's name, as a session without a title has.
TEST_F(Sessions, ATitleThatShowsNothingGivesTheProgramsName) {
    auto titled = d.add_session("/bin/sh", {"-c", "printf '\\033]2;\\342\\200\\213\\342\\200\\256\\007'; exec cat"});
    select(1);
    ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).sessions()[1].title == "\u200b\u202e"; }));
    frame();
    EXPECT_EQ(ws.read(d.app()).title(), "NUVOTerminal");
    EXPECT_EQ(d.headless(*window)->title(), "NUVOTerminal");
    EXPECT_EQ(ws.read(d.app()).sessions()[1].heading(), "NUVOTerminal") << "the row";
}

TEST_F(Sessions, RenameInPlaceEndsByEnterEscapeOrLeavingTheField) {
    test_support::LogCapture log("nuvoterminal=debug");
    exactly(2);
    select(1);
    const uint32_t pid = ws.read(d.app()).sessions()[1].view.read(d.app()).pid();
    const ui::EntityId view = ws.read(d.app()).sessions()[1].view.id();

    // Double-clicking the row opens the field with the label selected and the keys.
    auto rows = with_role("listitem");
    ASSERT_EQ(rows.size(), 2u);
    click(rows[1], 2);
    auto input = field(1);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->read(d.app()).text(), "NUVOTerminal");
    EXPECT_TRUE(input->read(d.app()).focus_handle().is_focused(*window));
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "app: session 2 is renamed in place"));
    // A second rename of an open box does nothing; clicks on the row do nothing while it is open.
    rename(1);
    EXPECT_EQ(field(1)->id(), input->id());
    click(with_role("listitem")[1]);
    EXPECT_EQ(field(1)->id(), input->id());

    // Enter keeps the trimmed name, gives the keys back to the terminal and titles the window.
    type_keys(*d.headless(*window), "  build box  \n");
    frame();
    EXPECT_FALSE(field(1));
    EXPECT_EQ(ws.read(d.app()).sessions()[1].name, "build box");
    EXPECT_EQ(d.headless(*window)->title(), "build box");
    EXPECT_EQ(window->focus_order().focused_id(), ws.read(d.app()).sessions()[1].view.read(d.app()).focus().id());
    EXPECT_TRUE(log.has(ui::log::Level::Info, fmt::format("app: session {} is named \"build box\"", pid)));
    EXPECT_EQ(labelled("build box").size(), 1u);

    // Escape leaves the name as it was.
    rename(1);
    type_keys(*d.headless(*window), "other");
    d.headless(*window)->simulate_input(ui::KeyDownEvent{.keystroke = ui::Keystroke::parse_builtin("escape")});
    frame();
    EXPECT_FALSE(field(1));
    EXPECT_EQ(ws.read(d.app()).sessions()[1].name, "build box");
    EXPECT_TRUE(log.has(ui::log::Level::Debug, fmt::format("app: session {} keeps its name", pid)));

    // The focus leaving keeps the text, and the focus stays where it went.
    rename(1);
    field(1)->update(d.app(), [](auto& t, auto& c) { t.set_text("   ", c); });
    const ui::FocusHandle elsewhere = ws.read(d.app()).sessions()[1].view.read(d.app()).focus();
    elsewhere.focus(*window);
    frame();
    EXPECT_FALSE(field(1));
    EXPECT_EQ(ws.read(d.app()).sessions()[1].name, "");
    EXPECT_TRUE(log.has(ui::log::Level::Info, fmt::format("app: session {} takes its program's title again", pid)));
    EXPECT_EQ(window->focus_order().focused_id(), elsewhere.id());

    // A second end changes nothing; an end for a session closed meanwhile says it is gone.
    end_rename(view, true);
    EXPECT_EQ(ws.read(d.app()).sessions()[1].name, "");
    rename(1);
    close(1);
    end_rename(view, true);
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "app: the session renamed is gone"));
}

TEST_F(Sessions, TheTickRunsOnlyWhileAnOrbMovesAndTheColumnShows) {
    test_support::LogCapture log("nuvoterminal=debug");
    frame();
    EXPECT_FALSE(ws.read(d.app()).ticking());
    auto agent = d.add_session("/bin/sh", {"-c", "printf '\\033]7501;state=working\\007'; echo on; exec cat"});
    ASSERT_TRUE(d.run_until([&] { return d.screen(agent).find("on") != std::string::npos; }));
    ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).ticking(); }));
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "app: status marks move"));
    // Each tick re-renders the workspace once, 2 ms into the next 80 ms of the orb clock.
    int renders = 0;
    auto counted = d.app().observe(ws, [&](auto, ui::App&) { ++renders; });
    d.test_app().advance_clock(std::chrono::milliseconds(82));
    d.test_app().run_until_parked();
    EXPECT_EQ(renders, 1);
    d.test_app().advance_clock(std::chrono::milliseconds(80 * 5));
    d.test_app().run_until_parked();
    EXPECT_GE(renders, 2);
    EXPECT_LE(renders, 6);
    ASSERT_TRUE(
        settings::store::SettingsStore::update(d.app(), [](settings::Settings& s) { s.show_sessions = false; }));
    frame();
    EXPECT_FALSE(ws.read(d.app()).ticking());
    EXPECT_TRUE(log.has(ui::log::Level::Debug, "app: status marks rest"));
}

// What a frame costs follows what changed: the window keeps the sessions
// column's list, the shown terminal and the shown panel from frame to frame,
// and draws again (renders and lays out) only the one a change touched.
class Costs : public Sessions {
protected:
    void SetUp() override {
        Sessions::SetUp();
        // A blinking caret would draw the terminal on its own clock.
        ASSERT_TRUE(
            settings::store::SettingsStore::update(d.app(), [](settings::Settings& s) { s.cursor_blink = false; }));
    }
    // How often the window drew the view of `id` again.
    uint64_t layouts(ui::EntityId id) { return window->cached_view_layouts(id.value); }
    // Frames until the views stay as they are for several frames in a row (the
    // panels' folder reads ended). Animations on the test clock may go on
    // asking for frames meanwhile.
    void settle() {
        std::vector<uint64_t> last;
        for (int same = 0, n = 0; same < 5 && n < 500; ++n) {
            d.run_until([] { return true; });
            const auto& w = ws.read(d.app());
            std::vector<uint64_t> now{layouts(w.list().id()), layouts(w.git().id()), layouts(w.files().id())};
            for (const auto& session : w.sessions()) now.push_back(layouts(session.view.id()));
            same = now == last ? same + 1 : 0;
            last = std::move(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    struct Seen {
        uint64_t list, terminal, git, root;
    };
    Seen seen(ui::EntityId terminal) {
        const auto& w = ws.read(d.app());
        return {layouts(w.list().id()), layouts(terminal), layouts(w.git().id()), layouts(ws.id())};
    }
    // Moves the cursor of `view`, whose program prints what `feed` gets, with
    // `bytes`, and waits until it is in the lower half of the grid or not.
    void caret_to(const ui::Entity<term::TerminalView>& view, Feed& feed, std::string_view bytes, bool lower) {
        feed.write(bytes);
        ASSERT_TRUE(d.run_until([&] {
            auto term = d.term(view)->lock();
            return (2 * term->cursor().line.value >= int32_t(term->screen_lines())) == lower;
        }));
    }
    // What the window shows, primitive by primitive.
    std::vector<ui::Scene::Entry> picture() {
        auto entries = window->scene().entries();
        return {entries.begin(), entries.end()};
    }
};

TEST_F(Costs, AKeyInTheTerminalDrawsOnlyTheTerminal) {
    auto typed = d.add_session("/bin/cat", {});
    select(1);
    settle();
    // The window's own animations (the panel tabs' sliding mark) end on the test clock.
    d.test_app().advance_clock(std::chrono::seconds(1));
    settle();
    const Seen before = seen(typed.id());
    // Each of the three is kept between frames: it was drawn, and is drawn again only when it changes.
    ASSERT_GT(before.list, 0u);
    ASSERT_GT(before.terminal, 0u);
    ASSERT_GT(before.git, 0u);

    type_keys(*d.headless(*window), "xyz");
    ASSERT_TRUE(d.run_until([&] { return d.screen(typed).find("xyz") != std::string::npos; }));
    settle();
    const Seen after = seen(typed.id());
    EXPECT_GT(after.terminal, before.terminal);
    EXPECT_EQ(after.list, before.list);
    EXPECT_EQ(after.git, before.git);
    // The workspace's own tree and layout are kept too.
    EXPECT_GT(before.root, 0u);
    EXPECT_EQ(after.root, before.root);
}

// The workspace's tree is kept while a terminal types, so whatever it shows
// must draw it again when it changes: each change leaves the window as a
// frame that draws everything anew would show it.
TEST_F(Costs, EachChangeOfWhatTheWorkspaceShowsDrawsItAgain) {
    Feed feed(d.home() / "feed");
    auto named = d.add_session("/bin/sh", {"-c", "echo ready; exec cat " + feed.path().string()});
    ASSERT_TRUE(d.run_until([&] { return d.screen(named).find("ready") != std::string::npos; }));
    select(1);
    using Side = workspace::Workspace::Side;
    auto set = [&](std::function<void(settings::Settings&)> change) {
        ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), std::move(change)));
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the program names its session", [&] { feed.write("\x1b]0;Named\x07"); }},
        {"the window says something",
         [&] {
             services::Notices::say(d.app(), "said", "Not opened", "The link names a file on another machine.",
                                    services::Stands::UntilTakenAway);
         }},
        // The notice stands along the edge away from the caret.
        {"the caret moves to the lower half", [&] { caret_to(named, feed, "\x1b[999;1H", true); }},
        {"the caret moves back to the upper half", [&] { caret_to(named, feed, "\x1b[H", false); }},
        {"the window's notice is taken away", [&] { services::Notices::dismiss(d.app(), "said"); }},
        {"the session is renamed",
         [&] {
             rename(1);
             field(1)->update(d.app(), [](auto& f, auto& cx) { f.set_text("Mine", cx); });
             end_rename(named.id(), true);
         }},
        {"a session is added and shown", [&] { d.add_session("/bin/cat", {}), select(2); }},
        {"another session is shown", [&] { select(0); }},
        {"the shown session closes", [&] { close(0); }},
        {"the sessions column hides", [&] { set([](auto& s) { s.show_sessions = false; }); }},
        {"the sessions column shows", [&] { set([](auto& s) { s.show_sessions = true; }); }},
        {"the right column shows the files", [&] { set([](auto& s) { s.panel = settings::PanelTab::Files; }); }},
        {"the right column hides", [&] { set([](auto& s) { s.show_panel = false; }); }},
        {"the right column shows", [&] { set([](auto& s) { s.show_panel = true; }); }},
        {"a column is dragged wider",
         [&] {
             ws.update(d.app(), [](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
                 w.drag(Side::Sessions, 300, cx);
             });
         }},
        {"the theme changes", [&] { set([](auto& s) { s.theme = "one-light"; }); }},
        {"the terminals zoom", [&] { term::zoom::step(term::zoom::Kind::Step, d.app(), 2); }},
        {"the window resizes",
         [&] {
             d.headless(*window)->simulate_resize({900, 600});
         }},
        {"the window goes inactive", [&] { d.headless(*window)->simulate_active(false); }},
        {"the menu opens", [&] { click(labelled("Menu").at(0)); }},
    };
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = layouts(ws.id());
        c.change();
        settle();
        EXPECT_GT(layouts(ws.id()), before);
        const auto shown = picture();
        window->refresh();
        frame();
        const auto anew = picture();
        ASSERT_EQ(shown.size(), anew.size());
        for (std::size_t i = 0; i < anew.size(); ++i) {
            EXPECT_EQ(shown[i].layer, anew[i].layer) << "entry " << i;
            EXPECT_TRUE(shown[i].primitive == anew[i].primitive) << "entry " << i;
        }
    }
}

TEST_F(Costs, ALookChangeAndTheOrbsTickDrawOnlyTheSessionsColumn) {
    Feed feed(d.home() / "feed");
    auto agent = d.add_session("/bin/sh", {"-c", "echo ready; exec cat " + feed.path().string()});
    ASSERT_TRUE(d.run_until([&] { return d.screen(agent).find("ready") != std::string::npos; }));
    auto shown = d.add_session("/bin/cat", {});
    select(2);
    settle();
    const Seen before = seen(shown.id());
    ASSERT_GT(before.list, 0u);

    // The hidden session's program turns working: its row gets an orb.
    feed.write(
        "\x1b]7501;state=working\x07"
        "busy\n");
    ASSERT_TRUE(d.run_until([&] { return ws.read(d.app()).ticking(); }));
    settle();
    const Seen marked = seen(shown.id());
    EXPECT_GT(marked.list, before.list);
    EXPECT_EQ(marked.terminal, before.terminal);
    EXPECT_EQ(marked.git, before.git);

    // Each tick of the orb draws the column once, and nothing else. (The
    // first advance of the test clock also lets go of what waited on it since
    // the window opened.) The ticks keep to the orb clock's grid, whose start
    // an earlier test in this process may have set (even ahead of this test's
    // clock), so the clock is moved to each next tick rather than by a tick's
    // length.
    auto next_tick = [&] {
        d.test_app().advance_clock(workspace::tick_wait(sessions::orb::clock(d.app().clock().now())));
    };
    d.test_app().advance_clock(std::chrono::milliseconds(82));
    settle();
    const Seen first = seen(shown.id());
    EXPECT_EQ(first.list, marked.list + 1);
    next_tick();
    settle();
    const Seen ticked = seen(shown.id());
    EXPECT_EQ(ticked.list, first.list + 1);
    EXPECT_EQ(ticked.terminal, first.terminal);
    EXPECT_EQ(ticked.git, first.git);
    next_tick();
    settle();
    EXPECT_EQ(seen(shown.id()).list, ticked.list + 1);
    EXPECT_EQ(seen(shown.id()).terminal, ticked.terminal);
    EXPECT_EQ(seen(shown.id()).git, ticked.git);
}

// A look can change with only the terminal told (the end of a command that
// failed): the row draws its orb all the same.
TEST_F(Costs, ARowFollowsALookOnlyTheTerminalSaw) {
    Feed feed(d.home() / "feed");
    auto shell = d.add_session("/bin/sh", {"-c", "echo ready; exec cat " + feed.path().string()});
    ASSERT_TRUE(d.run_until([&] { return d.screen(shell).find("ready") != std::string::npos; }));
    select(1);
    settle();
    const ui::Rgba danger = nuvo_component::theme::ActiveTheme::theme(d.app()).palette.danger.to_rgba();
    // The dots of an orb in the colour of a failure.
    auto failure_dots = [&] {
        int n = 0;
        for (const auto& e : window->scene().entries()) {
            const auto* q = std::get_if<ui::Quad>(&e.primitive);
            if (q && q->background.a > 0 && std::abs(q->background.r - danger.r) < 1e-3f &&
                std::abs(q->background.g - danger.g) < 1e-3f && std::abs(q->background.b - danger.b) < 1e-3f)
                ++n;
        }
        return n;
    };
    EXPECT_EQ(failure_dots(), 0);
    feed.write(
        "\x1b]133;C\x07\x1b]133;D;1\x07"
        "done\n");
    ASSERT_TRUE(d.run_until([&] { return d.screen(shell).find("done") != std::string::npos; }));
    settle();
    EXPECT_EQ(failure_dots(), 9);
}

TEST(Tick, WaitsUntilTwoMillisecondsIntoTheNextTick) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    struct Case {
        ui::Clock::duration since_start, want;
    };
    const Case cases[] = {
        {milliseconds(0), milliseconds(82)},  {milliseconds(1), milliseconds(81)},
        {milliseconds(78), milliseconds(4)},  {microseconds(79999), microseconds(2001)},
        {milliseconds(80), milliseconds(82)}, {milliseconds(80 * 1000 + 40), milliseconds(42)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since_start.count());
        EXPECT_EQ(workspace::tick_wait(c.since_start), c.want);
    }
}

TEST_F(Sessions, TheMenuButtonOpensTheMenusWithTheirKeysAndPicksAnItem) {
    auto menu = labelled("Menu");
    ASSERT_EQ(menu.size(), 1u);
    click(menu[0]);
    // The menus' names head their items; each item shows the key bound to it.
    EXPECT_EQ(labelled("Shell").size(), 1u);
    auto items = labelled("New Session");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(labelled("Quit NUVOTerminal").size(), 1u);
    // The window has room for every item: the last menu's last one shows without scrolling.
    EXPECT_EQ(labelled("Window").size(), 1u);
    EXPECT_EQ(labelled("Zoom").size(), 1u);
    const std::size_t before = ws.read(d.app()).sessions().size();
    click(items[0]);
    EXPECT_TRUE(sessions_become(before + 1));
    EXPECT_EQ(labelled("New Session").size(), 0u) << "a picked item closes the menu";
}

// The popup spells keys as Linux programs do, and its edit items show the
// terminal's keys while the terminal has the focus.
TEST_F(Sessions, TheMenuShowsTheKeysThatActInTheFocusedTerminal) {
    const ui::FocusId terminal = ws.read(d.app()).sessions()[0].view.read(d.app()).focus().id();
    ASSERT_EQ(window->focus_order().focused_id(), terminal);
    click(labelled("Menu")[0]);
    struct Case {
        const char* item;
        const char* keys;
    };
    const Case cases[] = {
        {"New Session", "Super+T"}, {"Toggle Right Panel", "Alt+Super+B"},
        {"Settings…", "Super+,"},   {"Copy", "Ctrl+Shift+C"},
        {"Paste", "Ctrl+Shift+V"},  {"Select All", "Super+A"},
        {"Find", "Super+F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto rows = labelled(c.item);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].description, c.keys);
    }
    EXPECT_EQ(labelled("Zoom").at(0).description, "") << "an action without a key shows none";
}

// The note under the panel's tabs for a shell that reports no folder starts
// where the Git panel's caption under it does.
TEST_F(Sessions, TheNoFolderNoteLinesUpWithTheCaptionUnderIt) {
    ASSERT_FALSE(ws.read(d.app()).sessions()[0].reports_folder);
    const std::vector<ui::Accessible> tab = labelled("Git");
    ASSERT_FALSE(tab.empty());
    const ui::Bounds tabs = tab[0].bounds;
    // The first glyph of each line of text below the tabs, by baseline.
    auto line_starts = [&] {
        std::map<float, float> starts;
        for (const auto& e : window->scene().entries()) {
            const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive);
            if (!g || g->origin.x < tabs.left() - 24 || g->origin.y < tabs.bottom()) continue;
            auto [at, fresh] = starts.emplace(g->origin.y, g->origin.x);
            if (!fresh) at->second = std::min(at->second, g->origin.x);
        }
        return starts;
    };
    ASSERT_TRUE(d.run_until([&] { return line_starts().size() >= 2; }));
    const auto starts = line_starts();
    const float note = starts.begin()->second;
    const float caption = std::next(starts.begin())->second;
    EXPECT_NEAR(note, caption, 0.5f);
}

TEST_F(Sessions, TheOpenMenuHasTheKeysAndGivesThemBackWhenItCloses) {
    const ui::FocusId terminal = ws.read(d.app()).sessions()[0].view.read(d.app()).focus().id();
    click(labelled("Menu")[0]);
    ASSERT_EQ(labelled("New Session").size(), 1u);
    // Escape closes the menu and does not reach the terminal.
    EXPECT_TRUE(press("escape"));
    EXPECT_EQ(labelled("New Session").size(), 0u);
    EXPECT_EQ(window->focus_order().focused_id(), terminal);

    // Arrows pass over the menus' names: Settings…, Quit, then New Session, which Enter picks.
    const std::size_t before = ws.read(d.app()).sessions().size();
    click(labelled("Menu")[0]);
    EXPECT_TRUE(press("down"));
    EXPECT_TRUE(press("down"));
    EXPECT_TRUE(press("enter"));
    EXPECT_TRUE(sessions_become(before + 1));
    EXPECT_EQ(labelled("New Session").size(), 0u);
}

}  // namespace
}  // namespace nuvoterminal::testing
