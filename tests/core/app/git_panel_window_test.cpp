// The main window as start-up builds it, with the Git tab shown, around a
// real bash: `cd` into a fresh repository with a changed file, the file shows
// in the panel, its row's Stage button and the commit button commit it, and
// `git log` in the shell prints the commit.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "components/theme/theme.h"
#include "core/app/desktop.h"
#include "src/files/files.h"
#include "src/git/git.h"
#include "src/git/panel.h"
#include "src/workspace/workspace.h"
#include "support/fifo_release.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/desktop/process.h"
#include "ui/element/scrollbar.h"
#include "ui/gpu/scene.h"

namespace nuvoterminal::testing {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

// The session whose folder the panel follows.
constexpr ui::log::Session kSession{4242};

std::string on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

bool sh(const std::string& script, const fs::path& folder) {
    ui::desktop::ChildRun run;
    run.program = "sh";
    run.arguments = {"-c", script};
    run.folder = folder.string();
    auto r = ui::desktop::run_child(run);
    return r && r->status.success();
}

TEST(GitPanelWindow, AChangeIsStagedAndCommittedFromThePanelAndTheShellSeesIt) {
    const std::string bash = on_path("bash");
    if (bash.empty() || on_path("git").empty()) GTEST_SKIP() << "bash or git is not installed here";
    ScopedEnv nosystem("GIT_CONFIG_NOSYSTEM", "1");
    ScopedEnv author("GIT_AUTHOR_NAME", "Ada Tester"), author_mail("GIT_AUTHOR_EMAIL", "ada@example.org");
    ScopedEnv committer("GIT_COMMITTER_NAME", "Ada Tester"), committer_mail("GIT_COMMITTER_EMAIL", "ada@example.org");
    test_support::TempDir base("nuvo-gitwin");
    const fs::path repo = base.path() / "repo";
    fs::create_directories(repo);
    ASSERT_TRUE(sh(
        "git init -q -b main && echo one > notes && git add notes && git commit -qm first && echo two > notes", repo));

    Desktop d(R"({"shell": ")" + bash + R"(", "show_panel": true, "panel": "git", "window_width": 1100,
                 "window_height": 700, "check_updates": false})");
    ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
    auto window = d.main_window();
    ASSERT_NE(window, nullptr);
    auto* pw = d.headless(*window);
    ASSERT_NE(pw, nullptr);
    pw->simulate_active(true);
    auto view = d.only_shell();
    ASSERT_TRUE(d.run_until([&] { return d.term(view)->lock()->cursor().column.value > 0; })) << d.screen(view);
    auto panel = d.workspace(*window).read(d.app()).git();

    auto loaded = [&]() -> const git::Repo* { return panel.read(d.app()).current(); };
    auto listed = [&](const std::vector<git::Change>& list) {
        return list.size() == 1 && list.front().path == "notes";
    };
    type_keys(*pw, "cd " + repo.string() + "\n");
    ASSERT_TRUE(d.run_until([&] { return loaded() && listed(loaded()->unstaged); }))
        << "the panel follows the shell into the repository; it follows " << panel.read(d.app()).folder();

    // Everything the panel draws is found by what it says, as a screen reader would.
    auto find = [&](std::string_view role, std::string_view label) -> const ui::Accessible* {
        for (const auto& a : window->accessibility()) {
            if (a.role == role && a.label == label) return &a;
        }
        return nullptr;
    };
    auto click = [&](ui::Point at) {
        window->dispatch_input(ui::MouseMoveEvent{at, std::nullopt, {}});
        window->dispatch_input(ui::MouseDownEvent{ui::MouseButton::Left, at, {}, 1});
        window->dispatch_input(ui::MouseUpEvent{ui::MouseButton::Left, at, {}, 1});
        d.test_app().run_until_parked();
    };
    auto stage_button = [&]() -> const ui::Accessible* {
        const ui::Accessible* row = find("listitem", "notes");
        if (!row) return nullptr;
        for (const auto& a : window->accessibility()) {
            if (a.role == "button" && a.label == "Stage" && row->bounds.contains(a.bounds.center())) return &a;
        }
        return nullptr;
    };
    ASSERT_TRUE(d.run_until([&] {
        window->refresh();
        return stage_button() != nullptr;
    })) << "the row of the changed file with its Stage button";
    click(stage_button()->bounds.center());
    ASSERT_TRUE(d.run_until([&] { return loaded() && listed(loaded()->staged) && loaded()->unstaged.empty(); }));

