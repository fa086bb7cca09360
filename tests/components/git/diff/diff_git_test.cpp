// The kit's line diff against real git on the same pairs of files: git's
// --minimal search finds shortest scripts too, so the kit's script must never
// be longer than git's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "components/git/diff/diff.h"
#include "support/temp_dir.h"
#include "ui/desktop/process.h"

namespace nuvo_component::git::diff {
namespace {

class AgainstGit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    // git's added and removed line counts for the pair.
    Stat git_stat(const std::string& old_text, const std::string& new_text) {
        std::ofstream(dir_ / "old", std::ios::binary) << old_text;
        std::ofstream(dir_ / "new", std::ios::binary) << new_text;
        ui::desktop::ChildRun run;
        run.program = "git";
        run.arguments = {"diff", "--no-index", "--minimal", "--numstat", "old", "new"};
        run.folder = dir_.string();
        run.set = {{"HOME", dir_.string()}, {"XDG_CONFIG_HOME", dir_.string()}, {"GIT_CONFIG_NOSYSTEM", "1"}};
        auto r = ui::desktop::run_child(run);
        EXPECT_TRUE(r && r->status.code() <= 1) << (r ? r->err : r.error().error.alternate());
        Stat s;
        if (r && !r->out.empty()) std::istringstream(r->out) >> s.added >> s.removed;
        return s;
    }

private:
    test_support::TempDir temp_{"nuvo-diff"};
    const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(AgainstGit, TheLineScriptIsNeverLongerThanGitsMinimalOne) {
    std::mt19937 rng(42);
    for (int round = 0; round < 150; ++round) {
        // Few distinct lines, so that many scripts of many lengths exist; sometimes no final line feed.
        const int alphabet = 2 + static_cast<int>(rng() % 10);
        auto text = [&] {
            std::string s;
            const std::size_t n = rng() % 80;
            for (std::size_t i = 0; i < n; ++i) s += "line " + std::to_string(rng() % alphabet) + "\n";
            if (!s.empty() && rng() % 4 == 0) s.pop_back();
            return s;
        };
        const std::string old_text = text();
        std::string new_text = old_text;
        // Edit a copy in a few places, so the pair is related as real revisions are.
        for (int edits = static_cast<int>(rng() % 6); edits > 0 && !new_text.empty(); --edits) {
            const std::size_t at = new_text.find('\n', rng() % new_text.size());
            if (at == std::string::npos) break;
            if (rng() % 2) {
                new_text.insert(at + 1, "line " + std::to_string(rng() % alphabet) + "\n");
            } else {
                const std::size_t end = new_text.find('\n', at + 1);
                new_text.erase(at + 1, end == std::string::npos ? std::string::npos : end - at);
            }
        }
        if (rng() % 3 == 0) new_text = text();
        SCOPED_TRACE(::testing::Message() << "round " << round << "\nold:\n" << old_text << "\nnew:\n" << new_text);
        const Stat ours = stat(old_text, new_text);
        const Stat theirs = git_stat(old_text, new_text);
        EXPECT_LE(ours.added + ours.removed, theirs.added + theirs.removed);
    }
}

}  // namespace
}  // namespace nuvo_component::git::diff
