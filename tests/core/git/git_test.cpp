#include "src/git/git.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/git/git_fixture.h"
#include "src/git/actions.h"
#include "src/git/diff.h"
#include "src/git/job.h"
#include "src/git/status.h"
#include "support/fifo_release.h"
#include "support/log_capture.h"
#include "support/pidfd_wait.h"
#include "support/proc.h"
#include "support/scoped_env.h"
#include "ui/base/loop_dispatcher.h"

namespace nuvoterminal::git {
namespace {

using test_support::LogCapture;
using testing::GitFixture;

class GitRunner : public GitFixture {};

TEST_F(GitRunner, AnyExitIsAnOutputAndRunFailsWithGitsLastWords) {
    auto out = git(repo(), {"rev-parse", "--verify", "-q", "no-such-ref"}, "");
    ASSERT_TRUE(out) << out.error().alternate();
    EXPECT_EQ(out->status.code(), 1);

    auto failed = run(repo(), {"cat-file", "-t", "no-such-ref"}, "");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "git: `git cat-file -t no-such-ref` failed in " + repo().string() +
                                            ": fatal: Not a valid object name no-such-ref");
}

TEST_F(GitRunner, SaidFallsBackToOutputThenToTheExitStatus) {
    commit_file("a", "one\n");
    write(repo() / "a", "two\n");
    // --quiet: exit 1, nothing printed.
    auto failed = run(repo(), {"diff", "--quiet"}, "");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "git: `git diff --quiet` failed in " + repo().string() + ": exit status: 1");

    const Output printed{ui::desktop::ExitStatus(1 << 8), "  out\n", " \n"};
    EXPECT_EQ(said(printed), "out");
    const Output both{ui::desktop::ExitStatus(1 << 8), "out", "err\n"};
    EXPECT_EQ(said(both), "err");
}

TEST_F(GitRunner, LargeInputAndOutputComeThroughWhole) {
    std::string big(16 << 20, 'x');
    for (std::size_t i = 0; i < big.size(); i += 81) big[i] = '\n';
    write(base() / "big", big);
    const std::string expected = sh("git hash-object '" + (base() / "big").string() + "'");
    auto hashed = run(repo(), {"hash-object", "-w", "--stdin"}, big);
    ASSERT_TRUE(hashed) << hashed.error().alternate();
    EXPECT_EQ(*hashed, expected);

    auto blob = run(repo(), {"cat-file", "blob", hashed->substr(0, 40)}, "");
    ASSERT_TRUE(blob) << blob.error().alternate();
    EXPECT_TRUE(*blob == big);

    // Nothing to feed: standard input is the null device, and git reads an empty blob.
    auto empty = run(repo(), {"hash-object", "--stdin"}, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391\n");
}

TEST_F(GitRunner, PathArgumentsAreLiteralAndShownWithReplacementCharacters) {
    write(repo() / "*", "star\n");
    write(repo() / ":x", "colon\n");
    write(repo() / "plain", "plain\n");
    ASSERT_TRUE(run(repo(), {"add", "--", "*", ":x"}, ""));
    EXPECT_EQ(sh("git diff --cached --name-only"), "*\n:x\n");

    const std::string bad = "missing-\xff";
    auto failed = run(repo(), {"add", "--", bad}, "");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message().find("`git add -- missing-\xEF\xBF\xBD`"), std::string::npos)
        << failed.error().message();
}

TEST_F(GitRunner, AGitThatCannotStartSaysSo) {
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (base() / "empty").c_str(), 1);
    auto out = git(repo(), {"status"}, "");
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().alternate(),
              "git: `git status` in " + repo().string() + " did not start: No such file or directory (os error 2)");
}