    // With NUVO_PNG_DIR set, pictures of the panel at scales 1 and 2 for a person to look at.
    const char* pictures = std::getenv("NUVO_PNG_DIR");
    auto snap = [&](const std::string& name) {
        if (!pictures) return;
        // Past the entrance of a dialog drawn first now, which the test clock only walks when told.
        window->refresh();
        d.run_until([] { return true; });
        d.test_app().advance_clock(std::chrono::seconds(1));
        for (float scale : {1.0f, 2.0f}) {
            pw->simulate_scale_factor(scale);
            window->refresh();
            d.run_until([] { return true; });
            if (pw->simulate_frame() && pw->last_frame()) {
                EXPECT_TRUE(pw->last_frame()->write_png(fmt::format("{}/{}@{}x.png", pictures, name, int(scale))));
            }
        }
        pw->simulate_scale_factor(1);
        window->refresh();
        d.run_until([] { return true; });
    };
    if (pictures) {
        std::ofstream(repo / "notes", std::ios::app) << "three\nfour\n";
        std::ofstream(repo / "todo.md") << "# Todo\n";
        fs::create_directories(repo / "build");
        std::ofstream(repo / "build" / "out.o") << "x";
        panel.update(d.app(), [&](git::GitPanel& g, auto& cx) { g.show(repo, kSession, cx); });
        ASSERT_TRUE(d.run_until([&] { return loaded() && loaded()->untracked.size() == 2; }));
        snap("panel");
        panel.update(d.app(), [&](git::GitPanel& g, auto& cx) {
            g.row_action(nuvo_component::SharedString("notes"), git::panel::ChangeSection::Unstaged,
                         git::panel::ChangeAction::Open, cx);
        });
        ASSERT_TRUE(d.run_until([&] { return panel.read(d.app()).diff().has_value(); }));
        snap("diff-unified");
        panel.update(d.app(), [&](git::GitPanel& g, auto& cx) { g.set_layout(git::panel::DiffLayout::Split, cx); });
        snap("diff-split");
        panel.update(d.app(), [&](git::GitPanel& g, auto& cx) {
            g.close_diff(cx);
            g.row_action(nuvo_component::SharedString("todo.md"), git::panel::ChangeSection::Untracked,
                         git::panel::ChangeAction::Discard, cx);
        });
        snap("discard");
        panel.update(d.app(), [&](git::GitPanel& g, auto& cx) { g.close_discard(cx); });
        ASSERT_TRUE(sh("git checkout -q notes && rm -r todo.md build", repo));
        panel.update(d.app(), [&](git::GitPanel& g, auto& cx) { g.show(repo, kSession, cx); });
        ASSERT_TRUE(d.run_until([&] { return loaded() && loaded()->untracked.empty(); }));
    }

    // The summary typed as a person types it: a click on the field, then the
    // keys at once, before another frame is drawn.
    const ui::Accessible* summary = nullptr;
    ASSERT_TRUE(d.run_until([&] {
        window->refresh();
        summary = find("text input", "Summary");
        return summary != nullptr;
    }));
    const ui::Point field = summary->bounds.center();
    pw->simulate_input(ui::MouseMoveEvent{field, std::nullopt, {}});
    pw->simulate_input(ui::MouseDownEvent{ui::MouseButton::Left, field, {}, 1});
    pw->simulate_input(ui::MouseUpEvent{ui::MouseButton::Left, field, {}, 1});
    type_keys(*pw, "Second notes");
    ASSERT_TRUE(d.run_until([&] { return panel.read(d.app()).summary().read(d.app()).text() == "Second notes"; }))
        << "the field holds \"" << panel.read(d.app()).summary().read(d.app()).text() << "\"";
    EXPECT_EQ(d.screen(view).find("Second"), std::string::npos) << "no key reached the shell: " << d.screen(view);
    window->refresh();
    d.run_until([] { return true; });
    const ui::Accessible* commit = nullptr;
    ASSERT_TRUE(d.run_until([&] {
        commit = find("button", "Commit to main");
        return commit != nullptr;
    }));
    click(commit->bounds.center());
    ASSERT_TRUE(d.run_until([&] { return loaded() && loaded()->staged.empty() && loaded()->unstaged.empty(); }))
        << (panel.read(d.app()).failure() ? panel.read(d.app()).failure()->message.str() : "no failure");
    EXPECT_EQ(panel.read(d.app()).summary().read(d.app()).text(), "") << "a commit clears its summary";
    snap("commits");

