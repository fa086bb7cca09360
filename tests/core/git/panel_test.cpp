// The Git panel's model against real repositories, with the executor driven
// by hand: what a read shows, which actions wait for the followed folder's
// read, the action chain and its notices, and the dialogs a move closes.
#include "src/git/panel.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/escape.h"
#include "components/forms/text/actions.h"
#include "components/forms/text/clipboard.h"
#include "components/forms/text/later_clipboard.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "core/git/git_fixture.h"
#include "src/git/view.h"
#include "support/log_capture.h"
#include "ui/app/test_app.h"
#include "ui/app/view.h"
#include "ui/element/window.h"

namespace nuvoterminal::git::panel {
namespace {

using namespace std::string_literals;
using nuvo_component::forms::text::TextInput;
using nuvo_component::forms::text::fakes::LaterClipboard;
using test_support::LogCapture;
using testing::GitFixture;
using Level = ui::log::Level;

// The session whose folder the panel follows.
constexpr ui::log::Session kSession{4242};

class Panel : public GitFixture {
protected:
    void SetUp() override {
        GitFixture::SetUp();
        window = std::make_shared<ui::Window>(t.app(), ui::WindowConfig{.size = {400, 800}});
        panel = t.app().new_entity<GitPanel>(
            [&](ui::Context<GitPanel>& cx) { return GitPanel::make(repo(), *window, cx); });
        acted = t.app().subscribe<Acted>(panel, [this](ui::Entity<GitPanel>, const Acted&, ui::App&) { ++acts; });
    }

    template <class F>
    void with(F f) {
        panel.update(t.app(), [&](GitPanel& p, ui::Context<GitPanel>& cx) { f(p, cx); });
    }
    void show(const std::filesystem::path& folder) {
        with([&](GitPanel& p, ui::Context<GitPanel>& cx) { p.show(folder, kSession, cx); });
    }
    void row(std::string_view id, ChangeSection section, ChangeAction action) {
        with([&](GitPanel& p, ui::Context<GitPanel>& cx) { p.row_action(SharedString(id), section, action, cx); });
    }
    void type(const ui::Entity<TextInput>& input, std::string text) {
        input.update(t.app(), [&](TextInput& f, ui::Context<TextInput>& cx) { f.set_text(std::move(text), cx); });
    }
    void settle() { t.run_until_idle(); }
    // The panel's next look at the repository on disk, to its end.
    void look() {
        t.advance_clock(kWatch);
        settle();
    }

    const GitPanel& p() { return panel.read(t.app()); }
    const Loaded& loaded() {
        const auto* l = std::get_if<Loaded>(&p().state());
        EXPECT_NE(l, nullptr) << "the state is " << p().state().index();
        static const Loaded none;
        return l ? *l : none;
    }
    std::vector<std::string> paths(const std::vector<Change>& changes) {
        std::vector<std::string> out;
        for (const auto& c : changes) out.push_back(c.path.string());
        return out;
    }
    std::string waits(std::string_view label, const std::filesystem::path& folder) {
        return "git panel: "s + std::string(label) + " waits for " + folder.string() + " to read; nothing done";
    }

