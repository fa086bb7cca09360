// Status reads of one work tree asked for at the same time share one `git
// status`, counted by a git first on PATH that notes each status it runs and
// holds it at a gate the test opens, and notes each time it is asked where a
// folder's work tree is.
#include "src/git/shared.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "core/git/git_fixture.h"
#include "src/git/status.h"
#include "src/git/tops.h"
#include "support/log_capture.h"
#include "support/pidfd_wait.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace nuvoterminal::git {
namespace {

using namespace std::chrono_literals;
using test_support::LogCapture;
using test_support::ScopedEnv;
using testing::GitFixture;

class SharedRead : public GitFixture {
protected:
    void SetUp() override {
        GitFixture::SetUp();
        const std::string real = sh("command -v git");
        ASSERT_FALSE(real.empty());
        const auto bin = base() / "bin";
        write(bin / "git",
              "#!/bin/sh\n"
              "for a in \"$@\"; do\n"
              "  if [ \"$a\" = --show-toplevel ]; then\n"
              "    echo $$ >> \"$NUVO_TEST_TOPS\"\n"
              "    while [ -n \"$NUVO_TEST_TOPS_GATE\" ] && [ ! -e \"$NUVO_TEST_TOPS_GATE\" ]; do sleep 0.01; done\n"
              "  fi\n"
              "  if [ \"$a\" = status ]; then\n"
              "    echo $$ >> \"$NUVO_TEST_RUNS\"\n"
              "    while [ ! -e \"$NUVO_TEST_GATE\" ]; do sleep 0.01; done\n"
              "  fi\n"
              "done\n"
              "exec " +
                  real.substr(0, real.size() - 1) + " \"$@\"\n");
        std::filesystem::permissions(bin / "git", std::filesystem::perms::owner_all);
        path_.emplace("PATH", bin.string() + ":" + std::getenv("PATH"));
        runs_.emplace("NUVO_TEST_RUNS", (base() / "runs").string());
        tops_.emplace("NUVO_TEST_TOPS", (base() / "tops").string());
        gate_.emplace("NUVO_TEST_GATE", (base() / "gate").string());
        commit_file("sub/a", "1\n");
        write(repo() / "sub/a", "2\n");
        write(repo() / "top", "new\n");
    }