    // Back in the shell, git's own log shows the commit.
    view.read(d.app()).focus().focus(*window);
    d.test_app().run_until_parked();
    type_keys(*pw, "git log --format=%s\n");
    ASSERT_TRUE(d.run_until([&] { return d.screen(view).find("Second notes") != std::string::npos; }))
        << d.screen(view);
}

// The window of the test above, made the same way, with what a test of it does
// by hand: find what the panel draws by role and label, click it, press a key.
class GitWindow {
public:
    // `size`: the settings keys of the window's size; none, the default size.
    explicit GitWindow(const fs::path& repo, std::string size = R"("window_width": 1100, "window_height": 700,)")
        : nosystem_("GIT_CONFIG_NOSYSTEM", "1"),
          d(R"({"shell": ")" + on_path("bash") + R"(", "show_panel": true, "panel": "git", )" + size +
            R"( "check_updates": false})") {
        EXPECT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        pw = d.headless(*window);
        pw->simulate_active(true);
        view = d.only_shell();
        EXPECT_TRUE(d.run_until([&] { return d.term(view)->lock()->cursor().column.value > 0; })) << d.screen(view);
        panel = d.workspace(*window).read(d.app()).git();
        type_keys(*pw, "cd " + repo.string() + "\n");
    }

    const git::Repo* loaded() { return panel.read(d.app()).current(); }
    const ui::Accessible* find(std::string_view role, std::string_view label) {
        window->refresh();
        d.run_until([] { return true; });
        for (const auto& a : window->accessibility()) {
            if (a.role == role && a.label == label) return &a;
        }
        return nullptr;
    }
    // The button labelled `label` inside the row of the changed file `row`.
    const ui::Accessible* row_button(std::string_view row, std::string_view label) {
        const ui::Accessible* r = find("listitem", row);
        if (!r) return nullptr;
        for (const auto& a : window->accessibility()) {
            if (a.role == "button" && a.label == label && r->bounds.contains(a.bounds.center())) return &a;
        }
        return nullptr;
    }
    void click(const ui::Accessible* a) {
        ASSERT_NE(a, nullptr);
        const ui::Point at = a->bounds.center();
        pw->simulate_input(ui::MouseMoveEvent{at, std::nullopt, {}});
        pw->simulate_input(ui::MouseDownEvent{ui::MouseButton::Left, at, {}, 1});
        pw->simulate_input(ui::MouseUpEvent{ui::MouseButton::Left, at, {}, 1});
        d.run_until([] { return true; });
    }
    void key(std::string name, ui::Modifiers modifiers = {}) {
        ui::Keystroke k;
        k.key = std::move(name);
        k.modifiers = modifiers;
        pw->simulate_input(ui::KeyDownEvent{.keystroke = k});
        pw->simulate_input(ui::KeyUpEvent{.keystroke = k});
        d.run_until([] { return true; });
    }
    bool terminal_focused() { return view.read(d.app()).focus().is_focused(*window); }

private:
    ScopedEnv nosystem_;

public:
    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::headless::HeadlessWindow* pw = nullptr;
    ui::Entity<term::TerminalView> view;
    ui::Entity<git::GitPanel> panel;
};