    ui::headless::TestApp t;
    std::shared_ptr<ui::Window> window;
    ui::Entity<GitPanel> panel;
    ui::Subscription acted;
    int acts = 0;
};

TEST_F(Panel, ReadsTheStatusAndHistoryOfTheFollowedFolder) {
    LogCapture log{"nuvoterminal=trace"};
    commit_file("a", "1\n", "first");
    commit_file("b", "1\n", "second");
    write(repo() / "a", "2\n");
    write(repo() / "c", "new\n");
    sh("git add c && echo x > d");

    EXPECT_TRUE(std::holds_alternative<Reading>(p().state())) << "nothing is read before the first show";
    show(repo());
    EXPECT_TRUE(std::holds_alternative<Reading>(p().state()));
    EXPECT_EQ(p().current(), nullptr);
    settle();
    const Loaded& l = loaded();
    EXPECT_EQ(paths(l.repo.staged), (std::vector<std::string>{"c"}));
    EXPECT_EQ(paths(l.repo.unstaged), (std::vector<std::string>{"a"}));
    EXPECT_EQ(paths(l.repo.untracked), (std::vector<std::string>{"d"}));
    ASSERT_EQ(l.commits->size(), 2u);
    EXPECT_EQ(l.commits->front().subject, "second");
    ASSERT_NE(p().current(), nullptr);
    EXPECT_EQ(log.count("git panel: " + repo().string() +
                        " on \"main\", 0 conflicted, 1 staged, 1 unstaged, 1 untracked, 2 commits"),
              1u);
    EXPECT_FALSE(log.has(Level::Debug, "git panel: shows " + repo().string())) << "the folder it was made with";

    // The same folder again is the refresh: the same status neither logs nor redraws.
    log.clear();
    int redraws = 0;
    auto watch = t.app().observe(panel, [&](ui::Entity<GitPanel>, ui::App&) { ++redraws; });
    show(repo().parent_path().string() + "//" + repo().filename().string());
    settle();
    EXPECT_EQ(redraws, 0);
    EXPECT_TRUE(log.lines().empty()) << log.messages().front();

    write(repo() / "a", "1\n");
    show(repo());
    settle();
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(loaded().repo.unstaged.empty());
}

TEST_F(Panel, AFolderOutsideARepositoryAndOneThatCannotBeRead) {
    LogCapture log{"nuvoterminal=debug"};
    const auto outside = base() / "plain";
    std::filesystem::create_directories(outside);
    show(outside);
    settle();
    EXPECT_TRUE(std::holds_alternative<NotRepository>(p().state()));
    EXPECT_TRUE(log.has(Level::Debug, "git panel: " + outside.string() + " is no repository"));
    EXPECT_TRUE(log.has(Level::Debug, "git panel: shows " + outside.string()));

    const auto gone = base() / "gone";
    show(gone);
    settle();
    const auto* failed = std::get_if<Failed>(&p().state());
    ASSERT_NE(failed, nullptr);
    EXPECT_NE(failed->message.view().find(gone.string()), std::string::npos) << failed->message.view();
    EXPECT_TRUE(log.has(Level::Error, "git panel: " + gone.string() + " did not read: " + failed->message.str()));

    // A repository without a commit loads with an empty history.
    show(repo());
    settle();
    EXPECT_TRUE(loaded().commits->empty());
    EXPECT_FALSE(loaded().repo.head.oid);
}

TEST_F(Panel, ActionsWaitForTheReadOfTheFollowedFolder) {
    LogCapture log{"nuvoterminal=info"};
    commit_file("sub/a", "1\n");
    write(repo() / "sub/a", "2\n");
    show(repo());
    settle();

    // Inside the loaded repository the old status stays on screen, but acts on nothing.
    show(repo() / "sub");
    EXPECT_TRUE(std::holds_alternative<Loaded>(p().state()));
    EXPECT_EQ(p().current(), nullptr);
    row("sub/a", ChangeSection::Unstaged, ChangeAction::Stage);
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.all(true, cx); });
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
    with([](GitPanel& g, ui::Context<GitPanel>& cx) {
        g.discard(Discarding{Change{"sub/a", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged, {}}, cx);
    });
    for (const char* label : {"Stage sub/a", "Stage all", "Commit", "Discard sub/a"}) {
        EXPECT_TRUE(log.has(Level::Info, waits(label, repo() / "sub"))) << label;
    }
    settle();
    EXPECT_EQ(acts, 0);
    EXPECT_EQ(sh("git diff --cached --name-only"), "");
    ASSERT_NE(p().current(), nullptr) << "the sub-folder's read landed";

    // A row the status no longer has.
    row("sub/gone", ChangeSection::Unstaged, ChangeAction::Stage);
    row("sub/a", ChangeSection::Ignored, ChangeAction::Open);
    EXPECT_TRUE(log.has(Level::Warn, "git panel: sub/gone is no longer in Unstaged"));
    EXPECT_TRUE(log.has(Level::Warn, "git panel: sub/a is no longer in Ignored"));
}

TEST_F(Panel, RowActionsRunInOrderAndEachEndsWithAReadAndActed) {
    LogCapture log{"nuvoterminal=debug"};
    commit_file("a", "1\n");
    commit_file("old", "x\ny\nz\n");
    write(repo() / "a", "2\n");
    write(repo() / "new file", "n\n");
    sh("git mv old renamed");
    show(repo());
    settle();

    row("a", ChangeSection::Unstaged, ChangeAction::Stage);
    row("new file", ChangeSection::Untracked, ChangeAction::Stage);
    row("renamed", ChangeSection::Staged, ChangeAction::Unstage);
    EXPECT_TRUE(log.has(Level::Debug, "git panel: Stage new file in Untracked"));
    settle();
    EXPECT_EQ(acts, 3);
    EXPECT_EQ(sh("git status --porcelain"), "M  a\nA  \"new file\"\n D old\n?? renamed\n");
    EXPECT_EQ(paths(loaded().repo.staged), (std::vector<std::string>{"a", "new file"}));

    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.all(false, cx); });
    settle();
    EXPECT_EQ(acts, 4);
    EXPECT_TRUE(loaded().repo.staged.empty());

    // An empty list fails in git's runner and shows as the action's notice.
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.all(false, cx); });
    settle();
    EXPECT_EQ(acts, 5);
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Unstage failed");
    EXPECT_EQ(p().failure()->message.view(), "git: no file named");
    EXPECT_TRUE(log.has(Level::Error, "git panel: Unstage failed: git: no file named"));

    // The next action clears the notice when it starts.
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.all(true, cx); });
    EXPECT_FALSE(p().failure());
    settle();
    EXPECT_EQ(sh("git status --porcelain"), "M  a\nD  old\n?? \"new file\"\n?? renamed\n") << "untracked stays";
}

TEST_F(Panel, ACommitClearsOnlyTheInputsNobodyChangedMeanwhile) {
    LogCapture log{"nuvoterminal=info"};
    commit_file("a", "1\n");
    sh("echo 2 > a && git add a");
    show(repo());
    settle();

    type(p().summary(), "  Change a  ");
    type(p().description(), "\n  why it changed \n");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) {
        g.set_amend(false, cx);
        g.commit(cx);
    });
    type(p().summary(), "typed while it ran");
    settle();
    EXPECT_EQ(sh("git log -1 --format=%B"), "Change a\n\nwhy it changed\n\n");
    EXPECT_EQ(p().summary().read(t.app()).text(), "typed while it ran");
    EXPECT_EQ(p().description().read(t.app()).text(), "");
    EXPECT_EQ(acts, 1);
    EXPECT_TRUE(loaded().repo.staged.empty());

    // Amending with an empty description sends the summary alone, and turns amend off.
    type(p().summary(), "Change a, again ");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) {
        g.set_amend(true, cx);
        g.commit(cx);
    });
    settle();
    EXPECT_EQ(sh("git log --format=%B"), "Change a, again\n\nadd\n\n");
    EXPECT_FALSE(p().amend());
    EXPECT_EQ(p().summary().read(t.app()).text(), "");

    // Nothing staged: git's refusal is the notice; the inputs keep their text.
    type(p().summary(), "Nothing");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
    settle();
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Commit failed");
    // Git's text is many lines; the log line holds them escaped.
    EXPECT_TRUE(log.has(Level::Error, "git panel: Commit failed: " + common::escaped(p().failure()->message.str())));
    EXPECT_EQ(p().summary().read(t.app()).text(), "Nothing");

    // A commit that lands after the panel moved to another repository runs
    // where it was asked for, and its message leaves that repository's box,
    // never shown in the other's.
    const auto other = base() / "other";
    std::filesystem::create_directories(other);
    sh("git init -q", other);
    sh("echo 3 > a && git add a");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
    show(other);
    settle();
    EXPECT_EQ(sh("git log -1 --format=%s"), "Nothing\n") << "it ran where it was asked for";
    EXPECT_EQ(p().summary().read(t.app()).text(), "");
    show(repo());
    settle();
    EXPECT_EQ(p().summary().read(t.app()).text(), "") << "the message went into the commit";
}

// The commit box is the shown repository's: another repository's message
// and amend stay with it while the panel shows this one, and come back with it.
TEST_F(Panel, TheCommitBoxBelongsToItsRepository) {
    commit_file("a", "1\n");
    const auto other = base() / "other";
    std::filesystem::create_directories(other);
    sh("git init -q && echo o > o && git add o && git commit -q -m o", other);
    show(repo());
    settle();
    type(p().summary(), "For repo");
    type(p().description(), "Why");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.set_amend(true, cx); });

    show(other);
    settle();
    EXPECT_EQ(p().summary().read(t.app()).text(), "");
    EXPECT_EQ(p().description().read(t.app()).text(), "");
    EXPECT_FALSE(p().amend());
    type(p().summary(), "For other");

    show(repo() / ".git" / "..");
    settle();
    EXPECT_EQ(p().summary().read(t.app()).text(), "For repo");
    EXPECT_EQ(p().description().read(t.app()).text(), "Why");
    EXPECT_TRUE(p().amend());
    show(other);
    settle();
    EXPECT_EQ(p().summary().read(t.app()).text(), "For other");
}

