// A history read from a real repository as the commit list shows it: the
// names a commit carries beyond those the log keeps are still counted, in
// the row and in its tooltip alike.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <memory>
#include <string>
#include <vector>

#include "components/git/commits/list.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "core/git/git_fixture.h"
#include "src/git/actions.h"
#include "ui/element/div.h"
#include "ui/element/window_tooltip.h"

namespace nuvoterminal::git {
namespace {

using nuvo_component::git::CommitList;
using nuvo_component::testing::KitFixture;
using testing::GitFixture;

class HistoryRows : public GitFixture {};

// HEAD on main, three more branches and 2,004 tags: 2,008 names on one
// commit, of which the log keeps a few. Whatever the row's width, the names
// it shows and its count add up to 2,008, and the tooltip, which names the
// kept ones, counts the rest.
TEST_F(HistoryRows, ARowCountsEveryNameItDoesNotShow) {
    constexpr size_t kBranches = 3, kTags = 2004, kNames = 1 + kBranches + kTags;
    commit_file("a", "1\n", "Tagged many times");
    sh("git branch side-1 && git branch side-2 && git branch side-3");
    const std::string head = sh("git rev-parse HEAD").substr(0, 40);
    std::string packed = "# pack-refs with: peeled fully-peeled sorted \n";
    for (size_t i = 0; i < kTags; ++i) packed += fmt::format("{} refs/tags/t{:04}\n", head, i);
    write(repo() / ".git" / "packed-refs", packed);

    auto history = log(repo(), 50);
    ASSERT_TRUE(history) << history.error().alternate();
    ASSERT_EQ(history->size(), 1u);
    const auto commits = std::make_shared<const std::vector<Commit>>(*history);
    const Commit& c = commits->front();
    ASSERT_LT(c.refs.size(), kNames) << "the log keeps only a few names";
    std::string kept_names;
    for (const std::string& r : c.refs) kept_names += r + ", ";
    const std::string counted = fmt::format("+{}", kNames - c.refs.size());

    // 240 px is the panel's default width: the names as a count alone.
    for (float width : {240.0f, 560.0f, 1100.0f}) {
        SCOPED_TRACE(fmt::format("{} px", width));
        KitFixture f({width, 300});
        f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().size_full().child(CommitList("git-commits", commits));
        });
        const ui::Accessible* row = nuvo_component::testing::accessible(f.window(), "listitem");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label, c.subject + " (" + kept_names + counted + ")");

        const std::vector<std::string> shown =
            nuvo_component::testing::painted_pieces(nuvo_component::testing::painted_text(f.window(), row->bounds));
        SCOPED_TRACE(fmt::format("{}", fmt::join(shown, " | ")));
        size_t named = 0;
        while (named < c.refs.size() && 1 + named < shown.size() && shown[1 + named] == c.refs[named]) ++named;
        ASSERT_LT(1 + named, shown.size());
        EXPECT_EQ(shown[1 + named], fmt::format("+{}", kNames - named)) << "the names not shown";
        if (width == 240) {
            EXPECT_EQ(named, 0u);
        } else if (width == 1100) {
            EXPECT_EQ(named, c.refs.size());
        }

        f.move({row->bounds.left() + 60, row->bounds.center().y});
        f.test_app().advance_clock(ui::Tooltips::delay);
        f.draw();
        const ui::Accessible* tip = nuvo_component::testing::accessible(f.window(), "tooltip");
        ASSERT_NE(tip, nullptr);
        EXPECT_NE(tip->label.find("\n" + kept_names + counted + "\n"), std::string::npos) << tip->label;
    }
}

}  // namespace
}  // namespace nuvoterminal::git