TEST(GitPanelWindow, EveryWayADialogClosesHandsTheKeysBackToTheShell) {
    if (on_path("bash").empty() || on_path("git").empty()) GTEST_SKIP() << "bash or git is not installed here";
    test_support::TempDir base("nuvo-gitfocus");
    const fs::path repo = base.path() / "repo", other = base.path() / "other";
    fs::create_directories(repo);
    fs::create_directories(other);
    ASSERT_TRUE(
        sh("git init -q -b main && echo one > notes && git add notes && git -c user.name=A -c "
           "user.email=a@b commit -qm first && echo two > notes && echo x > a.tmp && echo y > b.tmp",
           repo));
    ASSERT_TRUE(sh("git init -q -b main", other));
    GitWindow g(repo);
    auto& d = g.d;
    ASSERT_TRUE(d.run_until([&] { return g.loaded() && g.loaded()->untracked.size() == 2; }));
    ASSERT_TRUE(g.terminal_focused());
    auto diff_open = [&] { return g.panel.read(d.app()).diff().has_value(); };
    auto confirming = [&] { return g.panel.read(d.app()).discarding().has_value(); };
    auto open_diff = [&] {
        g.click(g.find("listitem", "notes"));
        ASSERT_TRUE(d.run_until(diff_open)) << "a click on the row opens its diff";
        // The diff is read off the UI thread and may land after the frame: the dialog takes the keys when drawn.
        ASSERT_TRUE(d.run_until([&] { return !g.terminal_focused(); })) << "the dialog holds the keys while it is open";
    };

    open_diff();
    // The layout control follows the layout the panel keeps.
    g.click(g.find("radio", "Split"));
    ASSERT_TRUE(d.run_until([&] { return g.panel.read(d.app()).layout() == git::panel::DiffLayout::Split; }));
    const ui::Accessible* split = g.find("radio", "Split");
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->selected, std::optional(true));
    EXPECT_EQ(g.find("radio", "Unified")->selected, std::optional(false));
    g.key("escape");
    ASSERT_FALSE(diff_open());
    EXPECT_TRUE(g.terminal_focused()) << "after Escape";

    open_diff();
    g.click(g.find("button", "Close"));
    ASSERT_FALSE(diff_open());
    EXPECT_TRUE(g.terminal_focused()) << "after the close button";

    g.click(g.row_button("a.tmp", "Discard changes"));
    ASSERT_TRUE(d.run_until(confirming));
    g.click(g.find("button", "Cancel"));
    ASSERT_FALSE(confirming());
    EXPECT_TRUE(g.terminal_focused()) << "after Cancel";
    EXPECT_TRUE(fs::exists(repo / "a.tmp"));

    g.click(g.row_button("a.tmp", "Discard changes"));
    ASSERT_TRUE(d.run_until(confirming));
    g.click(g.find("button", "Discard"));
    ASSERT_TRUE(d.run_until([&] { return !fs::exists(repo / "a.tmp") && g.loaded(); }));
    EXPECT_TRUE(g.terminal_focused()) << "after confirming";

    // The shell moves to another repository while a dialog is open: the dialog goes, the keys come back.
    open_diff();
    g.panel.update(d.app(), [&](git::GitPanel& p, auto& cx) { p.show(other, kSession, cx); });
    d.run_until([] { return true; });
    ASSERT_FALSE(diff_open());
    EXPECT_TRUE(g.terminal_focused()) << "after the folder moved";
    g.panel.update(d.app(), [&](git::GitPanel& p, auto& cx) { p.show(repo, kSession, cx); });
    ASSERT_TRUE(d.run_until([&] { return g.loaded() && g.loaded()->untracked.size() == 1; }));

    g.click(g.row_button("b.tmp", "Discard changes"));
    ASSERT_TRUE(d.run_until(confirming));
    g.panel.update(d.app(), [&](git::GitPanel& p, auto& cx) { p.show(other, kSession, cx); });
    d.run_until([] { return true; });
    ASSERT_FALSE(confirming());
    EXPECT_TRUE(g.terminal_focused()) << "after the folder moved under the confirmation";

    type_keys(*g.pw, "echo typed after dialogs\n");
    EXPECT_TRUE(d.run_until([&] { return d.screen(g.view).find("\ntyped after dialogs") != std::string::npos; }))
        << d.screen(g.view);
}

