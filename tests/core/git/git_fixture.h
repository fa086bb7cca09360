#pragma once
// Real git in temporary repositories: a private HOME with its own config, no
// system config, and a fixed author, committer and date, so that every run
// sees the same git whatever the machine's own configuration says.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/git/repository.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git::testing {

class GitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(base().empty());
        home_ = base_ / "home";
        std::filesystem::create_directories(home_);
        write(home_ / ".gitconfig",
              "[init]\n\tdefaultBranch = main\n[advice]\n\tdetachedHead = false\n[commit]\n\tgpgsign = false\n");
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"HOME", home_.string()},
                 {"XDG_CONFIG_HOME", (home_ / ".config").string()},
                 {"GIT_CONFIG_NOSYSTEM", "1"},
                 {"GIT_AUTHOR_NAME", "Ada Tester"},
                 {"GIT_AUTHOR_EMAIL", "ada@example.org"},
                 {"GIT_AUTHOR_DATE", "2024-01-02T03:04:05Z"},
                 {"GIT_COMMITTER_NAME", "Ada Tester"},
                 {"GIT_COMMITTER_EMAIL", "ada@example.org"},
                 {"GIT_COMMITTER_DATE", "2024-01-02T03:04:05Z"},
             }) {
            env_.emplace_back(name, value);
        }
        repo_ = base_ / "repo";
        std::filesystem::create_directories(repo_);
        sh("git init -q");
    }

    // Runs a shell script in `folder` (the repository by default); fails the test when it fails.
    std::string sh(std::string_view script, const std::filesystem::path& folder = {}) {
        ui::desktop::ChildRun run;
        run.program = "sh";
        run.arguments = {"-c", std::string(script)};
        run.folder = (folder.empty() ? repo_ : folder).string();
        auto r = ui::desktop::run_child(run);
        EXPECT_TRUE(r && r->status.success()) << script << ": " << (r ? r->err : r.error().error.alternate());
        return r ? r->out : std::string();
    }

    static void write(const std::filesystem::path& path, std::string_view text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A file in the repository, committed.
    void commit_file(std::string_view name, std::string_view text, std::string_view message = "add") {
        write(repo_ / name, text);
        sh("git add -A && git commit -q -m '" + std::string(message) + "'");
    }

    const std::filesystem::path& repo() const { return repo_; }
    // The repository whose work tree is `root` (the fixture's by default), as a read finds it.
    Repository repository(const std::filesystem::path& root = {}) {
        const std::filesystem::path top = root.empty() ? repo_ : root;
        std::string git_dir = sh("git rev-parse --absolute-git-dir", top);
        if (!git_dir.empty()) git_dir.pop_back();
        auto found = identify(top, git_dir);
        EXPECT_TRUE(found) << top;
        return found ? *found : Repository{};
    }
    const std::filesystem::path& base() const { return base_.path(); }

private:
    test_support::TempDir base_{"nuvo-git"};
    std::filesystem::path home_;
    std::filesystem::path repo_;
    // Set for the test's length; a deque, as each one stays where it was made.
    std::deque<test_support::ScopedEnv> env_;
};

}  // namespace nuvoterminal::git::testing
