#include "src/git/actions.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "core/git/git_fixture.h"
#include "src/git/status.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"

namespace nuvoterminal::git {
namespace {

using namespace std::string_literals;
using test_support::LogCapture;
using testing::GitFixture;

class GitActions : public GitFixture {
protected:
    std::string staged_names() { return sh("git diff --cached --name-only -z"); }
    // The hash of HEAD in `folder` (the repository by default).
    std::string head(const std::filesystem::path& folder = {}) {
        return sh("git rev-parse HEAD", folder).substr(0, 40);
    }
};

TEST_F(GitActions, StageAndUnstageNameEveryFileOnInput) {
    LogCapture log{"nuvoterminal=trace"};
    commit_file("edited", "x\n");
    std::vector<Change> all;
    for (const char* name : {"-leading-dash", "line\nbreak", "with space", "*", ":magic", "six"}) {
        write(repo() / name, "new\n");
        all.push_back({name, std::nullopt, GitStatus::Untracked});
    }
    write(repo() / "edited", "y\n");
    ASSERT_TRUE(stage(repository(), all)) << "the list";
    EXPECT_EQ(staged_names(), "*\0-leading-dash\0:magic\0line\nbreak\0six\0with space\0"s);
    EXPECT_TRUE(
        log.has(ui::log::Level::Info,
                "git: staged -leading-dash, line\\nbreak, with space, *, :magic, 1 more in " + repo().string()));

    ASSERT_TRUE(unstage(repository(), {all[1], all[3]}));
    EXPECT_EQ(staged_names(), "-leading-dash\0:magic\0six\0with space\0"s);
    EXPECT_TRUE(log.has(ui::log::Level::Info, "git: unstaged line\\nbreak, * in " + repo().string()));

    auto none = stage(repository(), {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "git: no file named");
}

TEST_F(GitActions, ARenameMovesBothOfItsNames) {
    commit_file("old", "a\nb\nc\n");
    sh("mv old new");
    const Change rename{"new", std::filesystem::path("old"), GitStatus::Renamed};
    ASSERT_TRUE(stage(repository(), {rename}));
    EXPECT_EQ(sh("git status --porcelain"), "R  old -> new\n");
    ASSERT_TRUE(unstage(repository(), {rename}));
    EXPECT_EQ(sh("git status --porcelain"), " D old\n?? new\n");
}

TEST_F(GitActions, DiscardByKindOfChange) {
    commit_file("deleted", "kept\n");
    commit_file("modified", "kept\n");
    sh("rm deleted && echo lost > modified");
    write(repo() / "announced", "new\n");
    sh("git add -N announced");
    write(repo() / "folder/inner/file", "u\n");
    write(repo() / "-untracked", "u\n");

    ASSERT_TRUE(discard(repository(), {"deleted", std::nullopt, GitStatus::Deleted}, ChangeSection::Unstaged));
    EXPECT_EQ(read(repo() / "deleted"), "kept\n");
    ASSERT_TRUE(discard(repository(), {"modified", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged));
    EXPECT_EQ(read(repo() / "modified"), "kept\n");
    ASSERT_TRUE(discard(repository(), {"announced", std::nullopt, GitStatus::Added}, ChangeSection::Unstaged));
    EXPECT_FALSE(std::filesystem::exists(repo() / "announced"));
    ASSERT_TRUE(discard(repository(), {"folder/", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked));
    EXPECT_FALSE(std::filesystem::exists(repo() / "folder"));
    ASSERT_TRUE(discard(repository(), {"-untracked", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked));
    EXPECT_FALSE(std::filesystem::exists(repo() / "-untracked"));
    EXPECT_EQ(sh("git status --porcelain"), "");

    auto nothing = discard(repository(), {"not-there", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().message(), "git: clean removed nothing at not-there");
}

// A `git clean` given a path removes whatever stands there: an untracked
// entry listed as a file is not deleted once a folder stands at its path,
// nor one listed as a folder once a file does. A link is a file, whatever
// it leads to.
TEST_F(GitActions, AnUntrackedEntryIsDiscardedOnlyAsTheKindItWasListedAs) {
    write(repo() / "out", "listed as a file\n");
    write(repo() / "dir/inner", "listed as a folder\n");
    sh("rm out && mkdir out && echo kept > out/data && rm -r dir && echo kept > dir");
    struct Case {
        const char* listed;
        const char* error;
    };
    const Case refused[] = {
        {"out", "git: out is a folder now, not the file that was listed; nothing was deleted"},
        {"dir/", "git: dir is a file now, not the folder that was listed; nothing was deleted"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.listed);
        auto r = discard(repository(), {c.listed, std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
    }
    EXPECT_EQ(read(repo() / "out/data"), "kept\n");
    EXPECT_EQ(read(repo() / "dir"), "kept\n");

    std::filesystem::create_directory_symlink(repo() / "out", repo() / "link");
    ASSERT_TRUE(discard(repository(), {"link", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked));
    EXPECT_FALSE(std::filesystem::is_symlink(repo() / "link"));
    EXPECT_EQ(read(repo() / "out/data"), "kept\n") << "the folder it led to";
}

// A repository whose work tree no longer holds it, however that came about,
// takes no change: git is not run, so it cannot climb to the repository
// around it or follow the `.git` that stands there now, and the one that is
// there keeps its staged changes, its last commit and its files.
TEST_F(GitActions, AChangeActsOnTheRepositoryItWasGivenOrNotAtAll) {
    struct Case {
        const char* what;
        const char* breaks;  // run in the case's folder, where outer/ and elsewhere/ stand
        bool submodule = false;
    };
    const Case cases[] = {
        {"its .git removed", "rm -rf outer/inner/.git"},
        {"its .git a file naming another repository",
         "rm -rf outer/inner/.git && echo \"gitdir: $PWD/elsewhere/.git\" > outer/inner/.git"},
        {"another clone put at its path",
         "mv outer/inner moved && git clone -q moved outer/inner && echo clone > outer/inner/f && "
         "git -C outer/inner add f"},
        {"a submodule deinited", "git -C outer submodule -q deinit -f inner", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto at = base() / fmt::format("case{}", n++);
        const auto outer = at / "outer";
        const auto inner = outer / "inner";
        for (const auto& folder : {outer, at / "elsewhere", at / "library"}) {
            std::filesystem::create_directories(folder);
            sh("git init -q && echo one > f && git add f && git commit -q -m one && echo two > f && git add f", folder);
        }
        if (c.submodule) {
            sh("git reset -q --hard && git -c protocol.file.allow=always submodule -q add ../library inner && "
               "git commit -q -m sub && echo two > f && git add f",
               outer);
        } else {
            std::filesystem::create_directories(inner);
            sh("git init -q && echo one > f && git add f && git commit -q -m one", inner);
        }
        sh("echo staged > f && git add f && echo g > g", inner);
        const Repository shown = repository(inner);
        std::string last = sh("git rev-parse HEAD", inner);
        last.pop_back();
        ASSERT_TRUE(stage(shown, {{"g", std::nullopt, GitStatus::Untracked}})) << "before, it acts";
        ASSERT_TRUE(unstage(shown, {{"g", std::nullopt, GitStatus::Added}}));
        sh(c.breaks, at);

        auto witnesses = [&] {
            std::string out;
            for (const auto& folder : {outer, at / "elsewhere"}) {
                out +=
                    sh("git rev-list --count HEAD && git log -1 --format=%B && git diff --cached --name-only", folder);
            }
            return out;
        };
        const std::string before = witnesses();
        const Change f{"f", std::nullopt, GitStatus::Modified};
        const std::string gone =
            "git: the repository at " + inner.string() + " is gone or was replaced; nothing was changed";
        const ui::Result<void> tried[] = {
            commit(shown, "meant for inner"),
            commit(shown, "meant for inner", last),
            stage(shown, {f}),
            unstage(shown, {f}),
            discard(shown, f, ChangeSection::Unstaged),
            discard(shown, {"g", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked),
        };
        for (const auto& r : tried) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message(), gone);
        }
        EXPECT_EQ(witnesses(), before);
    }
}

// A repository removed and another cloned at its path is another
// repository, even where the file system hands the new folders the inode
// numbers the old ones had, as ext4 does at once: no change meant for the
// first, an amend above all, reaches the second.
TEST_F(GitActions, AnotherCloneAtThePathIsAnotherRepositoryWhateverItsInodes) {
    for (const char* project : {"mine", "theirs"}) {
        std::filesystem::create_directories(base() / project);
        sh(fmt::format("git init -q && echo {0} > {0} && git add {0} && git commit -q -m {0}", project),
           base() / project);
    }
    // The repository shown is a clone too, so that the folders it frees are
    // the ones the next clone is given first.
    auto clone = [&](std::string_view project) {
        sh(fmt::format("rm -rf repo && git clone -q {0} repo && echo staged > repo/{0} && git -C repo add {0}",
                       project),
           base());
    };
    auto inodes = [&] {
        auto top = stat_of(repo());
        auto git = stat_of(repo() / ".git");
        return std::pair(top ? top->inode : 0, git ? git->inode : 0);
    };
    // Another program that takes or frees inodes between the two clones moves
    // the numbers the second is given: the pair is cloned again until none did.
    std::optional<Repository> shown;
    std::string last;
    bool reused = false;
    for (int tries = 0; tries < 20 && !reused; ++tries) {
        clone("mine");
        shown = repository();
        last = head();
        const auto before = inodes();
        clone("theirs");
        reused = inodes() == before;
    }
    if (!reused) GTEST_SKIP() << "the file system gave the clone inode numbers of its own";

    const std::string witness = "git log --format=%H%s && git diff --cached --name-only";
    const std::string was = sh(witness);
    const std::string gone =
        "git: the repository at " + repo().string() + " is gone or was replaced; nothing was changed";
    const ui::Result<void> tried[] = {
        commit(*shown, "meant for mine", last),
        commit(*shown, "meant for mine"),
        stage(*shown, {{"mine", std::nullopt, GitStatus::Modified}}),
        unstage(*shown, {{"theirs", std::nullopt, GitStatus::Modified}}),
    };
    for (const auto& r : tried) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), gone);
    }
    EXPECT_EQ(sh(witness), was);
}

// An amend replaces the commit the user saw as the last one, or nothing: a
// commit that another program made since is not the user's to replace.
TEST_F(GitActions, AnAmendReplacesOnlyTheLastCommitTheUserSaw) {
    commit_file("a", "1\n", "seen");
    const std::string seen = head();
    commit_file("a", "2\n", "theirs");
    const std::string theirs = head();
    sh("echo 3 > a && git add a");
    auto replaced = commit(repository(), "reworded", seen);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().message(), "git: the last commit in " + repo().string() + " is " + theirs.substr(0, 7) +
                                              " now, not " + seen.substr(0, 7) + " as shown; nothing was committed");
    EXPECT_EQ(sh("git log --format=%s"), "theirs\nseen\n");
    EXPECT_EQ(sh("git diff --cached --name-only"), "a\n");

    auto unseen = commit(repository(), "reworded", "");
    ASSERT_FALSE(unseen) << "amending where the panel showed no commit";
    EXPECT_EQ(unseen.error().message(), "git: the last commit in " + repo().string() + " is " + theirs.substr(0, 7) +
                                            " now, and none was shown; nothing was committed");

    sh("git checkout -q --orphan fresh");
    auto none = commit(repository(), "reworded", theirs);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "git: " + repo().string() + " has no commit now to amend; nothing was committed");
    EXPECT_EQ(sh("git log --format=%s main"), "theirs\nseen\n");
}

// `git restore` puts a tracked file back by removing whatever stands at its
// path, a folder with all it holds too. A discard refuses that, as it does
// for an untracked entry; a submodule's folder is what the index holds there.
TEST_F(GitActions, ATrackedFileIsNotPutBackWhereAFolderNowStands) {
    commit_file("keep.txt", "tracked\n");
    write(repo() / "added", "new\n");
    sh("git add -N added && rm keep.txt added && mkdir keep.txt added && echo precious > keep.txt/p.txt && "
       "echo precious > added/p.txt");
    for (const Change& listed :
         {Change{"keep.txt", std::nullopt, GitStatus::Deleted}, Change{"added", std::nullopt, GitStatus::Added}}) {
        SCOPED_TRACE(listed.path);
        auto r = discard(repository(), listed, ChangeSection::Unstaged);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "git: " + listed.path.string() +
                                           " is a folder now, not the file that was listed; nothing was deleted");
        EXPECT_EQ(read(repo() / listed.path / "p.txt"), "precious\n");
    }

    const auto library = base() / "library";
    std::filesystem::create_directories(library);
    sh("git init -q && echo one > f && git add f && git commit -q -m one", library);
    sh("git -c protocol.file.allow=always submodule -q add ../library lib && git commit -q -m lib && "
       "git -C lib commit -q --allow-empty -m moved");
    ASSERT_EQ(sh("git status --porcelain -- lib"), " M lib\n");
    ASSERT_TRUE(discard(repository(), {"lib", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged));
    EXPECT_EQ(read(repo() / "lib" / "f"), "one\n") << "the submodule's folder stays";
}

// Nor is a tracked file put back through a folder of its path where
// something else stands now: `git restore` removes a file, or a link, at
// `d` to make the folder `d` that `d/x.txt` goes in.
TEST_F(GitActions, ATrackedFileIsNotPutBackThroughAFolderThatIsNoFolderNow) {
    commit_file("d/x.txt", "tracked\n");
    commit_file("e/f/y.txt", "tracked\n");
    commit_file("g/z.txt", "tracked\n");
    write(repo() / "h/new.txt", "new\n");
    write(repo() / "elsewhere/p.txt", "precious\n");
    sh("git add -N h/new.txt && rm -rf d e/f g h && echo precious > d && echo precious > e/f && ln -s elsewhere g && "
       "echo precious > h");
    struct Case {
        Change listed;
        const char* error;
    };
    const Case cases[] = {
        {{"d/x.txt", std::nullopt, GitStatus::Deleted},
         "git: d is a file now, not the folder that d/x.txt lies in; nothing was deleted"},
        {{"e/f/y.txt", std::nullopt, GitStatus::Deleted},
         "git: e/f is a file now, not the folder that e/f/y.txt lies in; nothing was deleted"},
        {{"g/z.txt", std::nullopt, GitStatus::Deleted},
         "git: g is a link now, not the folder that g/z.txt lies in; nothing was deleted"},
        {{"h/new.txt", std::nullopt, GitStatus::Added},
         "git: h is a file now, not the folder that h/new.txt lies in; nothing was deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.path);
        auto r = discard(repository(), c.listed, ChangeSection::Unstaged);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
    }
    for (const char* file : {"d", "e/f", "h", "g/p.txt"}) EXPECT_EQ(read(repo() / file), "precious\n") << file;
    EXPECT_TRUE(std::filesystem::is_symlink(repo() / "g"));
}

// A change runs with the configuration the program's environment gives git,
// as a commit typed in a shell does.
TEST_F(GitActions, ConfigurationGivenInTheEnvironmentReachesAChange) {
    using test_support::ScopedEnv;
    // The author comes from the configuration alone.
    const ScopedEnv no_author("GIT_AUTHOR_EMAIL", std::nullopt);
    const ScopedEnv no_committer("GIT_COMMITTER_EMAIL", std::nullopt);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
        const char* email;
    };
    const Case cases[] = {
        {"numbered",
         {{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "user.email"}, {"GIT_CONFIG_VALUE_0", "counted@example.org"}},
         "counted@example.org"},
        {"as parameters", {{"GIT_CONFIG_PARAMETERS", "'user.email'='given@example.org'"}}, "given@example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<ScopedEnv> env;
        for (const auto& [name, value] : c.env) env.emplace_back(name, value);
        sh("echo " + std::string(c.what) + " >> a && git add a");
        ASSERT_TRUE(commit(repository(), "from the panel"));
        const std::string expected = std::string(c.email) + "\n" + c.email + "\n";
        EXPECT_EQ(sh("git log -1 --format='%ae%n%ce'"), expected);
        sh("echo typed >> a && git add a && printf typed | git commit -q -F -");
        EXPECT_EQ(sh("git log -1 --format='%ae%n%ce'"), expected) << "as in a shell";
    }
}

// The pathspec variables of the environment neither widen a change to an
// entry beside the one pointed at (GIT_ICASE_PATHSPECS would take "a.txt"
// for "A.txt") nor refuse it (GIT_LITERAL_PATHSPECS would take the
// `:(literal)` name for a file of that name).
TEST_F(GitActions, PathspecVariablesNeitherWidenNorRefuseAChange) {
    commit_file("T.txt", "kept\n");
    commit_file("t.txt", "kept\n");
    for (const char* variable :
         {"GIT_ICASE_PATHSPECS", "GIT_LITERAL_PATHSPECS", "GIT_GLOB_PATHSPECS", "GIT_NOGLOB_PATHSPECS"}) {
        SCOPED_TRACE(variable);
        sh("git reset -q --hard && git clean -q -f -d && echo changed > T.txt && echo changed > t.txt && "
           "touch U.txt u.txt A.txt a.txt");
        const test_support::ScopedEnv set(variable, "1");
        ASSERT_TRUE(stage(repository(), {{"A.txt", std::nullopt, GitStatus::Untracked}}));
        EXPECT_EQ(staged_names(), "A.txt\0"s);
        sh("git add a.txt");
        ASSERT_TRUE(unstage(repository(), {{"A.txt", std::nullopt, GitStatus::Added}}));
        EXPECT_EQ(staged_names(), "a.txt\0"s);
        ASSERT_TRUE(discard(repository(), {"T.txt", std::nullopt, GitStatus::Modified}, ChangeSection::Unstaged));
        ASSERT_TRUE(discard(repository(), {"U.txt", std::nullopt, GitStatus::Untracked}, ChangeSection::Untracked));
        EXPECT_EQ(read(repo() / "T.txt"), "kept\n");
        EXPECT_EQ(read(repo() / "t.txt"), "changed\n");
        EXPECT_FALSE(std::filesystem::exists(repo() / "U.txt"));
        EXPECT_TRUE(std::filesystem::exists(repo() / "u.txt"));
    }
}

// Should a repository's `.git` go between the check that it is still there
// and git's start, git stops at the folder above the top rather than climbing
// to the repository around it, whatever that folder's path holds: a ":" too,
// which splits GIT_CEILING_DIRECTORIES. Here a `git` found first on the PATH
// takes the `.git` away just before the real one starts.
TEST_F(GitActions, GitDoesNotClimbAboveTheTopWhateverThePathHolds) {
    const std::string real = [&] {
        std::string found = sh("command -v git");
        while (!found.empty() && found.back() == '\n') found.pop_back();
        return found;
    }();
    ASSERT_FALSE(real.empty());
    const auto tools = base() / "tools";
    const auto mark = base() / "take-it-away";
    for (const char* parent : {"plain", "a:b"}) {
        SCOPED_TRACE(parent);
        const auto outer = base() / parent;
        const auto inner = outer / "inner";
        std::filesystem::create_directories(inner);
        sh("git init -q && echo one > f && git add f && git commit -q -m one && echo two > f && git add f", outer);
        sh("git init -q && echo one > f && git add f && git commit -q -m one && echo staged > f && git add f && "
           "echo g > g",
           inner);
        const Repository shown = repository(inner);
        write(tools / "git", fmt::format("#!/bin/sh\nif [ -e '{0}' ]; then rm -f '{0}'; mv '{1}/.git' '{1}/.away'; fi\n"
                                         "exec '{2}' \"$@\"\n",
                                         mark.string(), inner.string(), real));
        std::filesystem::permissions(tools / "git", std::filesystem::perms::owner_all);
        const test_support::ScopedEnv path("PATH", tools.string() + ":" + std::getenv("PATH"));
        const std::string witness = "git log --format=%s && git diff --cached --name-only";
        const std::string before = sh(witness, outer);

        const Change g{"g", std::nullopt, GitStatus::Untracked};
        struct Try {
            const char* what;
            std::function<ui::Result<void>()> run;
        };
        const Try tries[] = {
            {"a commit", [&] { return commit(shown, "meant for inner"); }},
            {"a stage", [&] { return stage(shown, {g}); }},
        };
        for (const Try& t : tries) {
            SCOPED_TRACE(t.what);
            write(mark, "");
            const auto r = t.run();
            ASSERT_FALSE(std::filesystem::exists(mark)) << "git ran";
            ASSERT_FALSE(r);
            EXPECT_NE(r.error().message().find("not a git repository"), std::string::npos) << r.error().message();
            EXPECT_EQ(sh(witness, outer), before);
            std::filesystem::rename(inner / ".away", inner / ".git");
        }
    }
}

// What git runs for a change (its hooks here) gets what a commit typed in the
// work tree's top folder gives it. A hook that changes into a subfolder and
// runs git there acts on the whole work tree, as hooks of repositories that
// hold several projects do: it stages what it formats where it lies, and
// leaves the rest of the tree alone, for a commit as for an amend.
TEST_F(GitActions, HooksSeeWhatACommitTypedInTheTopFolderGivesThem) {
    commit_file("a.txt", "a\n");
    commit_file("web/b.txt", "b\n");
    commit_file("sub/x.js", "x\n");
    const auto seen = base() / "hook-environment";
    write(repo() / ".git/hooks/pre-commit",
          "#!/bin/sh\nset -e\n"
          "env | grep -E '^(GIT_|LANG=|LC_)' | grep -v '^GIT_CEILING_DIRECTORIES=' | sort > '" +
              seen.string() +
              "'\n"
              "(cd web && git add -u)\n"
              "cd sub && tr a-z A-Z < x.js > x.tmp && mv x.tmp x.js && git add x.js\n");
    std::filesystem::permissions(repo() / ".git/hooks/pre-commit", std::filesystem::perms::owner_all);
    const std::string tree = "git ls-tree -r --name-only HEAD && git show HEAD:sub/x.js && git status --porcelain";

    struct Round {
        const char* what;
        bool amend;
        const char* typed;  // the same in a shell, in the top folder
    };
    const Round rounds[] = {
        {"a commit", false, "printf typed | git commit -q -F -"},
        {"an amend", true, "printf typed | git commit -q --amend -F -"},
    };
    int n = 0;
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.what);
        // Each time another text for the hook to format, so the commit holds it.
        auto change = [&] {
            const std::string word = fmt::format("text{}", n++);
            sh("echo more >> web/b.txt && git add web/b.txt && echo " + word + " > sub/x.js");
            std::string upper = word;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return "a.txt\nsub/x.js\nweb/b.txt\n" + upper + "\n";
        };
        std::string expected = change();
        const std::string commits = sh("git rev-list --count HEAD");
        ASSERT_TRUE(commit(repository(), "from the panel", round.amend ? std::optional(head()) : std::nullopt));
        EXPECT_EQ(sh(tree), expected);
        EXPECT_EQ(sh("git show --name-only --format= HEAD"), "sub/x.js\nweb/b.txt\n");
        EXPECT_EQ(sh("git rev-list --count HEAD"),
                  round.amend ? commits : std::to_string(std::stoi(commits) + 1) + "\n");
        const std::string ours = read(seen);

        expected = change();
        sh(round.typed);
        EXPECT_EQ(sh(tree), expected) << "as in a shell";
        EXPECT_EQ(ours, read(seen));
    }
}

TEST_F(GitActions, StagedConflictedAndIgnoredChangesCannotBeDiscarded) {
    commit_file("a", "one\n");
    write(repo() / "a", "two\n");
    sh("git add a");
    for (auto section : {ChangeSection::Staged, ChangeSection::Conflicted, ChangeSection::Ignored}) {
        auto r = discard(repository(), {"a", std::nullopt, GitStatus::Modified}, section);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(),
                  "git: a has nothing to discard in " + std::string(nuvo_component::git::changes::name(section)));
    }
    EXPECT_EQ(read(repo() / "a"), "two\n");
    EXPECT_EQ(sh("git status --porcelain"), "M  a\n");
}

TEST_F(GitActions, CommitTakesTheMessageAsItIs) {
    LogCapture log{"nuvoterminal=trace"};
    write(repo() / "a", "one\n");
    sh("git add a");
    ASSERT_TRUE(commit(repository(), "Summary with -dash\n\nBody line one\nline two\n"));
    EXPECT_TRUE(sh("git cat-file commit HEAD").ends_with("\n\nSummary with -dash\n\nBody line one\nline two\n"));
    EXPECT_TRUE(log.has(ui::log::Level::Info, "git: committed in " + repo().string()));

    const std::string root = sh("git rev-parse HEAD").substr(0, 40);
    ASSERT_TRUE(commit(repository(), "Reworded root", root)) << "amending the root commit";
    EXPECT_EQ(sh("git log --format=%s"), "Reworded root\n");
    EXPECT_TRUE(
        log.has(ui::log::Level::Info, "git: committed in " + repo().string() + ", amending " + root.substr(0, 7)));

    auto nothing = commit(repository(), "empty");
    ASSERT_FALSE(nothing);
    EXPECT_TRUE(nothing.error().message().starts_with("git: `git commit -q -F -` failed in " + repo().string() + ": "))
        << nothing.error().message();
}

TEST_F(GitActions, WorkOnAnUnbornBranchAndADetachedHead) {
    write(repo() / "a", "one\n");
    const Change a{"a", std::nullopt, GitStatus::Untracked};
    ASSERT_TRUE(stage(repository(), {a}));
    ASSERT_TRUE(unstage(repository(), {a})) << "unstaging before the first commit";
    EXPECT_EQ(sh("git status --porcelain"), "?? a\n");
    ASSERT_TRUE(stage(repository(), {a}));
    ASSERT_TRUE(commit(repository(), "first"));

    sh("git checkout -q --detach && echo two > a");
    ASSERT_TRUE(stage(repository(), {{"a", std::nullopt, GitStatus::Modified}}));
    ASSERT_TRUE(commit(repository(), "detached"));
    EXPECT_EQ(sh("git log --format=%s HEAD"), "detached\nfirst\n");
}

TEST_F(GitActions, LogReadsTheNewestCommits) {
    commit_file("a", "1\n", "root");
    commit_file("a", "2\n", "second, with a comma");
    sh("git tag v1 && git checkout -q -b side && git commit -q --allow-empty -m side && git checkout -q main");
    commit_file("a", "3\n", "third");

    auto all = log(repo(), 50);
    ASSERT_TRUE(all) << all.error().alternate();
    ASSERT_EQ(all->size(), 3u);
    const auto& third = (*all)[0];
    EXPECT_EQ(third.subject, "third");
    EXPECT_EQ(third.author, "Ada Tester");
    EXPECT_EQ(third.hash, sh("git rev-parse HEAD").substr(0, 40));
    EXPECT_EQ(third.parents, (std::vector<std::string>{sh("git rev-parse HEAD~").substr(0, 40)}));
    EXPECT_EQ(third.refs, (std::vector<std::string>{"HEAD -> main"}));
    EXPECT_FALSE(third.date.empty());
    EXPECT_EQ((*all)[1].subject, "second, with a comma");
    EXPECT_EQ((*all)[1].refs, (std::vector<std::string>{"tag: v1"}));
    EXPECT_TRUE((*all)[2].parents.empty()) << "a root commit";
    EXPECT_TRUE((*all)[2].refs.empty());

    auto newest = log(repo(), 1);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->size(), 1u);
}

TEST(LogParse, FieldsComeInSixes) {
    auto ok = parse_log("/r", "h\0p1 p2\0s, t\0a\0now\0HEAD -> main, origin/main, tag: v2\0"s);
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->size(), 1u);
    EXPECT_EQ((*ok)[0].parents, (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ((*ok)[0].subject, "s, t");
    EXPECT_EQ((*ok)[0].refs, (std::vector<std::string>{"HEAD -> main", "origin/main", "tag: v2"}));
    EXPECT_EQ((*ok)[0].unlisted_refs, 0u);
    auto empty_fields = parse_log("/r", "h\0\0s\0a\0d\0\0"s);
    ASSERT_TRUE(empty_fields);
    EXPECT_TRUE((*empty_fields)[0].parents.empty());
    EXPECT_TRUE((*empty_fields)[0].refs.empty());
    auto nothing = parse_log("/r", "");
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());

    auto bad = parse_log("/r", "h\0p\0s\0a\0d\0"s);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "git: log in /r printed 5 fields, not six for each commit");
}

// A repository made to freeze the panel: 30,000 tags on HEAD (written straight
// into packed-refs, as a cloned repository may bring them), a 2 MB subject and
// a 100 KB author name. The history keeps what a row can show: HEAD and the
// branches before tags, a count of the rest, texts cut with "…".
TEST_F(GitActions, LogKeepsWhatARowCanShowOfAHostileHistory) {
    const std::string huge_subject(2u << 20, 's');
    const std::string huge_author(100u << 10, 'a');
    write(repo() / "msg", huge_subject + "\n\nbody\n");
    write(repo() / "a", "1\n");
    sh("git add a && git commit -q -F msg --author='" + huge_author + " <x@example.org>' && rm msg");
    sh("git branch side && git branch zz-last");
    const std::string head = sh("git rev-parse HEAD").substr(0, 40);
    std::string packed = "# pack-refs with: peeled fully-peeled sorted \n";
    for (int i = 0; i < 30'000; ++i) packed += fmt::format("{} refs/tags/t{:05}\n", head, i);
    write(repo() / ".git" / "packed-refs", packed);
    // Packed as a clone's objects are: git then finds each tag's commit in one place.
    sh("git repack -adq");

    auto history = log(repo(), 50);
    ASSERT_TRUE(history) << history.error().alternate();
    ASSERT_EQ(history->size(), 1u);
    const Commit& c = history->front();
    EXPECT_EQ(c.subject, std::string(kMaxFieldChars, 's') + "\u2026");
    EXPECT_EQ(c.author, std::string(kMaxFieldChars, 'a') + "\u2026");
    ASSERT_EQ(c.refs.size(), kMaxRefs);
    EXPECT_EQ(c.refs[0], "HEAD -> main");
    // The branches in git's order, before every tag.
    EXPECT_EQ((std::set<std::string>{c.refs[1], c.refs[2]}), (std::set<std::string>{"side", "zz-last"}));
    for (std::size_t i = 3; i < kMaxRefs; ++i) EXPECT_TRUE(c.refs[i].starts_with("tag: t")) << c.refs[i];
    // The rest counted: three branches and 30,000 tags, less those kept.
    EXPECT_EQ(c.unlisted_refs, 30'003 - kMaxRefs);
}

// Names past the bound are counted, never listed; a name that reads like a
// count is a name like any other.
TEST(LogParse, NamesPastTheBoundAreCountedApart) {
    struct Case {
        const char* name;
        size_t names;
        size_t listed;
        size_t unlisted;
    };
    const Case cases[] = {
        {"none", 0, 0, 0},
        {"at the bound", kMaxRefs, kMaxRefs, 0},
        {"one past", kMaxRefs + 1, kMaxRefs, 1},
        {"two thousand", 2008, kMaxRefs, 2008 - kMaxRefs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (size_t i = 0; i < c.names; ++i) names.push_back(fmt::format("+{}", i + 1));
        auto parsed = parse_log("/r", "h\0\0s\0a\0d\0"s + fmt::format("{}", fmt::join(names, ", ")) + "\0"s);
        ASSERT_TRUE(parsed);
        const Commit& commit = (*parsed)[0];
        EXPECT_EQ(commit.refs, std::vector<std::string>(names.begin(), names.begin() + c.listed));
        EXPECT_EQ(commit.unlisted_refs, c.unlisted);
    }
}

TEST(LogParse, LongFieldsAreCutOnACharacter) {
    struct Case {
        const char* name;
        std::string field;
        std::string kept;
    };
    const std::string at_limit(kMaxFieldChars, 'x');
    const std::string wide(kMaxFieldChars + 1, 'x');
    std::string accents;
    for (std::size_t i = 0; i < kMaxFieldChars + 5; ++i) accents += "\xc3\xa9";
    std::string accents_kept;
    for (std::size_t i = 0; i < kMaxFieldChars; ++i) accents_kept += "\xc3\xa9";
    const Case cases[] = {
        {"short", "fix", "fix"},
        {"at the limit", at_limit, at_limit},
        {"one past", wide, at_limit + "\u2026"},
        {"two-byte characters", accents, accents_kept + "\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_log("/r", "h\0\0"s + c.field + "\0"s + c.field + "\0d\0"s + c.field + "\0"s);
        ASSERT_TRUE(parsed);
        EXPECT_EQ((*parsed)[0].subject, c.kept);
        EXPECT_EQ((*parsed)[0].author, c.kept);
        EXPECT_EQ((*parsed)[0].refs, (std::vector<std::string>{c.kept}));
    }
}

}  // namespace
}  // namespace nuvoterminal::git