// A diff opens with its lines holding the keys: End shows the end of a long
// diff at once, Home its start, and Escape still closes it.
TEST(GitPanelWindow, ADiffOpensOnItsLinesSoItsEndIsOneKeyAway) {
    if (on_path("bash").empty() || on_path("git").empty()) GTEST_SKIP() << "bash or git is not installed here";
    test_support::TempDir base("nuvo-gitend");
    const fs::path repo = base.path() / "repo";
    fs::create_directories(repo);
    ASSERT_TRUE(
        sh("git init -q -b main && echo one > notes && git add notes && git -c user.name=A -c "
           "user.email=a@b commit -qm first && seq 2 2000 >> notes",
           repo));
    GitWindow g(repo);
    auto& d = g.d;
    ASSERT_TRUE(d.run_until([&] { return g.loaded() && g.loaded()->unstaged.size() == 1; }));
    g.click(g.find("listitem", "notes"));
    ASSERT_TRUE(d.run_until([&] { return g.panel.read(d.app()).diff().has_value(); }));
    const float bottom = g.window->viewport_size().height;
    auto in_view = [&](std::string_view line) {
        const ui::Accessible* row = g.find("label", line);
        return row && row->bounds.top() >= 0 && row->bounds.bottom() <= bottom;
    };
    ASSERT_TRUE(d.run_until([&] { return in_view("1 one"); })) << "the diff opens at its start";
    EXPECT_FALSE(in_view("+ 2000 2000"));
    g.key("end");
    EXPECT_TRUE(in_view("+ 2000 2000"));
    EXPECT_FALSE(in_view("1 one"));
    g.key("home");
    EXPECT_TRUE(in_view("1 one"));
    g.key("escape");
    EXPECT_FALSE(g.panel.read(d.app()).diff().has_value());
    EXPECT_TRUE(g.terminal_focused());
}