TEST_F(GitRunner, WarningsOfASuccessAreLoggedEscaped) {
    LogCapture log{"nuvoterminal=trace"};
    // A checkout of a commit prints its note about the detached head on standard error.
    commit_file("a", "one\n");
    const std::string head = sh("git rev-parse HEAD");
    ASSERT_TRUE(run(repo(), {"checkout", head.substr(0, head.size() - 1)}, ""));
    EXPECT_TRUE(log.one_warning(
        "git: `git checkout " + head.substr(0, 40) + "` in " + repo().string() + " warned: HEAD is now at",
        LogCapture::Match::Prefix));
    for (const auto& warned : log.messages(ui::log::Level::Warn)) EXPECT_EQ(warned.find('\n'), std::string::npos);
}

TEST(GitText, Line) {
    EXPECT_EQ(line({"status", "--porcelain=v2", "--branch", "-z"}), "status --porcelain=v2 --branch -z");
    EXPECT_EQ(line({"add", "a\xff"}), "add a\xEF\xBF\xBD");
    EXPECT_EQ(line({}), "");
}

std::vector<Change> changes_named(int count) {
    std::vector<Change> out;
    for (int i = 1; i <= count; ++i) out.push_back({"f" + std::to_string(i), std::nullopt, GitStatus::Modified});
    return out;
}

TEST(GitText, Names) {
    EXPECT_EQ(names(changes_named(1)), "f1");
    EXPECT_EQ(names(changes_named(5)), "f1, f2, f3, f4, f5");
    EXPECT_EQ(names(changes_named(7)), "f1, f2, f3, f4, f5, 2 more");
}

TEST(GitText, Pathspecs) {
    const std::vector<Change> renamed = {{"new name", std::filesystem::path("old name"), GitStatus::Renamed},
                                         {"-dash\nline", std::nullopt, GitStatus::Added}};
    auto bytes = pathspecs(renamed);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, std::string(":(literal)new name\0:(literal)old name\0:(literal)-dash\nline\0", 59));
    auto none = pathspecs({});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "git: no file named");
    EXPECT_EQ(path_of("a\xff/b").native(), "a\xff/b");
}

class GitUnsafe : public GitFixture {};

TEST_F(GitUnsafe, ARepositorysFsmonitorProgramNeverRuns) {
    const auto witness = base() / "fsmonitor-ran";
    write(base() / "fsmonitor.sh", "#!/bin/sh\ntouch '" + witness.string() + "'\nexit 1\n");
    ::chmod((base() / "fsmonitor.sh").c_str(), 0755);
    commit_file("a", "one\n");
    sh("git config core.fsmonitor '" + (base() / "fsmonitor.sh").string() + "'");
    write(repo() / "a", "two\n");

    ASSERT_TRUE(git::repo(repo()));
    ASSERT_TRUE(changes(repo()));
    ASSERT_TRUE(run(repo(), {"diff"}, ""));
    EXPECT_FALSE(std::filesystem::exists(witness));

    // The same status read without the runner does run it: the setup is live.
    sh("git status --porcelain >/dev/null");
    EXPECT_TRUE(std::filesystem::exists(witness));
}

TEST_F(GitUnsafe, AnInheritedGitDirDoesNotRedirectACommit) {
    const auto other = base() / "other";
    std::filesystem::create_directories(other);
    sh("git init -q && echo other > o && git add o && git commit -q -m other", other);
    commit_file("a", "one\n");
    write(repo() / "a", "two\n");
    sh("git add a");

    const Repository mine = repository();
    const std::vector<std::string> names = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"};
    ::setenv("GIT_DIR", (other / ".git").c_str(), 1);
    ::setenv("GIT_WORK_TREE", other.c_str(), 1);
    ::setenv("GIT_INDEX_FILE", (other / ".git" / "index").c_str(), 1);
    auto done = commit(mine, "mine\n");
    for (const auto& n : names) ::unsetenv(n.c_str());
    ASSERT_TRUE(done) << done.error().alternate();

    EXPECT_EQ(sh("git log --format=%s"), "mine\nadd\n");
    EXPECT_EQ(sh("git log --format=%s", other), "other\n");
}