// The panel's repository stops being the one the user saw while it is shown:
// a commit asked for then commits nothing, in it or in the repository around
// it, and says so; the panel then shows what is there now.
TEST_F(Panel, ACommitReachesOnlyTheRepositoryShown) {
    commit_file("o", "1\n");
    sh("echo 2 > o && git add o");
    const auto inner = repo() / "inner";
    std::filesystem::create_directories(inner);
    sh("git init -q && echo 1 > i && git add i && git commit -q -m i && echo 2 > i && git add i", inner);
    show(inner);
    settle();
    ASSERT_EQ(loaded().repo.root, inner);

    sh("rm -rf inner/.git");
    type(p().summary(), "Meant for inner");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
    settle();
    EXPECT_EQ(sh("git rev-list --count HEAD"), "1\n") << "the repository around it";
    EXPECT_EQ(sh("git diff --cached --name-only"), "o\n");
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Commit failed");
    EXPECT_EQ(p().failure()->message.str(),
              "git: the repository at " + inner.string() + " is gone or was replaced; nothing was changed");
    EXPECT_EQ(loaded().repo.root, repo()) << "what the folder lies in now";
    EXPECT_EQ(p().summary().read(t.app()).text(), "") << "kept with the repository it was for, not shown here";
}

// A discard waits for its confirmation with the repository it was shown in:
// confirmed after that repository has gone (a nested one's .git removed from
// another terminal), it deletes nothing in the repository around it.
TEST_F(Panel, ADiscardConfirmedAfterItsRepositoryWentDiscardsNothing) {
    commit_file("inner/f", "outer's\n");
    write(repo() / "inner/f", "outer's, changed\n");
    const auto inner = repo() / "inner";
    sh("git init -q && git add f && git commit -q -m f && echo changed > f", inner);
    show(inner);
    settle();
    row("f", ChangeSection::Unstaged, ChangeAction::Discard);
    ASSERT_TRUE(p().discarding());
    sh("rm -rf inner/.git");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) {
        Discarding d = *g.discarding();
        g.close_discard(cx);
        g.discard(d, cx);
    });
    settle();
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Discard failed");
    EXPECT_EQ(read(inner / "f"), "changed\n");
    EXPECT_EQ(sh("git status --porcelain -uno"), " M inner/f\n") << "the repository around it keeps its change";
}

// The panel looks at the shown repository on disk now and then, and reads
// the followed folder again once it is gone or another stands in its place,
// without waiting for the session to report a folder; while it stays, the
// look reads nothing.
TEST_F(Panel, ARepositoryGoneOrReplacedIsSeenWithoutAReport) {
    LogCapture log{"nuvoterminal=info"};
    commit_file("o", "1\n");
    const auto inner = repo() / "inner";
    const auto elsewhere = base() / "elsewhere";
    for (const auto& folder : {inner, elsewhere}) {
        std::filesystem::create_directories(folder);
        sh("git init -q && echo 1 > i && git add i && git commit -q -m i", folder);
    }
    show(inner);
    settle();
    const Repository shown = loaded().repo.repository;
    int redraws = 0;
    auto watch = t.app().observe(panel, [&](ui::Entity<GitPanel>, ui::App&) { ++redraws; });
    for (int i = 0; i < 3; ++i) look();
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(loaded().repo.repository, shown);

    sh("rm -rf inner/.git && echo \"gitdir: " + elsewhere.string() + "/.git\" > inner/.git");
    look();
    EXPECT_EQ(loaded().repo.root, inner);
    EXPECT_EQ(loaded().repo.repository.git_dir, elsewhere / ".git");
    EXPECT_EQ(log.count("git panel: the repository at " + inner.string() + " is gone or was replaced; " +
                        inner.string() + " is read again"),
              1u);

    sh("rm inner/.git");
    look();
    EXPECT_EQ(loaded().repo.root, repo());
}

// Another program commits or stages while the panel shows the repository,
// and no session reports a folder: the panel's look notices the new head or
// index and reads again. An amend asked for before it has replaces nothing:
// the commit it would replace is not the one the panel showed.
TEST_F(Panel, ACommitOrStageByAnotherProgramIsSeenAndNotAmended) {
    commit_file("a", "1\n", "shown");
    show(repo());
    settle();
    ASSERT_EQ(loaded().commits->front().subject, "shown");

    commit_file("a", "2\n", "theirs");
    sh("echo 3 > a && git add a");
    type(p().summary(), "Reworded");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) {
        g.set_amend(true, cx);
        g.commit(cx);
    });
    settle();
    EXPECT_EQ(sh("git log --format=%s"), "theirs\nshown\n");
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Commit failed");
    EXPECT_TRUE(p().failure()->message.str().starts_with("git: the last commit in " + repo().string() + " is "))
        << p().failure()->message.str();
    EXPECT_EQ(loaded().commits->front().subject, "theirs") << "read again after it";
    EXPECT_EQ(p().summary().read(t.app()).text(), "Reworded");

    for (const auto& [what, script, check] : std::vector<std::tuple<const char*, const char*, std::function<bool()>>>{
             {"a commit", "git commit -q -m later", [&] { return loaded().commits->front().subject == "later"; }},
             {"a stage", "echo 4 > a && git add a", [&] { return loaded().repo.staged.size() == 1; }},
             {"a reset", "git reset -q --soft HEAD~", [&] { return loaded().commits->front().subject == "theirs"; }},
         }) {
        SCOPED_TRACE(what);
        sh(script);
        EXPECT_FALSE(check());
        look();
        EXPECT_TRUE(check());
    }
}