// With the panel listing many changes, keys typed into the shell draw the
// terminal only: the panel is kept from frame to frame, its rows included.
TEST(GitPanelWindow, KeysInTheShellLeaveAPanelOfManyChangesAsItWas) {
    if (on_path("bash").empty() || on_path("git").empty()) GTEST_SKIP() << "bash or git is not installed here";
    test_support::TempDir base("nuvo-gitkeys");
    const fs::path repo = base.path() / "repo";
    fs::create_directories(repo);
    ASSERT_TRUE(
        sh("git init -q -b main && echo one > notes && git add notes && git -c user.name=A -c "
           "user.email=a@b commit -qm first && echo two > notes",
           repo));
    constexpr int kUntracked = 300;
    for (int i = 0; i < kUntracked; ++i) std::ofstream(repo / fmt::format("file{}.txt", i)) << i << "\n";
    GitWindow g(repo);
    auto& d = g.d;
    ASSERT_TRUE(d.run_until([&] { return g.loaded() && g.loaded()->untracked.size() == kUntracked; }));
    ASSERT_NE(g.find("listitem", "notes"), nullptr) << "the rows are on screen";
    ASSERT_TRUE(g.terminal_focused());
    const uint64_t panel = g.panel.id().value;
    // Frames until the panel stays as it is (the reads of the folder ended).
    auto settle = [&] {
        uint64_t last = g.window->cached_view_layouts(panel);
        for (int same = 0, n = 0; same < 5 && n < 500; ++n) {
            d.run_until([] { return true; });
            const uint64_t now = g.window->cached_view_layouts(panel);
            same = now == last ? same + 1 : 0;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return last;
    };
    const uint64_t before = settle();
    ASSERT_GT(before, 0u);
    for (char c : std::string("echo kept")) {
        type_keys(*g.pw, std::string(1, c));
        d.run_until([] { return true; });
    }
    ASSERT_TRUE(d.run_until([&] { return d.screen(g.view).find("echo kept") != std::string::npos; }))
        << d.screen(g.view);
    EXPECT_EQ(settle(), before) << "a key in the shell laid the Git panel out again";
    EXPECT_NE(g.find("listitem", "file0.txt"), nullptr) << "the rows are still drawn";
}

// `git init r; mkfifo r/.gitignore; cd r`: the FIFO blocks git's status read
// for good. The Git panel shows the read's failure once the deadline ended
// git, and the Files panel lists the folder without marks and logs it once.
TEST(GitPanelWindow, AFifoThatHangsGitShowsAsTheReadsFailure) {
    if (on_path("bash").empty() || on_path("git").empty()) GTEST_SKIP() << "bash or git is not installed here";
    test_support::LogCapture log("nuvoterminal=debug");
    test_support::TempDir base("nuvo-gitfifo");
    const fs::path repo = base.path() / "r";
    fs::create_directories(repo);
    ASSERT_TRUE(sh("git init -q -b main && echo x > notes && mkfifo .gitignore", repo));
    // Without a deadline the window would wait on git for good; long past it, the FIFO ends.
    test_support::FifoRelease release({repo / ".gitignore"}, git::kReadDeadline + std::chrono::seconds(60));
    GitWindow g(repo);
    auto& d = g.d;
    auto failed = [&]() -> const git::panel::Failed* {
        return std::get_if<git::panel::Failed>(&g.panel.read(d.app()).state());
    };
    // Past the deadline, with room for the window's own start.
    const auto until = std::chrono::steady_clock::now() + git::kReadDeadline + std::chrono::seconds(30);
    while (!failed() && std::chrono::steady_clock::now() < until) d.run_until([&] { return failed() != nullptr; });
    ASSERT_NE(failed(), nullptr) << "the panel still waits for git; state " << g.panel.read(d.app()).state().index();
    EXPECT_NE(failed()->message.str().find(fmt::format("git did not answer within {} s", git::kReadDeadline.count())),
              std::string::npos)
        << failed()->message.str();

    // Errors that begin with `prefix`.
    auto errors = [&](std::string_view prefix) {
        std::size_t n = 0;
        for (const auto& m : log.messages(ui::log::Level::Error)) n += m.starts_with(prefix) ? 1 : 0;
        return n;
    };
    auto files = d.workspace(*g.window).read(d.app()).files();
    ASSERT_TRUE(d.run_until([&] { return errors("files: no Git marks in " + repo.string()) == 1; }));
    const auto tree = files.read(d.app()).folder(repo, "r", false);
    ASSERT_FALSE(tree.is_pending());
    std::vector<std::string> listed;
    for (const auto& child : tree.loaded()) {
        listed.push_back(child.label.str());
        EXPECT_FALSE(child.badge) << child.label.str() << " is marked";
    }
    EXPECT_EQ(listed, (std::vector<std::string>{".git", ".gitignore", "notes"}));
    EXPECT_EQ(errors("git panel: " + repo.string() + " did not read"), 1u);
}

// At the window's default size, the changes of a repository with 30 untracked
// files run past the changes area: the wheel turned towards the user goes down
// to the last one, and so does Tab, one stop at a time; a thumb at the area's
// right edge shows that it scrolls.
TEST(GitPanelWindow, TheLastOfManyChangesIsReachedByTheWheelAndByTab) {
    if (on_path("bash").empty() || on_path("git").empty()) GTEST_SKIP() << "bash or git is not installed here";
    test_support::TempDir base("nuvo-gitmany");
    const fs::path repo = base.path() / "repo";
    fs::create_directories(repo);
    ASSERT_TRUE(
        sh("git init -q -b main && echo one > notes && git add notes && git -c user.name=A -c "
           "user.email=a@b commit -qm first",
           repo));
    constexpr int kUntracked = 30;
    for (int i = 0; i < kUntracked; ++i) std::ofstream(repo / fmt::format("file{:02}.txt", i)) << i << "\n";
    GitWindow g(repo, "");
    auto& d = g.d;
    ASSERT_EQ(g.window->viewport_size(), (ui::Size{1200, 760}));
    ASSERT_TRUE(d.run_until([&] { return g.loaded() && g.loaded()->untracked.size() == kUntracked; }));
    const ui::Accessible* first_row = g.find("listitem", "file00.txt");
    ASSERT_NE(first_row, nullptr);
    const ui::Bounds first = first_row->bounds;

    // The thumb: the text colour at the scrollbar's alpha, right of the rows'
    // start; it stands at the top of the changes area, which ends at the commit box.
    auto thumb = [&]() -> std::optional<ui::Bounds> {
        const ui::Rgba colour =
            nuvo_component::theme::ActiveTheme::theme(d.app()).palette.text.faded(ui::scrollbar::kThumbAlpha).to_rgba();
        for (const auto& e : g.window->scene().entries()) {
            const auto* q = std::get_if<ui::Quad>(&e.primitive);
            if (q && q->background == colour && q->bounds.left() > first.left()) return q->bounds;
        }
        return std::nullopt;
    };
    const std::optional<ui::Bounds> at_top = thumb();
    ASSERT_TRUE(at_top) << "no thumb shows that the changes scroll";
    EXPECT_GT(at_top->left(), first.right() - 16) << "the thumb is not by the area's right edge";
    const float area_top = at_top->top();
    EXPECT_LT(area_top, first.top());
    const ui::Accessible* summary = g.find("text input", "Summary");
    ASSERT_NE(summary, nullptr);
    const float area_bottom = summary->bounds.top();
    auto in_view = [&](std::string_view name) {
        const ui::Accessible* row = g.find("listitem", name);
        return row && row->bounds.top() >= area_top && row->bounds.bottom() <= area_bottom;
    };
    ASSERT_FALSE(in_view("file29.txt"));

    // The wheel, a notch at a time towards the user, over the rows.
    const ui::Point over = first.center();
    for (int notch = 0; notch < 60 && !in_view("file29.txt"); ++notch) {
        g.pw->simulate_input(ui::MouseMoveEvent{over, std::nullopt, {}});
        g.pw->simulate_input(ui::ScrollWheelEvent{.position = over, .delta = {0, -1}, .precise = false});
        d.run_until([] { return true; });
    }
    EXPECT_TRUE(in_view("file29.txt")) << "the wheel did not reach the last change";
    const std::optional<ui::Bounds> at_end = thumb();
    ASSERT_TRUE(at_end);
    EXPECT_GT(at_end->top(), at_top->top()) << "the thumb did not follow";

    // From the commit box, Shift-Tab goes back into the changes and walks them
    // up to the first; from there Tab walks them down to the last.
    ASSERT_FALSE(in_view("file00.txt"));
    g.click(g.find("text input", "Summary"));
    for (int stop = 0; stop < 2 * kUntracked && !in_view("file00.txt"); ++stop) g.key("tab", {.shift = true});
    ASSERT_TRUE(in_view("file00.txt")) << "Shift-Tab did not walk back to the first change";
    ASSERT_FALSE(in_view("file29.txt"));
    for (int stop = 0; stop < 2 * kUntracked && !in_view("file29.txt"); ++stop) g.key("tab");
    EXPECT_TRUE(in_view("file29.txt")) << "Tab did not reach the last change";
}

// Two staged, two unstaged and two untracked changes at the default size: the
// untracked rows start below the changes area. Shift-Tab from the commit box
// steps back to the last change's controls and brings its row into view.
TEST(GitPanelWindow, ShiftTabFromTheCommitBoxBringsTheLastChangeIntoView) {
    if (on_path("bash").empty() || on_path("git").empty()) GTEST_SKIP() << "bash or git is not installed here";
    test_support::TempDir base("nuvo-gitsix");
    const fs::path repo = base.path() / "repo";
    fs::create_directories(repo);
    ASSERT_TRUE(
        sh("git init -q -b main && for f in a b c d; do echo $f > $f.c; done && git add . && git -c "
           "user.name=A -c user.email=a@b commit -qm first && echo x >> a.c && echo x >> b.c && git add "
           "a.c b.c && echo y >> c.c && echo y >> d.c && echo n > e.txt && echo n > f.txt",
           repo));
    GitWindow g(repo, "");
    auto& d = g.d;
    ASSERT_TRUE(d.run_until([&] { return g.loaded() && g.loaded()->untracked.size() == 2; }));
    const ui::Accessible* summary = g.find("text input", "Summary");
    ASSERT_NE(summary, nullptr);
    const float area_bottom = summary->bounds.top();
    auto below = [&](std::string_view name) {
        const ui::Accessible* row = g.find("listitem", name);
        return !row || row->bounds.bottom() > area_bottom;
    };
    ASSERT_TRUE(below("f.txt")) << "the window is tall enough to show every change";
    g.click(summary);
    g.key("tab", {.shift = true});
    EXPECT_FALSE(g.terminal_focused());
    EXPECT_FALSE(below("f.txt")) << "Shift-Tab did not bring the last change into view";
}

}  // namespace
}  // namespace nuvoterminal::testing