// What a repository unpacked from an archive brings: filter drivers in its
// config (one of them in a file the config includes, one a long-running
// process, one whose name holds "="), selected by its .gitattributes, and stat
// data in its index that no longer matches the files, so that git hashes them
// through those drivers again.
class GitHostile : public GitFixture {
protected:
    // A program that leaves `name` in the base folder when it runs and passes its input through.
    std::string witness(const std::string& name) {
        const auto script = base() / (name + ".sh");
        write(script, "#!/bin/sh\ntouch '" + (base() / name).string() + "'\ncat\n");
        ::chmod(script.c_str(), 0755);
        return script.string();
    }
    bool ran(const std::string& name) const { return std::filesystem::exists(base() / name); }

    // The repository as an archive unpacked at `to`: the same files and index, new inodes and change times.
    std::filesystem::path unpacked(const std::string& to) {
        std::filesystem::create_directories(base() / to);
        sh("tar -cf - repo | tar -C '" + (base() / to).string() + "' -xf -", base());
        return base() / to / "repo";
    }

    // Committed before the drivers exist, so committing runs none of them.
    void filtered_repository() {
        commit_file(".gitattributes", "a filter=plain\nb filter=odd=name\nc filter=long\nu filter=plain\n");
        commit_file("a", "one\n");
        commit_file("b", "two\n");
        commit_file("c", "three\n");
        sh("git config filter.plain.clean '" + witness("plain") + "' && git config filter.plain.required true");
        write(repo() / ".git" / "more.config", "[filter \"odd=name\"]\n\tclean = " + witness("odd") +
                                                   "\n[filter \"long\"]\n\tprocess = " + witness("long") + "\n");
        sh("git config include.path more.config");
        write(repo() / "a", "one changed\n");
        write(repo() / "u", "untracked\n");
    }
};