// An Amend tick belongs to the commit that was last when it was ticked:
// once the panel shows another last commit (another program's, which leaves
// the index as it was), the tick goes and the panel says so, and the next
// commit goes on top of the other program's rather than replacing it. A
// commit asked for before the panel has seen the other one is refused, and
// the tick goes with the read after it; ticked again, it is for the commit
// last now. A tick kept with the box of a repository the panel left goes the
// same way when the panel comes back to another last commit.
TEST_F(Panel, AnAmendTickBelongsToTheLastCommitItWasTickedFor) {
    commit_file("a", "1\n", "c1");
    commit_file("a", "2\n", "c2");
    sh("echo 3 > a && git add a");
    show(repo());
    settle();
    const auto theirs = [&](const char* subject) {
        sh(fmt::format("git update-ref HEAD \"$(git commit-tree HEAD^{{tree}} -p HEAD -m {})\"", subject));
        return sh("git rev-parse --short=7 HEAD").substr(0, 7);
    };
    const auto tick = [&] { with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.set_amend(true, cx); }); };
    const auto commit = [&](const char* summary) {
        type(p().summary(), summary);
        with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
        settle();
    };

    tick();
    std::string hash = theirs("theirs");
    look();
    ASSERT_EQ(loaded().commits->front().subject, "theirs");
    EXPECT_FALSE(p().amend());
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Amend unticked");
    EXPECT_EQ(p().failure()->message.str(), "The last commit is " + hash +
                                                " “theirs” now, not the one Amend was ticked for; tick Amend again to "
                                                "amend this one.");
    commit("Mine");
    EXPECT_EQ(sh("git log --format=%s"), "Mine\ntheirs\nc2\nc1\n") << "on top of theirs";

    sh("echo 4 > a && git add a");
    tick();
    hash = theirs("later");
    commit("Reworded");
    EXPECT_EQ(sh("git log --format=%s"), "later\nMine\ntheirs\nc2\nc1\n") << "nothing replaced";
    EXPECT_FALSE(p().amend()) << "the read after the refusal showed another last commit";
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Commit failed");
    EXPECT_TRUE(p().failure()->message.str().ends_with(
        "; nothing was committed. Amend is unticked: the last commit is " + hash +
        " “later” now, not the one Amend was ticked for; tick Amend again to amend this one."))
        << p().failure()->message.str();
    tick();
    commit("Reworded");
    EXPECT_EQ(sh("git log --format=%s"), "Reworded\nMine\ntheirs\nc2\nc1\n") << "ticked for the last one";
    EXPECT_FALSE(p().amend());

    const auto other = base() / "other";
    std::filesystem::create_directories(other);
    sh("git init -q", other);
    tick();
    show(other);
    settle();
    EXPECT_FALSE(p().amend());
    hash = theirs("meanwhile");
    show(repo());
    settle();
    EXPECT_FALSE(p().amend()) << "kept for a commit no longer last";
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Amend unticked");
}

// The commit box is the repository's, not its folder's: when another
// repository takes the folder's place (its .git replaced by a `gitdir:`
// file, or the folder removed and another project cloned there) the message
// and amend typed for the first stay with it, and the one there now starts
// empty. Past kMostDrafts repositories, the box kept longest is dropped, and
// the log says so.
TEST_F(Panel, TheCommitBoxIsTheRepositorysNotItsFolders) {
    LogCapture log{"nuvoterminal=warn"};
    const auto elsewhere = base() / "elsewhere";
    const auto project = base() / "project";
    for (const auto& folder : {elsewhere, project}) {
        std::filesystem::create_directories(folder);
        sh("git init -q && echo 1 > e && git add e && git commit -q -m theirs && echo 2 > e && git add e", folder);
    }
    commit_file("a", "1\n");
    sh("echo 2 > a && git add a");
    show(repo());
    settle();
    type(p().summary(), "Meant for repo");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.set_amend(true, cx); });

    struct Step {
        const char* what;
        std::string replaces;
    };
    const Step steps[] = {
        {"a gitdir: file", "rm -rf repo/.git && echo \"gitdir: " + elsewhere.string() + "/.git\" > repo/.git"},
        {"another clone", "rm -rf repo && git clone -q project repo && echo 3 > repo/e && git -C repo add e"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        sh(step.replaces, base());
        with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
        settle();
        ASSERT_EQ(loaded().repo.root, repo());
        EXPECT_EQ(loaded().repo.staged.size(), 1u);
        EXPECT_EQ(p().summary().read(t.app()).text(), "") << "the message stays with its repository";
        EXPECT_FALSE(p().amend());
        with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
        settle();
        EXPECT_EQ(sh("git log --format=%s"), "theirs\n") << "nothing committed with that message";
        // The first refused as meant for another repository, the second by git for want of a message.
        const auto errors = log.messages(Level::Error);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], "git panel: Commit failed: git: the repository at " + repo().string() +
                                 " is gone or was replaced; nothing was changed");
        EXPECT_TRUE(errors[1].starts_with("git panel: Commit failed: git: `git commit -q -F -` failed in " +
                                          repo().string() + ": "))
            << errors[1];
        log.clear();
    }

    // One box more than are kept: the first repository's goes, and is said.
    for (std::size_t i = 0; i <= kMostDrafts; ++i) {
        const auto folder = base() / fmt::format("r{}", i);
        std::filesystem::create_directories(folder);
        sh("git init -q", folder);
        show(folder);
        settle();
        type(p().summary(), fmt::format("For r{}", i));
    }
    EXPECT_TRUE(log.has(Level::Warn, "git panel: the commit box kept for " + repo().string() + " is dropped; only " +
                                         std::to_string(kMostDrafts) + " are kept"));
    EXPECT_EQ(log.messages(Level::Warn).size(), 1u);
}