    // The ids of the status runs so far.
    std::vector<pid_t> runs() { return pids(base() / "runs"); }
    // How many times git was asked where a folder's work tree is.
    std::size_t tops() { return pids(base() / "tops").size(); }
    static std::vector<pid_t> pids(const std::filesystem::path& file) {
        std::vector<pid_t> out;
        std::ifstream in(file);
        for (pid_t pid = 0; in >> pid;) out.push_back(pid);
        return out;
    }
    // Waits until `what` holds.
    template <class F>
    bool until(F what) {
        for (int i = 0; i < 3000; ++i) {
            if (what()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void open_gate() { write(base() / "gate", ""); }

    std::optional<ScopedEnv> path_, runs_, tops_, gate_;
};

TEST_F(SharedRead, TwoCallersAtOnceShareOneStatus) {
    LogCapture log{"nuvoterminal::git=debug"};
    ui::desktop::StopFlag first_stop, second_stop;
    auto first = std::async(std::launch::async, [&] { return git::repo(repo(), &first_stop); });
    ASSERT_TRUE(until([&] { return runs().size() == 1; }));
    // The Files panel asks about the same folder while the panel's read runs.
    auto second = std::async(std::launch::async, [&] { return git::changes(repo(), &second_stop); });
    ASSERT_TRUE(until([&] { return log.count("git: the read of " + repo().string() + " joins the one in flight"); }));
    open_gate();

    auto r = first.get();
    ASSERT_TRUE(r && *r) << (r ? "" : r.error().alternate());
    EXPECT_EQ((*r)->unstaged.size(), 1u);
    EXPECT_EQ((*r)->untracked.size(), 1u);
    auto c = second.get();
    ASSERT_TRUE(c && *c) << (c ? "" : c.error().alternate());
    ASSERT_EQ((*c)->size(), 2u);
    EXPECT_EQ((**c)[0].path, repo() / "sub" / "a");
    EXPECT_EQ(runs().size(), 1u) << "one git status for both";

    // A sub-folder's read after it is one more, filtered to its part.
    auto under = git::changes(repo() / "sub");
    ASSERT_TRUE(under && *under);
    EXPECT_EQ((*under)->size(), 1u);
    EXPECT_EQ(runs().size(), 2u);
}

TEST_F(SharedRead, TheReadEndsWhenItsLastCallerLeaves) {
    LogCapture log{"nuvoterminal::git=debug"};
    ui::desktop::StopFlag first_stop, second_stop;
    auto first = std::async(std::launch::async, [&] { return git::repo(repo(), &first_stop); });
    ASSERT_TRUE(until([&] { return runs().size() == 1; }));
    auto second = std::async(std::launch::async, [&] { return git::repo(repo(), &second_stop); });
    ASSERT_TRUE(until([&] { return log.count("git: the read of " + repo().string() + " joins the one in flight"); }));

    // One caller gives up: it leaves at once and the read goes on for the other.
    first_stop.stop();
    auto gave_up = first.get();
    ASSERT_FALSE(gave_up);
    EXPECT_EQ(gave_up.error().message(), "git: the read of " + repo().string() + " was stopped");
    const pid_t status = runs().at(0);
    EXPECT_EQ(::kill(status, 0), 0) << "git status still runs";

    // The last one leaves too: git is killed, though its gate never opens.
    second_stop.stop();
    EXPECT_FALSE(second.get());
    EXPECT_TRUE(test_support::process_ends(status));

    // A new read starts afresh.
    open_gate();
    auto fresh = git::repo(repo());
    ASSERT_TRUE(fresh && *fresh);
    EXPECT_EQ(runs().size(), 2u);
}

TEST_F(SharedRead, AReadStartedBeforeAChangeIsNotJoined) {
    LogCapture log{"nuvoterminal::git=debug"};
    auto first = std::async(std::launch::async, [&] { return git::repo(repo()); });
    ASSERT_TRUE(until([&] { return runs().size() == 1; }));
    git::changed();
    auto second = std::async(std::launch::async, [&] { return git::changes(repo()); });
    ASSERT_TRUE(until([&] { return runs().size() == 2; })) << "a read of its own";
    open_gate();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(log.count("git: the read of " + repo().string() + " joins the one in flight"), 0u);

    // A caller that gave up marks the read as replaced: nobody joins it
    // afterwards, and the next read begins once it has ended.
    std::filesystem::remove(base() / "gate");
    ui::desktop::StopFlag replaced;
    auto old = std::async(std::launch::async, [&] { return git::repo(repo(), &replaced); });
    ASSERT_TRUE(until([&] { return runs().size() == 3; }));
    ui::desktop::StopFlag other;
    auto files = std::async(std::launch::async, [&] { return git::changes(repo(), &other); });
    ASSERT_TRUE(until([&] { return log.count("git: the read of " + repo().string() + " joins the one in flight"); }));
    replaced.stop();
    EXPECT_FALSE(old.get());
    auto newer = std::async(std::launch::async, [&] { return git::repo(repo()); });
    open_gate();
    EXPECT_TRUE(newer.get());
    EXPECT_TRUE(files.get());
    EXPECT_EQ(runs().size(), 4u);
    EXPECT_EQ(log.count("git: the read of " + repo().string() + " joins the one in flight"), 1u);
}

// A program that moves between two folders of one work tree many times a
// second: each report makes both panels drop their reads of the last folder
// and ask for the new one's. The `git status` running goes on to its end, one
// read follows it for all the reports meanwhile, and each folder gets its own
// part of it. Git is asked once where each folder lies.
TEST_F(SharedRead, ReportsAlternatingBetweenFoldersOfOneWorkTreeNeverRestartItsRead) {
    LogCapture log{"nuvoterminal::git=debug"};
    using Read = ui::Result<std::optional<Repo>>;
    using Marks = ui::Result<std::optional<std::vector<Marked>>>;
    struct Report {
        std::unique_ptr<ui::desktop::StopFlag> panel_stop = std::make_unique<ui::desktop::StopFlag>();
        std::unique_ptr<ui::desktop::StopFlag> files_stop = std::make_unique<ui::desktop::StopFlag>();
        std::future<Read> panel;
        std::future<Marks> files;
    };
    auto report = [](const std::filesystem::path& folder) {
        Report r;
        r.panel = std::async(std::launch::async, [&stop = *r.panel_stop, folder] { return git::repo(folder, &stop); });
        r.files =
            std::async(std::launch::async, [&stop = *r.files_stop, folder] { return git::changes(folder, &stop); });
        return r;
    };
    const std::filesystem::path folders[] = {repo(), repo() / "sub"};
    auto joined = [&](std::string_view which) {
        return log.count("git: the read of " + folders[0].string() + " joins the one " + std::string(which)) +
               log.count("git: the read of " + folders[1].string() + " joins the one " + std::string(which));
    };
    Report last = report(folders[0]);
    ASSERT_TRUE(until([&] { return joined("in flight") + joined("due") == 1 && runs().size() == 1; }));
    // The first report's second caller joins the read in flight, or the one
    // still due when its git has not begun yet.
    const std::size_t joined_due_first = joined("due");
    const pid_t running = runs().at(0);
    constexpr std::size_t kReports = 5;
    for (std::size_t i = 1; i <= kReports; ++i) {
        last.panel_stop->stop();
        last.files_stop->stop();
        EXPECT_FALSE(last.panel.get());
        EXPECT_FALSE(last.files.get());
        last = report(folders[i % 2]);
        // The report's second caller joins the read its first made due.
        ASSERT_TRUE(until([&] { return joined("due") == joined_due_first + i; })) << i;
    }
    // Past the time a read nobody waits for is given before it ends.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(::kill(running, 0), 0) << "the first read's git was killed";
    EXPECT_EQ(runs().size(), 1u) << "a read began beside the running one";

    open_gate();
    auto read = last.panel.get();
    ASSERT_TRUE(read && *read) << (read ? "no repository" : read.error().alternate());
    EXPECT_EQ((*read)->root, repo());
    EXPECT_EQ((*read)->unstaged.size(), 1u);
    EXPECT_EQ((*read)->untracked.size(), 1u);
    auto marks = last.files.get();
    ASSERT_TRUE(marks && *marks) << (marks ? "no repository" : marks.error().alternate());
    ASSERT_EQ((*marks)->size(), 1u) << "the sub-folder's part";
    EXPECT_EQ((**marks)[0].path, repo() / "sub" / "a");
    EXPECT_EQ(runs().size(), 2u);
    EXPECT_EQ(tops(), 2u) << "where each folder lies, asked once";
}

// A program that moves between two folders faster than git says where one
// lies gives up each asking before git answers: the next report of the folder
// joins the asking its last one gave up, so git answers once, however slowly.
TEST_F(SharedRead, AFolderReportedAgainWhileGitSaysWhereItLiesJoinsThatAsking) {
    LogCapture log{"nuvoterminal::git=debug"};
    ScopedEnv tops_gate{"NUVO_TEST_TOPS_GATE", (base() / "tops_gate").string()};
    open_gate();
    const auto sub = repo() / "sub";
    const std::string asked = "git: where " + sub.string() + " lies is being asked already";
    for (std::size_t report = 0; report < 4; ++report) {
        ui::desktop::StopFlag stop;
        auto given_up = std::async(std::launch::async, [&] { return git::changes(sub, &stop); });
        // Git asked once more, or the asking given up before joined.
        ASSERT_TRUE(until([&] { return tops() == report + 1 || (report > 0 && log.count(asked) == report); }))
            << report;
        stop.stop();
        EXPECT_FALSE(given_up.get());
    }
    EXPECT_EQ(tops(), 1u) << "git asked again at a report";

    write(base() / "tops_gate", "");
    auto marks = git::changes(sub);
    ASSERT_TRUE(marks && *marks) << (marks ? "no repository" : marks.error().alternate());
    ASSERT_EQ((*marks)->size(), 1u);
    EXPECT_EQ((**marks)[0].path, sub / "a");
    EXPECT_EQ(tops(), 1u);
}

// Where a folder lies is asked of git again only when something on its way up
// to its work tree's top could make git answer otherwise: a `.git` or a
// `HEAD` made or gone below the top, or the folder's path leading elsewhere.
TEST_F(SharedRead, AFolderIsAskedWhereItLiesAgainOnlyWhenItsWayUpChanged) {
    open_gate();
    const auto sub = repo() / "sub";
    const auto link = base() / "link";
    std::filesystem::create_directory_symlink(sub, link);
    auto marked = [&](const std::filesystem::path& folder) {
        auto marks = git::changes(folder);
        EXPECT_TRUE(marks) << marks.error().alternate();
        std::vector<std::filesystem::path> out;
        if (marks && *marks) {
            for (const auto& m : **marks) out.push_back(m.path);
        }
        return out;
    };
    using Paths = std::vector<std::filesystem::path>;
    ASSERT_EQ(marked(sub), Paths{sub / "a"});
    ASSERT_EQ(tops(), 1u);
    struct Case {
        const char* name;
        std::function<void()> change;
        std::filesystem::path folder;
        bool asked;
        Paths marks;
    };
    const Case cases[] = {
        {"the same folder again", [] {}, sub, false, {sub / "a"}},
        {"a file made in it and in the top",
         [&] {
             write(sub / "b", "b\n");
             write(repo() / "c", "c\n");
         },
         sub,
         false,
         {sub / "a", sub / "b"}},
        {"the same folder through a link", [] {}, link, true, {link / "a", link / "b"}},
        {"the link again", [] {}, link, false, {link / "a", link / "b"}},
        {"the link leading elsewhere",
         [&] {
             std::filesystem::remove(link);
             std::filesystem::create_directory_symlink(repo(), link);
         },
         link,
         true,
         {link / "c", link / "sub" / "a", link / "sub" / "b", link / "top"}},
        {"a work tree of its own", [&] { sh("git init -q", sub); }, sub, true, {sub / "a", sub / "b"}},
        {"its own work tree gone",
         [&] { std::filesystem::remove_all(sub / ".git"); },
         sub,
         true,
         {sub / "a", sub / "b"}},
        {"a HEAD in it, as a git folder has",
         [&] { write(sub / "HEAD", "ref: refs/heads/main\n"); },
         sub,
         true,
         {sub / "HEAD", sub / "a", sub / "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const std::size_t before = tops();
        auto marks = marked(c.folder);
        std::sort(marks.begin(), marks.end());
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(tops() - before, c.asked ? 1u : 0u);
    }
}

}  // namespace
// A folder a program keeps coming back to stays known however many others it
// passes through: past the limit the folder used longest ago is forgotten,
// not every one.
TEST(Tops, PastTheLimitTheFolderUsedLongestAgoIsForgotten) {
    const test_support::TempDir base{"nuvo-tops"};
    std::vector<std::filesystem::path> folders;
    for (std::size_t i = 0; i <= Tops::kMostKnown; ++i) {
        folders.push_back(base.path() / std::to_string(i));
        std::filesystem::create_directories(folders.back());
    }
    Tops tops;
    for (std::size_t i = 0; i < Tops::kMostKnown; ++i) tops.keep(folders[i], Tops::look(folders[i]), std::nullopt);
    ASSERT_TRUE(tops.find(folders[0])) << "kept, in no work tree";
    tops.keep(folders.back(), Tops::look(folders.back()), std::nullopt);
    EXPECT_TRUE(tops.find(folders[0])) << "used again since";
    EXPECT_FALSE(tops.find(folders[1]));
    EXPECT_TRUE(tops.find(folders[2]));
    EXPECT_TRUE(tops.find(folders.back()));
}

}  // namespace nuvoterminal::git
