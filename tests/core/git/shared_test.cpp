// Status reads of one folder asked for at the same time share one `git
// status`, counted by a git first on PATH that notes each status it runs and
// holds it at a gate the test opens.
#include "src/git/shared.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "core/git/git_fixture.h"
#include "src/git/status.h"
#include "support/log_capture.h"
#include "support/pidfd_wait.h"
#include "support/scoped_env.h"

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
        gate_.emplace("NUVO_TEST_GATE", (base() / "gate").string());
        commit_file("sub/a", "1\n");
        write(repo() / "sub/a", "2\n");
        write(repo() / "top", "new\n");
    }

    // The ids of the status runs so far.
    std::vector<pid_t> runs() {
        std::vector<pid_t> out;
        std::ifstream in(base() / "runs");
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

    std::optional<ScopedEnv> path_, runs_, gate_;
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

    // A sub-folder is a read of its own, filtered to its part.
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

    // A caller that gave up marks the read as replaced: nobody joins it afterwards.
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
    ASSERT_TRUE(until([&] { return runs().size() == 4; }));
    open_gate();
    EXPECT_TRUE(newer.get());
    EXPECT_TRUE(files.get());
}

}  // namespace
}  // namespace nuvoterminal::git