TEST_F(Panel, DiffsAndConfirmationsAndAMoveToAnotherRepository) {
    LogCapture log{"nuvoterminal=info"};
    commit_file("a", "1\n2\n");
    commit_file("same", "s\n");
    write(repo() / "a", "1\n3\n");
    write(repo() / "folder/inner", "x\n");
    write(repo() / "bin", "\x01\x02\0\x03"s);
    sh("chmod +x same");
    show(repo());
    settle();

    row("folder", ChangeSection::Untracked, ChangeAction::Open);
    ASSERT_TRUE(p().diff()) << "an untracked folder opens at once, without git";
    EXPECT_EQ(std::get<std::string_view>(p().diff()->body), "An untracked folder has no diff.");

    row("bin", ChangeSection::Untracked, ChangeAction::Open);
    row("a", ChangeSection::Unstaged, ChangeAction::Open);
    settle();
    ASSERT_TRUE(p().diff());
    EXPECT_EQ(p().diff()->change.path, "a") << "only the last row opened shows";
    ASSERT_TRUE(std::holds_alternative<Stretches>(p().diff()->body));
    EXPECT_FALSE(std::get<Stretches>(p().diff()->body)->empty());
    EXPECT_EQ(log.count("git panel: shows the diff of a in Unstaged"), 1u);
    EXPECT_EQ(log.count("git panel: shows the diff of bin in Untracked"), 0u);

    row("bin", ChangeSection::Untracked, ChangeAction::Open);
    settle();
    EXPECT_EQ(std::get<std::string_view>(p().diff()->body), "A binary file.");
    row("same", ChangeSection::Unstaged, ChangeAction::Open);
    settle();
    EXPECT_EQ(std::get<std::string_view>(p().diff()->body), "No line changed.") << "a mode change";

    // A discard waits for its confirmation, and a move to another repository drops it.
    row("a", ChangeSection::Unstaged, ChangeAction::Discard);
    ASSERT_TRUE(p().discarding());
    EXPECT_EQ(p().discarding()->change.path, "a");
    const auto other = base() / "other";
    std::filesystem::create_directories(other);
    show(other);
    EXPECT_TRUE(std::holds_alternative<Reading>(p().state()));
    EXPECT_FALSE(p().diff());
    EXPECT_FALSE(p().discarding());
    settle();
    EXPECT_EQ(read(repo() / "a"), "1\n3\n") << "nothing was discarded";
    EXPECT_EQ(acts, 0);

    // Confirmed, it runs.
    show(repo());
    settle();
    row("a", ChangeSection::Unstaged, ChangeAction::Discard);
    with([](GitPanel& g, ui::Context<GitPanel>& cx) {
        Discarding d = *g.discarding();
        g.close_discard(cx);
        g.discard(d, cx);
    });
    EXPECT_TRUE(log.has(Level::Info, "git panel: discarding a confirmed"));
    settle();
    EXPECT_EQ(read(repo() / "a"), "1\n2\n");
    EXPECT_FALSE(p().discarding());
    EXPECT_EQ(acts, 1);
}

TEST_F(Panel, AFailedDiffReadIsANoticeAndNoDialog) {
    LogCapture log{"nuvoterminal=info"};
    commit_file("big", "1\n");
    write(repo() / "big", std::string(9u << 20, 'x'));
    show(repo());
    settle();
    row("big", ChangeSection::Unstaged, ChangeAction::Open);
    settle();
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Diff failed");
    EXPECT_EQ(p().failure()->message.view(), "git: big is over 8 MiB, too large to diff");
    EXPECT_TRUE(log.has(Level::Error, "git panel: Diff failed: git: big is over 8 MiB, too large to diff"));
    EXPECT_FALSE(p().diff());
}

// The panel drawn in a window, where the submit key and the commit button
// come in as the user gives them; typed text comes as the platform's input
// handler gives it.
class PanelWindow : public GitFixture {
protected:
    void SetUp() override {
        GitFixture::SetUp();
        nuvo_component::forms::text::actions::bind_keys(f.app());
        panel = f.app().new_entity<GitPanel>(
            [&](ui::Context<GitPanel>& cx) { return GitPanel::make(repo(), f.window(), cx); });
        f.render([p = panel](ui::Window&, ui::App&) { return ui::AnyElement(ui::view(p)); });
        commit_file("a", "1\n");
        sh("echo 2 > a && git add a");
        panel.update(f.app(), [&](GitPanel& g, ui::Context<GitPanel>& cx) { g.show(repo(), kSession, cx); });
        redraw();
    }

    const GitPanel& p() { return panel.read(f.app()); }
    const std::string& text(const ui::Entity<TextInput>& input) { return input.read(f.app()).text(); }
    void redraw() {
        f.test_app().run_until_idle();
        f.window().refresh();
        f.draw();
    }
    void focus(const ui::Entity<TextInput>& input) {
        input.read(f.app()).focus_handle().focus(f.window());
        redraw();
    }
    void type(const ui::Entity<TextInput>& input, std::string_view typed) {
        input.update(f.app(),
                     [&](TextInput& t, ui::Context<TextInput>& cx) { t.ime_replace_text(std::nullopt, typed, cx); });
    }
    void paste(const ui::Entity<TextInput>& input, nuvo_component::forms::text::Clipboard& from) {
        input.update(f.app(), [&](TextInput& t, ui::Context<TextInput>& cx) {
            EXPECT_TRUE(t.handle(nuvo_component::forms::text::actions::Paste{}, &from, cx));
        });
    }
    // The commit button, by what it says.
    const ui::Accessible* button(std::string_view label) {
        f.window().refresh();
        f.window().draw();
        return nuvo_component::testing::accessible(f.window(), "button", label);
    }
    std::string commits() { return sh("git rev-list --count HEAD"); }
    // A click given to the window without running what it starts.
    void click_without_running(ui::Point at) {
        f.window().dispatch_input(ui::MouseMoveEvent{at, std::nullopt, {}});
        f.window().dispatch_input(ui::MouseDownEvent{ui::MouseButton::Left, at, {}, 1});
        f.window().dispatch_input(ui::MouseUpEvent{ui::MouseButton::Left, at, {}, 1});
    }

    nuvo_component::testing::KitFixture f{{420, 900}};
    ui::Entity<GitPanel> panel;
};