TEST_F(GitHostile, ReadsRunNoFilterDriverOfTheRepository) {
    filtered_repository();
    const auto copy = unpacked("copy");
    const auto live = unpacked("live");

    auto read = git::repo(copy);
    ASSERT_TRUE(read && *read) << (read ? "no repository" : read.error().alternate());
    ASSERT_EQ((*read)->unstaged.size(), 1u);
    EXPECT_EQ((*read)->unstaged[0].path, "a");
    ASSERT_EQ((*read)->untracked.size(), 1u);
    EXPECT_EQ((*read)->untracked[0].path, "u");
    auto marks = changes(copy);
    ASSERT_TRUE(marks && *marks) << (marks ? "no repository" : marks.error().alternate());
    EXPECT_EQ((*marks)->size(), 2u);
    auto unstaged = diff::diff(copy, {"a", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged);
    ASSERT_TRUE(unstaged && *unstaged) << (unstaged ? "binary" : unstaged.error().alternate());
    EXPECT_EQ((*unstaged)->size(), 1u);
    auto untracked = diff::diff(copy, {"u", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked);
    ASSERT_TRUE(untracked && *untracked) << (untracked ? "binary" : untracked.error().alternate());
    auto history = log(copy, 10);
    ASSERT_TRUE(history) << history.error().alternate();
    EXPECT_EQ(history->size(), 4u);
    for (const char* driver : {"plain", "odd", "long"}) EXPECT_FALSE(ran(driver)) << driver;

    // git on its own runs each of them in the same place: the setup is live.
    // Its status hashes b and c again; a changed size, so only its diff reads it.
    sh("git status --porcelain >/dev/null 2>&1", live);
    for (const char* driver : {"odd", "long"}) EXPECT_TRUE(ran(driver)) << driver;
    sh("git diff >/dev/null 2>&1", live);
    for (const char* driver : {"plain", "odd", "long"}) EXPECT_TRUE(ran(driver)) << driver;
}

TEST_F(GitHostile, ASubmodulesOwnFiltersDoNotRunOnAStatusRead) {
    const auto source = base() / "source";
    std::filesystem::create_directories(source);
    sh("git init -q && echo '* filter=sub' > .gitattributes && echo s > s && git add -A && git commit -q -m s", source);
    sh("git -c protocol.file.allow=always submodule add -q '" + source.string() + "' sm && git commit -q -m sm");
    sh("git -C sm config filter.sub.clean '" + witness("sub") + "'");
    const auto copy = unpacked("copy");
    const auto live = unpacked("live");

    auto read = git::repo(copy);
    ASSERT_TRUE(read && *read) << (read ? "no repository" : read.error().alternate());
    EXPECT_TRUE((*read)->unstaged.empty());
    ASSERT_TRUE(changes(copy));
    auto unstaged = diff::diff(copy, {"sm", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged);
    ASSERT_TRUE(unstaged) << unstaged.error().alternate();
    EXPECT_FALSE(ran("sub"));

    sh("git status --porcelain >/dev/null", live);
    EXPECT_TRUE(ran("sub"));
}

// A folder committed into a work tree that is itself a git folder (bare by
// its layout, with the work tree around it and a driver in its own config),
// as a clone checks it out: git honours it when a command runs inside it, and
// hashes the files it tracks there through the driver.
TEST_F(GitHostile, ABareRepositoryInsideAWorkTreeIsNoRepository) {
    sh("git init -q --bare inner.git && git --git-dir=inner.git config core.bare false && "
       "git --git-dir=inner.git config core.worktree .. && echo x > x && "
       "git --git-dir=inner.git --work-tree=. add x inner.git/description && "
       "git --git-dir=inner.git commit -q -m x && "
       "git --git-dir=inner.git config filter.inner.clean '" +
       witness("inner") +
       "' && "
       "echo '* filter=inner' > inner.git/info/attributes && git add -A && git commit -q -m inner");
    const auto clone = base() / "clone";
    sh("git clone -q '" + repo().string() + "' '" + clone.string() + "'", base());
    const auto inner = clone / "inner.git";

    for (const auto& folder : {inner, inner / "refs"}) {
        SCOPED_TRACE(folder.string());
        auto read = git::repo(folder);
        ASSERT_TRUE(read) << read.error().alternate();
        EXPECT_FALSE(*read);
        auto marks = changes(folder);
        ASSERT_TRUE(marks) << marks.error().alternate();
        EXPECT_FALSE(*marks);
        auto history = log(folder, 10);
        EXPECT_FALSE(history);
        if (!history) {
            EXPECT_NE(history.error().message().find("cannot use bare repository"), std::string::npos)
                << history.error().message();
        }
    }
    EXPECT_FALSE(ran("inner"));

    sh("git status --porcelain >/dev/null", inner);
    EXPECT_TRUE(ran("inner"));
}

TEST_F(GitHostile, AConfigurationNamingTooManyDriversIsNotRead) {
    commit_file("a", "one\n");
    sh("git config include.path many.config");
    auto drivers = [&](std::size_t count) {
        std::string config;
        for (std::size_t i = 0; i < count; ++i) config += fmt::format("[filter \"f{}\"]\n\tclean = cat\n", i);
        write(repo() / ".git" / "many.config", config);
    };
    drivers(kMaxFilterDrivers + 1);
    auto read = git::repo(repo());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(),
              "git: the configuration in " + repo().string() + " names more than 256 filter drivers; it is not read");

    // As many as may be turned off are.
    drivers(kMaxFilterDrivers);
    EXPECT_TRUE(git::repo(repo()));
}

// Hooks and filters stay for what the user asks of git; a read runs neither.
TEST_F(GitHostile, ChangesRunTheRepositorysHooksAndFiltersAndReadsDoNot) {
    commit_file("a", "one\n");
    const auto hooks = repo() / ".git" / "hooks";
    std::filesystem::create_directories(hooks);
    for (const char* hook : {"post-index-change", "pre-commit"}) {
        std::filesystem::copy_file(witness(hook), hooks / hook);
        ::chmod((hooks / hook).c_str(), 0755);
    }
    // Stat data that no longer matches: a diff refreshes it and so rewrites the index.
    sh("touch -d @1000000000 a");
    auto same = diff::diff(repo(), {"a", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged);
    ASSERT_TRUE(same && *same) << (same ? "binary" : same.error().alternate());
    EXPECT_TRUE((*same)->empty());
    EXPECT_FALSE(ran("post-index-change"));
    sh("touch -d @1100000000 a && git diff");
    EXPECT_TRUE(ran("post-index-change")) << "git on its own runs the hook";

    sh("echo 'b filter=upper' > .gitattributes && git config filter.upper.clean 'tr a-z A-Z'");
    write(repo() / "b", "two\n");
    ASSERT_TRUE(stage(repository(), {{"b", std::nullopt, GitStatus::Untracked}}));
    EXPECT_EQ(sh("git show :b"), "TWO\n");
    ASSERT_TRUE(commit(repository(), "b\n"));
    EXPECT_TRUE(ran("pre-commit"));
}

TEST_F(GitRunner, ACancelledJobLeavesNoProcessBehind) {
    // A hook that reports its own and git's process ids, then waits forever.
    const auto fifo = base() / "hook-ready";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write(repo() / ".git" / "hooks" / "pre-commit",
          "#!/bin/sh\necho $$ $PPID > '" + fifo.string() + "'\nexec sleep 1000\n");
    ::chmod((repo() / ".git" / "hooks" / "pre-commit").c_str(), 0755);
    write(repo() / "a", "one\n");
    sh("git add a");

    auto dispatcher = std::make_shared<ui::LoopDispatcher>(std::make_shared<ui::SystemClock>(), 1);
    ui::BackgroundExecutor background(dispatcher);
    std::promise<std::string> outcome;
    auto told = outcome.get_future();
    auto job = std::make_unique<Job<ui::Result<Output>>>(
        git::job(background, repo(), "git test", [&, folder = repo()](const ui::desktop::StopFlag& stop) {
            auto r = git(folder, {"commit", "-q", "-m", "never"}, "", &stop, Access::Change);
            outcome.set_value(r ? "ran" : r.error().alternate());
            return r;
        }));

    pid_t hook = 0, parent = 0;
    {
        std::ifstream ready(fifo);
        ready >> hook >> parent;
    }
    ASSERT_GT(hook, 0);
    job.reset();
    EXPECT_TRUE(test_support::process_ends(hook)) << "the hook is killed with git";
    EXPECT_TRUE(test_support::process_ends(parent)) << "git is killed";
    // The background thread ends its run once git is reaped.
    ASSERT_EQ(told.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(told.get(), "git: `git commit -q -m never` in " + repo().string() + " did not end: stopped");
    int status = 0;
    EXPECT_EQ(::waitpid(parent, &status, WNOHANG), -1) << "git is reaped";
    EXPECT_EQ(sh("git log --oneline 2>/dev/null | wc -l"), "0\n");
}

// A FIFO where git reads one of its files blocks every read of the folder for
// good. Each read ends at the deadline with git ended, and says so; the
// three places are read at once, so the test waits out one deadline.
TEST_F(GitRunner, AFifoThatHangsGitEndsTheReadAtTheDeadline) {
    commit_file("a", "one\n");
    struct Case {
        const char* name;
        std::filesystem::path fifo;  // relative to the repository
        std::filesystem::path repo = {};
    };
    Case cases[] = {
        {"a .gitignore", ".gitignore"}, {"info/exclude", ".git/info/exclude"}, {"the config", ".git/config"}};
    for (Case& c : cases) {
        c.repo = base() / "fifo" / std::filesystem::path(c.fifo).filename().string();
        std::filesystem::create_directories(c.repo);
        sh("cp -a '" + repo().string() + "/.' .", c.repo);
        std::filesystem::remove(c.repo / c.fifo);
        ASSERT_EQ(::mkfifo((c.repo / c.fifo).c_str(), 0600), 0) << c.name;
    }
    std::vector<std::filesystem::path> fifos;
    for (const Case& c : cases) fifos.push_back(c.repo / c.fifo);
    // Without a deadline git would wait for good; long past it, the FIFOs end.
    test_support::FifoRelease release(fifos, kReadDeadline + std::chrono::seconds(60));
    std::vector<std::future<ui::Result<std::optional<Repo>>>> reads;
    for (const Case& c : cases) reads.push_back(std::async(std::launch::async, [&c] { return git::repo(c.repo); }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(reads[i].wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the read never ended";
        auto read = reads[i].get();
        ASSERT_FALSE(read) << "a FIFO read as a file";
        const std::string message = read.error().alternate();
        EXPECT_NE(message.find(fmt::format("git did not answer within {} s", kReadDeadline.count())), std::string::npos)
            << message;
        EXPECT_NE(message.find(cases[i].repo.string()), std::string::npos) << message;
    }
}

// A git that takes a while over every run, as one does that reads a
// `.git/config` FIFO fed slowly: each run ends well within the deadline, but
// a read of a folder runs git four times (where its work tree is, and its
// status, each after listing the filter drivers). The read ends at its one
// deadline rather than taking as long as all its runs.
TEST_F(GitRunner, ASlowGitEndsTheReadAtItsOneDeadline) {
    commit_file("a", "one\n");
    const std::string real = sh("command -v git");
    ASSERT_FALSE(real.empty());
    const auto bin = base() / "bin";
    const auto each = std::chrono::duration_cast<std::chrono::seconds>(kReadDeadline / 3);
    write(bin / "git", fmt::format("#!/bin/sh\n"
                                   "case \" $* \" in *' --local-env-vars '*) ;; *) sleep {} ;; esac\n"
                                   "exec {} \"$@\"\n",
                                   each.count(), real.substr(0, real.size() - 1)));
    std::filesystem::permissions(bin / "git", std::filesystem::perms::owner_all);
    test_support::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
    auto reading = std::async(std::launch::async, [&] { return git::repo(repo()); });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the read never ended";
    auto r = reading.get();
    ASSERT_FALSE(r) << "the read took as long as all its runs";
    const std::string message = r.error().alternate();
    EXPECT_NE(message.find(fmt::format("git did not answer within {} s", kReadDeadline.count())), std::string::npos)
        << message;
    EXPECT_NE(message.find(repo().string()), std::string::npos) << message;
}

// The processes whose parent is `parent` and whose command line holds `word`.
std::vector<pid_t> children_with(pid_t parent, std::string_view word) {
    std::vector<pid_t> out;
    for (const pid_t pid : test_support::processes()) {
        const auto stat = test_support::proc_stat(pid);
        if (!stat || stat->parent != parent) continue;
        const auto cmdline = test_support::proc_file(pid, "cmdline");
        if (cmdline && cmdline->find(std::string(word) + '\0') != std::string::npos) out.push_back(pid);
    }
    return out;
}

// A program killed while its read's git waits for good on a FIFO where git
// reads `.gitignore`: the git goes with it rather than waiting on alone.
TEST_F(GitRunner, AGitBlockedOnAFifoEndsWithTheProgram) {
    commit_file("a", "one\n");
    ASSERT_EQ(::mkfifo((repo() / ".gitignore").c_str(), 0600), 0);
    const std::string program = NUVO_GIT_READ;
    const std::string folder = repo().string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    pid_t reader = 0;
    ASSERT_EQ(::posix_spawn(&reader, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    std::vector<pid_t> blocked;
    for (int i = 0; i < 3000 && blocked.empty(); ++i) {
        blocked = children_with(reader, "status");
        if (blocked.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(blocked.size(), 1u) << "the program's git status never started";
    const test_support::ProcessWatch git_status(blocked[0]);
    // Its git is still there, waiting on the FIFO.
    EXPECT_FALSE(git_status.ends(std::chrono::milliseconds(500)));

    ASSERT_EQ(::kill(reader, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    const bool ended = git_status.ends();
    // Left behind, it would wait for good.
    if (!ended) ::kill(blocked[0], SIGKILL);
    EXPECT_TRUE(ended) << "git outlived the program";
}

}  // namespace
}  // namespace nuvoterminal::git