// A commit asked for while a paste into the summary waits commits nothing
// then: the submit key waits behind the paste, after the keys typed before
// it, and the commit takes the summary once they have landed. Keys typed after
// it follow it and stay in the summary. While it waits, and while it runs,
// the button says so, and neither another submit nor a click commits again.
TEST_F(PanelWindow, ACommitWaitsBehindAPasteIntoTheMessageAfterTheKeysTypedBeforeIt) {
    LogCapture log{"nuvoterminal=info"};
    ASSERT_TRUE(button("Commit to main")) << "the box is drawn";
    focus(p().description());
    type(p().description(), "Body");
    focus(p().summary());
    type(p().summary(), "Fix");
    LaterClipboard later;
    paste(p().summary(), later);
    type(p().summary(), " it");
    f.key("secondary-enter");
    const ui::Accessible* waiting = button("Committing…");
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(waiting->description.empty()) << "unavailable";
    f.click(waiting->bounds.center());
    f.key("secondary-enter");
    type(p().summary(), "!");
    // Asked for from a frame drawn before the box knew.
    panel.update(f.app(), [](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
    EXPECT_EQ(log.count("git panel: Commit is asked for while one waits for a paste; nothing more done"), 1u);
    EXPECT_EQ(text(p().summary()), "Fix");
    EXPECT_EQ(commits(), "1\n");

    ASSERT_EQ(later.asked.size(), 1u);
    later.asked[0](ui::ClipboardRead::of_text(": now"));
    redraw();
    ASSERT_FALSE(p().failure()) << p().failure()->message.str();
    EXPECT_EQ(commits(), "2\n");
    EXPECT_EQ(sh("git log -1 --format=%B"), "Fix: now it\n\nBody\n\n");
    EXPECT_EQ(text(p().summary()), "Fix: now it!") << "typed after the submit key, so kept";
    EXPECT_EQ(text(p().description()), "");
    EXPECT_TRUE(button("Commit to main"));
}

// A paste that is given up (Escape in its field) or pastes nothing drops the
// commit that waited for it: what the user typed stays, nothing is committed,
// the panel says so, and a failed paste says why as every paste does.
TEST_F(PanelWindow, ACommitThatWaitedForAPasteThatDidNotLandIsDropped) {
    LogCapture log{"nuvoterminal=info"};
    std::vector<ui::ClipboardRead::Kind> told;
    f.app().set_global(nuvo_component::forms::text::PasteFailures{
        .tell = [&](const ui::ClipboardRead& read, ui::WindowId, ui::App&) { told.push_back(read.kind); }});
    struct Case {
        const char* what;
        std::optional<ui::ClipboardRead> answer;  // none: Escape gives the paste up
        const char* logged;
        const char* said;
    };
    const Case cases[] = {
        {"given up", std::nullopt,
         "git panel: the paste into the description was given up; the commit that waited for it is dropped",
         "The paste into the description was given up."},
        {"failed", ui::ClipboardRead::failed(ui::ClipboardRead::Failure::Stalled, "no piece for 3000 ms"),
         "git panel: the paste into the description pasted nothing; the commit that waited for it is dropped",
         "The paste into the description pasted nothing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        log.clear();
        focus(p().summary());
        type(p().summary(), "Keep");
        focus(p().description());
        LaterClipboard later;
        paste(p().description(), later);
        type(p().description(), "typed");
        f.key("secondary-enter");
        ASSERT_TRUE(button("Committing…"));
        if (c.answer) {
            later.asked.at(0)(*c.answer);
        } else {
            f.key("escape");
        }
        redraw();
        EXPECT_EQ(log.count(c.logged), 1u);
        ASSERT_TRUE(p().failure());
        EXPECT_EQ(p().failure()->label, "Not committed");
        EXPECT_EQ(p().failure()->message.str(), c.said);
        EXPECT_EQ(told.size(), c.answer ? 1u : 0u);
        EXPECT_TRUE(c.answer ? log.one_warning("text input: nothing pasted: " + c.answer->why) : log.no_warning());
        EXPECT_EQ(commits(), "1\n");
        EXPECT_EQ(text(p().summary()), "Keep");
        EXPECT_EQ(text(p().description()), "typed");
        EXPECT_TRUE(button("Commit to main"));
        for (const auto& input : {p().summary(), p().description()})
            input.update(f.app(), [](TextInput& t, ui::Context<TextInput>& cx) { t.set_text("", cx); });
    }
}

// The submit key in an empty summary whose paste waits asks for the commit,
// as the paste may fill the summary; once it has landed the commit is made
// only when it did, never with the description standing in for the summary.
TEST_F(PanelWindow, ACommitAskedForWithAnEmptySummaryWaitsToSeeWhatThePasteBrings) {
    LogCapture log{"nuvoterminal=info"};
    struct Case {
        const char* what;
        ui::ClipboardRead answer;
        const char* commits;
        const char* message;  // none: nothing committed
    };
    const Case cases[] = {
        {"an empty clipboard", ui::ClipboardRead::empty(), "1\n", nullptr},
        {"a summary", ui::ClipboardRead::of_text("Pasted"), "2\n", "Pasted\n\nBody\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        focus(p().description());
        type(p().description(), "Body");
        focus(p().summary());
        LaterClipboard later;
        paste(p().summary(), later);
        f.key("secondary-enter");
        ASSERT_TRUE(button("Committing…"));
        later.asked.at(0)(c.answer);
        redraw();
        EXPECT_EQ(commits(), c.commits);
        if (c.message) {
            EXPECT_EQ(sh("git log -1 --format=%B"), c.message);
        } else {
            EXPECT_EQ(log.count("git panel: Commit has no summary or nothing to commit once the paste landed; "
                                "nothing committed"),
                      1u);
            ASSERT_TRUE(p().failure());
            EXPECT_EQ(p().failure()->label, "Not committed");
            EXPECT_EQ(p().failure()->message.str(), "The summary is empty.");
            EXPECT_EQ(text(p().description()), "Body");
            p().description().update(f.app(), [](TextInput& t, ui::Context<TextInput>& cx) { t.set_text("", cx); });
        }
    }
}

// A paste long enough to be made ready off the UI thread answers at once but
// lands later; the submit key given right after it waits for it, and the
// commit holds the whole description.
TEST_F(PanelWindow, ASubmitRightAfterALongPasteCommitsItWhole) {
    focus(p().summary());
    type(p().summary(), "Long");
    focus(p().description());
    nuvo_component::forms::text::MemoryClipboard clipboard;
    clipboard.item = std::string(1 << 20, 'x');
    paste(p().description(), clipboard);
    ASSERT_TRUE(p().description().read(f.app()).paste_waits());
    f.window().dispatch_input(ui::KeyDownEvent{ui::Keystroke::parse_builtin("secondary-enter")});
    EXPECT_EQ(commits(), "1\n");
    redraw();
    ASSERT_FALSE(p().failure()) << p().failure()->message.str();
    EXPECT_EQ(commits(), "2\n");
    const std::string message = sh("git log -1 --format=%B");
    EXPECT_EQ(message.size(), 6 + (1u << 20) + 2);
    EXPECT_TRUE(message == "Long\n\n" + std::string(1 << 20, 'x') + "\n\n");
}

// The button says the commit runs from the click until the commit has ended,
// and the commit button of a box with nothing left staged comes back after.
TEST_F(PanelWindow, TheBoxShowsACommitRunningUntilItEnds) {
    focus(p().summary());
    type(p().summary(), "Change a");
    const ui::Accessible* commit = button("Commit to main");
    ASSERT_TRUE(commit);
    EXPECT_TRUE(commit->description.empty());
    click_without_running(commit->bounds.center());
    EXPECT_TRUE(button("Committing…"));
    EXPECT_FALSE(button("Commit to main"));
    redraw();
    EXPECT_EQ(commits(), "2\n");
    EXPECT_FALSE(button("Committing…"));
    EXPECT_TRUE(button("Commit to main"));
}

// The button asks for a commit when the submit key does: with the summary
// still empty while a paste into it comes in, both ask, and the commit waits
// to see what the paste brings.
TEST_F(PanelWindow, TheButtonAsksForACommitWhereTheSubmitKeyDoes) {
    focus(p().summary());
    EXPECT_TRUE(button("Commit to main")->description.size()) << "an empty summary: unavailable";
    LaterClipboard later;
    paste(p().summary(), later);
    const ui::Accessible* commit = button("Commit to main");
    ASSERT_TRUE(commit);
    EXPECT_TRUE(commit->description.empty()) << "the paste may fill it";
    f.click(commit->bounds.center());
    ASSERT_TRUE(button("Committing…"));
    later.asked.at(0)(ui::ClipboardRead::of_text("Pasted"));
    redraw();
    EXPECT_EQ(commits(), "2\n");
    EXPECT_EQ(sh("git log -1 --format=%s"), "Pasted\n");
}

// A commit slowed in one repository shows there only: the box of the
// repository the panel moved to neither says it runs nor holds its message,
// and once made its message is gone from its own box too.
TEST_F(PanelWindow, ACommitShowsOnlyInItsOwnRepository) {
    const auto other = base() / "other";
    std::filesystem::create_directories(other);
    sh("git init -q -b trunk && echo o > o && git add o && git commit -q -m o", other);
    focus(p().summary());
    type(p().summary(), "Change a");
    const ui::Accessible* commit = button("Commit to main");
    ASSERT_TRUE(commit);
    click_without_running(commit->bounds.center());
    ASSERT_TRUE(button("Committing…"));

    // The other repository's read lands before the commit has run.
    auto found = git::repo(other);
    ASSERT_TRUE(found && *found);
    panel.update(f.app(), [&](GitPanel& g, ui::Context<GitPanel>& cx) {
        g.show(other, kSession, cx);
        (void)g.apply(std::optional<Loaded>(Loaded{std::move(**found), std::make_shared<const std::vector<Commit>>()}),
                      cx);
    });
    EXPECT_FALSE(button("Committing…"));
    ASSERT_TRUE(button("Commit to trunk"));
    EXPECT_EQ(text(p().summary()), "");

    redraw();
    EXPECT_EQ(commits(), "2\n") << "made where it was asked for";
    EXPECT_EQ(text(p().summary()), "");
    panel.update(f.app(), [&](GitPanel& g, ui::Context<GitPanel>& cx) { g.show(repo(), kSession, cx); });
    redraw();
    EXPECT_TRUE(button("Commit to main"));
    EXPECT_EQ(text(p().summary()), "") << "its message went into the commit";
}

// A commit that waits for a paste into its message does not follow the panel
// to another repository: it is dropped, the panel says so, and the paste that
// still came in lands in neither box.
TEST_F(PanelWindow, ACommitWaitingForAPasteIsDroppedWhenThePanelMovesToAnotherRepository) {
    const auto other = base() / "other";
    std::filesystem::create_directories(other);
    sh("git init -q -b trunk && echo o > o && git add o", other);
    focus(p().summary());
    type(p().summary(), "Fix");
    LaterClipboard later;
    paste(p().summary(), later);
    f.key("secondary-enter");
    ASSERT_TRUE(button("Committing…"));
    panel.update(f.app(), [&](GitPanel& g, ui::Context<GitPanel>& cx) { g.show(other, kSession, cx); });
    redraw();
    ASSERT_TRUE(button("Commit to trunk"));
    ASSERT_TRUE(p().failure());
    EXPECT_EQ(p().failure()->label, "Not committed");
    EXPECT_EQ(p().failure()->message.str(), "The panel moved from " + repo().string() +
                                                " to another folder before the paste into the message landed.");
    later.asked.at(0)(ui::ClipboardRead::of_text(" it"));
    redraw();
    EXPECT_EQ(text(p().summary()), "");
    EXPECT_EQ(commits(), "1\n");
    EXPECT_EQ(sh("git rev-list --all --count", other), "0\n");
    panel.update(f.app(), [&](GitPanel& g, ui::Context<GitPanel>& cx) { g.show(repo(), kSession, cx); });
    redraw();
    EXPECT_EQ(text(p().summary()), "Fix") << "what the user typed stays with its repository";
}

TEST(GitPanelView, ShownPathsAndTheirRowsFindTheirChangeAgain) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"plain/name.txt", "plain/name.txt"},
        {"untracked/", "untracked"},
        {"two//", "two/"},
        {"tab\there", "\"tab\\there\""},
        {"line\nbreak", "\"line\\nbreak\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"esc\x1b", "\"esc\\033\""},
        {"bad\xff\xfe", "\"bad\\377\\376\""},
        {"c1\xc2\x85", "\"c1\\302\\205\""},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"caf\xc3\xa9\t", "\"caf\xc3\xa9\\t\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(view::shown(c.bytes).str(), c.shown);
    }
}

TEST(GitPanelView, TheHeadNamesABranchACommitOrHead) {
    Repo repo;
    repo.head = {"0123456789abcdef", "main"};
    EXPECT_EQ(view::head(repo).text.str(), "main");
    EXPECT_EQ(view::head(repo).icon, nuvo_component::primitives::icon::IconName::GitBranch);
    repo.head = {"0123456789abcdef", std::nullopt};
    EXPECT_EQ(view::head(repo).text.str(), "0123456");
    EXPECT_EQ(view::head(repo).icon, nuvo_component::primitives::icon::IconName::GitCommitHorizontal);
    repo.head = {std::nullopt, "unborn"};
    EXPECT_EQ(view::head(repo).text.str(), "unborn");
    repo.head = {};
    EXPECT_EQ(view::head(repo).text.str(), "HEAD");
    EXPECT_EQ(view::head(repo).icon, nuvo_component::primitives::icon::IconName::GitCommitHorizontal);
}

// A program that moves its shell between a folder whose read fails and one
// that reads well: the failure is logged once, escaped (the folder's name and
// git's text hold a line feed and a direction override), until it changes.
// A repository whose every status read warns uses up that kind of line in
// the reads its session's reports cause; the user's own commit still has its
// warning written.
TEST_F(Panel, TheUsersCommitIsToldInFullAfterTheReadsWarningsUsedUpTheirKind) {
    LogCapture log{"nuvoterminal=info", {.lines = 3, .window = std::chrono::hours(1)}};
    commit_file("a", "1\n");
    // A .gitignore that leads to itself: git warns that it cannot read it.
    std::filesystem::create_symlink(".gitignore", repo() / ".gitignore");
    sh("printf '#!/bin/sh\\necho the hook speaks >&2\\n' > .git/hooks/pre-commit && chmod +x .git/hooks/pre-commit");
    auto warned = [&](std::string_view said) {
        const auto warnings = log.messages(Level::Warn);
        return std::count_if(warnings.begin(), warnings.end(),
                             [&](const std::string& w) { return w.find(said) != std::string::npos; });
    };
    for (int i = 0; i < 5; ++i) {
        show(repo());
        settle();
    }
    EXPECT_EQ(warned("Too many levels of symbolic links"), 3);

    sh("echo 2 > a && git add a");
    show(repo());
    settle();
    type(p().summary(), "Change a");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
    settle();
    EXPECT_EQ(sh("git log -1 --format=%s"), "Change a\n");
    EXPECT_EQ(warned("` in " + repo().string() + " warned: the hook speaks"), 1);
}

TEST_F(Panel, AFailingFolderIsLoggedOnceAndEscapedWhileAProgramAlternatesFolders) {
    LogCapture log{"nuvoterminal=debug"};
    commit_file("a", "1\n");
    const auto bad = base() / "evil\u202e\nfdp";
    std::filesystem::create_directories(bad);
    sh("git init -q && printf '[core\\n\\tbroken' > .git/config", bad);
    auto errors = [&] {
        std::vector<std::string> out;
        for (auto& m : log.messages(Level::Error)) {
            if (m.starts_with("git panel: ")) out.push_back(std::move(m));
        }
        return out;
    };
    for (int i = 0; i < 5; ++i) {
        show(bad);
        settle();
        ASSERT_TRUE(std::holds_alternative<Failed>(p().state()));
        show(repo());
        settle();
        ASSERT_NE(p().current(), nullptr);
    }
    const auto told = errors();
    ASSERT_EQ(told.size(), 1u) << told.back();
    const std::string& line = told.front();
    EXPECT_TRUE(line.starts_with("git panel: " + base().string() + "/evil\\u{202e}\\nfdp did not read: git: ")) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find("\u202e"), std::string::npos) << line;
    EXPECT_NE(line.find("\\u{202e}"), std::string::npos) << "git's text names the folder too: " << line;

    // Mended, then broken another way: each outcome is news once.
    write(bad / ".git" / "config", "[core]\n\trepositoryformatversion = 0\n");
    show(bad);
    settle();
    EXPECT_TRUE(std::holds_alternative<Loaded>(p().state()));
    write(bad / ".git" / "config", "[core\n\tbroken");
    show(repo());
    settle();
    show(bad);
    settle();
    EXPECT_EQ(errors().size(), 2u);
}

// Text pasted into the message fields reaches the commit without the controls
// a later `git log` would replay in whatever terminal reads it: ESC, BEL, C1
// and the bidirectional controls go; a tab in the summary becomes a space;
// the description keeps its line breaks.
TEST_F(Panel, PastedControlsNeverReachTheCommitMessage) {
    commit_file("a", "1\n");
    sh("echo 2 > a && git add a");
    show(repo());
    settle();
    nuvo_component::forms::text::MemoryClipboard clipboard;
    auto paste = [&](const ui::Entity<TextInput>& field, std::string text) {
        clipboard.item = std::move(text);
        field.update(t.app(), [&](TextInput& f, ui::Context<TextInput>& cx) {
            EXPECT_TRUE(f.handle(nuvo_component::forms::text::actions::Paste{}, &clipboard, cx));
        });
    };
    paste(p().summary(),
          "evil \x1b]2;pwned\x07 \u202e"
          "fdp.exe \xc2\x9b"
          "31m\tend\u2069");
    paste(p().description(),
          "one\x1b[2J\r\ntwo \u2066iso\u2069\x08\x7f\n\xc2\x9d"
          "8;;x\x1b\\ three\u200f");
    EXPECT_EQ(p().summary().read(t.app()).text(), "evil ]2;pwned fdp.exe 31m end");
    EXPECT_EQ(p().description().read(t.app()).text(), "one[2J\ntwo iso\n8;;x\\ three");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
    settle();
    ASSERT_FALSE(p().failure()) << p().failure()->message.str();
    EXPECT_EQ(sh("git log -1 --format=%B"), "evil ]2;pwned fdp.exe 31m end\n\none[2J\ntwo iso\n8;;x\\ three\n\n");
}

// A table or code pasted into the description keeps its tabs in the commit,
// and bytes that are not UTF-8 arrive as U+FFFD: git, which repairs such a
// message by reading it as Latin-1, would otherwise store 0x9B as the C1
// control CSI and 0xC3 0x28 as "Ã(".
TEST_F(Panel, PastedTabsAndBytesThatAreNotUtf8ReachTheCommitAsText) {
    commit_file("a", "1\n");
    sh("echo 2 > a && git add a");
    show(repo());
    settle();
    nuvo_component::forms::text::MemoryClipboard clipboard;
    auto paste = [&](const ui::Entity<TextInput>& field, std::string text) {
        clipboard.item = std::move(text);
        field.update(t.app(), [&](TextInput& f, ui::Context<TextInput>& cx) {
            EXPECT_TRUE(f.handle(nuvo_component::forms::text::actions::Paste{}, &clipboard, cx));
        });
    };
    paste(p().summary(), "Parse\tthe \xC3\x28 case \x9B");
    paste(p().description(),
          "name\tsize\r\n"
          "foo\t12\xFF\n"
          "\tindented \xE0\x80\xAF \xED\xA0\x80 \xE2\x82\x1b[0m\n");
    with([](GitPanel& g, ui::Context<GitPanel>& cx) { g.commit(cx); });
    settle();
    ASSERT_FALSE(p().failure()) << p().failure()->message.str();
    const std::string r = "\uFFFD";
    EXPECT_EQ(sh("git log -1 --format=%B"), "Parse the " + r + "( case " + r + "\n\nname\tsize\nfoo\t12" + r +
                                                "\n\tindented " + r + r + r + " " + r + r + r + " " + r + "[0m\n\n");
}

}  // namespace
}  // namespace nuvoterminal::git::panel
