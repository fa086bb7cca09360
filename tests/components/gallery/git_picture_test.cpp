// The kit's Git widgets drawn by the software renderer as a person would see
// them: a changes list with a selected row, the commit box, a commit list
// with a small graph, and one diff in both layouts with coloured code and
// marked words. Set NUVO_PNG_DIR to keep the pictures (kit_git_light@1x.png,
// kit_git_light@2x.png, kit_git_dark@1x.png).

#include <gtest/gtest.h>

#include <cstdlib>

#include "components/assets/assets.h"
#include "components/forms/text/text_input.h"
#include "components/git/changes/commit_input.h"
#include "components/git/changes/list.h"
#include "components/git/commits/list.h"
#include "components/git/viewer/viewer.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/software_picture.h"
#include "ui/element/div.h"

namespace nuvo_component {
namespace {

using git::Changed;
using git::ChangeSection;
using git::commits::EdgeKind;
using git::commits::GraphRow;
using testing::near;
using testing::pixel;

// Draws the Git widgets in a headless window and checks row fills, positions and labels in the
// finished frame. `git_picture` creates the text fields and computes one diff, then its root
// closure calls `gallery`, which puts the changes list, commit box and commit list on the left and
// two viewers of the same diff on the right. The sample texts, history and graph are fixed data
// that the test's labels quote, so a change to one has to be carried over to the other.
constexpr ui::Size kGitPictureSize{1200, 720};

// The old side of the diff. The test looks up the removed line by its number and text, so the
// `name` line must stay fifth. The seven `kept_` lines are the same on both sides and form the
// long unchanged run between two changed parts.
constexpr std::string_view kOld =
    "#include <string>\n"
    "\n"
    "// Greets whoever runs it.\n"
    "int main(int argc, char** argv) {\n"
    "    std::string name = \"world\";\n"
    "    if (argc > 1) name = argv[1];\n"
    "    printf(\"hello %s\\n\", name.c_str());\n"
    "    return 0;\n"
    "}\n"
    "\n"
    "static int unused = 1;\n"
    "static int kept_a = 2;\n"
    "static int kept_b = 3;\n"
    "static int kept_c = 4;\n"
    "static int kept_d = 5;\n"
    "static int kept_e = 6;\n"
    "static int kept_f = 7;\n"
    "static int kept_g = 8;\n"
    "static int last = 9;\n";

// The new side differs in the comment, the `name` line and the `printf` line, drops `unused`,
// changes `last` and appends `added`. The `name` line is fifth here too, so the diff has a removed
// and an added line that both carry the number 5.
constexpr std::string_view kNew =
    "#include <string>\n"
    "\n"
    "// Greets whoever runs it, by name.\n"
    "int main(int argc, char** argv) {\n"
    "    std::string name = \"friend\";\n"
    "    if (argc > 1) name = argv[1];\n"
    "    printf(\"hello %s!\\n\", name.c_str());\n"
    "    return 0;\n"
    "}\n"
    "\n"
    "static int kept_a = 2;\n"
    "static int kept_b = 3;\n"
    "static int kept_c = 4;\n"
    "static int kept_d = 5;\n"
    "static int kept_e = 6;\n"
    "static int kept_f = 7;\n"
    "static int kept_g = 8;\n"
    "static int last = 10;\n"
    "static int added = 11;\n";

// Handles to the commit box's inputs, made once in `git_picture` and used again by each build, so
// their text is not lost between frames.
struct Fields {
    ui::Entity<forms::text::TextInput> summary, description;
};

// Newest first, with each parent further down the list than its child. The merge names two
// parents, both of them present, and the first commit names none. `graph` describes these same
// rows by position, so the two must be reordered together.
std::vector<git::Commit> history() {
    return {
        {"a1b2c3d4e5f6",
         {"b2c3d4e5f6a1", "f0e1d2c3b4a5"},
         "Merge the settings window",
         "Ada Lovelace",
         "2 hours ago",
         {"HEAD -> main", "origin/main"}},
        {"f0e1d2c3b4a5", {"b2c3d4e5f6a1"}, "Settings read their file atomically", "Grace Hopper", "5 hours ago", {}},
        {"b2c3d4e5f6a1",
         {"c3d4e5f6a1b2"},
         "The diff viewer folds unchanged runs",
         "Ada Lovelace",
         "yesterday",
         {"v0.4.0"}},
        {"c3d4e5f6a1b2", {}, "First commit", "Linus Pauling", "3 days ago", {"tag: start"}},
    };
}

// One row for each commit in `history`, in the same order. An edge gives the lane it starts from,
// the lane it ends in and its kind; after the edges come the commit's own lane and the number of
// lanes in the row.
std::vector<GraphRow> graph() {
    // The merge leaves lane 0 twice, for its two parents in lanes 0 and 1. The next commit sits in
    // lane 1: its line enters there and leaves towards lane 0, while the merge's first line passes
    // by. The third row is back to one lane, and the root commit is entered but not left.
    return {
        {{{0, 0, EdgeKind::Leave}, {0, 1, EdgeKind::Leave}}, 0, 2},
        {{{0, 0, EdgeKind::Pass}, {1, 1, EdgeKind::Enter}, {1, 0, EdgeKind::Leave}}, 1, 2},
        {{{0, 0, EdgeKind::Enter}, {0, 0, EdgeKind::Leave}}, 0, 1},
        {{{0, 0, EdgeKind::Enter}}, 0, 1},
    };
}

ui::AnyElement commit_list() {
    git::CommitList commits("git-commits", std::make_shared<const std::vector<git::Commit>>(history()));
    // The selected id is the second commit's, the one drawn in lane 1, so the highlight falls on a
    // row other than the merge.
    commits.lanes(std::make_shared<const std::vector<GraphRow>>(graph()))
        .selected(SharedString("f0e1d2c3b4a5"))
        .on_pick([](const SharedString&, ui::Window&, ui::App&) {});
    return ui::AnyElement(std::move(commits));
}

// `stretches` is computed once by the caller and shared by both viewers, so rebuilding the
// elements does not run the diff again.
ui::AnyElement gallery(Fields& f, const std::shared_ptr<const std::vector<git::diff::Stretch>>& stretches,
                       ui::App& app) {
    const auto& p = theme::ActiveTheme::theme(app).palette;
    std::vector<Changed> staged{{std::nullopt, "src/app/main.cpp", GitStatus::Modified},
                                {std::nullopt, "docs/notes.md", GitStatus::Added}};
    // Of the changes in these lists, only `panel.cpp` carries a pair of counts; the others pass
    // `nullopt`, so rows with and without counts are both drawn.
    std::vector<Changed> unstaged{{std::pair<uint32_t, uint32_t>{12, 3}, "src/git/panel.cpp", GitStatus::Modified},
                                  {std::nullopt, "old/readme.txt", GitStatus::Deleted},
                                  {std::nullopt, "src/lists/tree.cpp", GitStatus::Renamed}};
    std::vector<Changed> conflicted{{std::nullopt, "CMakeLists.txt", GitStatus::Conflicted}};
    std::vector<Changed> untracked{{std::nullopt, "scratch.txt", GitStatus::Untracked}};
    // The selection set below names a section as well as a path, because a path alone would not
    // say which section's row is meant. It has to equal an entry of that section, here the first
    // staged file.
    git::ChangesList changes("git-changes", std::move(staged), std::move(unstaged));
    changes.conflicted(std::move(conflicted))
        .untracked(std::move(untracked))
        .selected(std::pair{ChangeSection::Staged, SharedString("src/app/main.cpp")})
        .on_action([](const SharedString&, ChangeSection, git::ChangeAction, ui::Window&, ui::App&) {})
        .on_all([](bool, ui::Window&, ui::App&) {});
    // "main" ends up in the button label "Commit to main" that the test looks for, and 2 is the
    // number of staged entries above.
    git::CommitInput commit("git-commit", f.summary, f.description, "main", 2);
    commit.on_commit([](ui::Window&, ui::App&) {}).on_amend([](bool, ui::Window&, ui::App&) {});

    // The changes list and the commit box take the height they need, and the commit list gets the
    // rest. Its minimum height of zero lets it shrink below its content instead of pushing the
    // column past the window.
    ui::Div left;
    left.w(ui::px(440))
        .h_full()
        .flex()
        .flex_col()
        .gap(ui::px(8))
        .p(ui::px(8))
        .border_r(1)
        .border_color(p.border)
        .child(std::move(changes))
        .child(std::move(commit))
        .child(ui::div().flex_1().min_h(ui::px(0)).child(commit_list()));

    // The unified diff has a removed line marked; the split one shows its unchanged run opened.
    auto viewer = [&](const char* id, git::DiffLayout layout) {
        auto v = git::DiffViewer::from_stretches(id, "src/app/main.cpp", stretches);
        v.layout(layout)
            .on_layout([](git::DiffLayout, ui::Window&, ui::App&) {})
            .on_expand([](size_t, ui::Window&, ui::App&) {})
            .on_line([](size_t, size_t, bool, ui::Window&, ui::App&) {});
        if (layout == git::DiffLayout::Split) {
            v.expanded({1});
        } else {
            v.marked(std::make_shared<const std::vector<git::rows::At>>(std::vector<git::rows::At>{{0, 5}}));
        }
        return v;
    };
    ui::Div right;
    right.flex_1()
        .min_w(ui::px(0))
        .h_full()
        .flex()
        .flex_col()
        .child(ui::div().flex_1().min_h(ui::px(0)).border_b(1).border_color(p.border).child(
            viewer("unified", git::DiffLayout::Unified)))
        .child(ui::div().flex_1().min_h(ui::px(0)).child(viewer("split", git::DiffLayout::Split)));
    // The background is set here, on the root. The test's expected colours are blends over
    // `background`, so they hold only while nothing opaque of another colour lies between the root
    // and the rows.
    return ui::AnyElement(ui::div()
                              .size_full()
                              .flex()
                              .flex_row()
                              .bg(p.background)
                              .text_color(p.text)
                              .font_family("Inter")
                              .child(std::move(left))
                              .child(std::move(right)));
}

struct GitPicture {
    ui::headless::RgbaImage image;
    std::vector<ui::Accessible> accessible;
};

GitPicture git_picture(theme::Mode mode, float scale) {
    ui::headless::TestApp t(std::make_shared<assets::Assets>());
    theme::Theme::init(t.app());
    theme::Theme::set_mode_now(t.app(), mode);
    std::shared_ptr<ui::TextSystem> text = testing::kit_text_system();
    auto window = std::make_shared<ui::Window>(t.app(), ui::WindowConfig{.size = kGitPictureSize, .text_system = text});
    window->set_id(t.app().add_window(window));
    window->resize(kGitPictureSize, scale);
    // Creates one input. `multi_line` hands back a new value that replaces `ti`, so it is applied
    // before the text is set.
    auto field = [&](std::string value, bool multi) {
        return t.app().new_entity<forms::text::TextInput>([&](ui::Context<forms::text::TextInput>& cx) {
            auto ti = forms::text::TextInput::create(*window, cx);
            if (multi) ti = std::move(ti).multi_line(3, 6);
            ti.set_text(std::move(value), cx);
            return ti;
        });
    };
    Fields f{field("Greet friends by name", false), field("", true)};
    // The root closure captures this and `f` by reference, so both have to live until the final
    // draw below.
    auto stretches = std::make_shared<const std::vector<git::diff::Stretch>>(git::diff::diff(kOld, kNew, 2));
    window->set_root([&](ui::Window&, ui::App& app) { return gallery(f, stretches, app); });
    // Three turns and the closing draw give four frames for measured sizes to settle. The test
    // clock is not moved here.
    for (int i = 0; i < 3; ++i) {
        window->draw();
        t.run_until_parked();
        window->refresh();
    }
    window->draw();
    return {testing::draw_software(*window, text, t.app().asset_source()), window->accessibility()};
}

TEST(KitGitPicture, ChangesCommitsAndBothDiffLayouts) {
    struct Case {
        theme::Mode mode;
        float scale;
        const char* name;
    };
    for (const Case& c :
         {Case{theme::Mode::Light, 1, "kit_git_light@1x.png"}, Case{theme::Mode::Light, 2, "kit_git_light@2x.png"},
          Case{theme::Mode::Dark, 1, "kit_git_dark@1x.png"}}) {
        SCOPED_TRACE(c.name);
        const GitPicture pic = git_picture(c.mode, c.scale);
        ASSERT_EQ(pic.image.width, uint32_t(kGitPictureSize.width * c.scale));
        if (const char* dir = std::getenv("NUVO_PNG_DIR")) {
            ASSERT_TRUE(pic.image.write_png(std::string(dir) + "/" + c.name));
        }
        const auto pal =
            c.mode == theme::Mode::Dark ? theme::palette::Palette::dark(false) : theme::palette::Palette::light(false);
        auto at = [&](ui::Point pt) { return pic.image.at(uint32_t(pt.x * c.scale), uint32_t(pt.y * c.scale)); };
        auto find = [&](std::string_view role, std::string_view label) -> const ui::Accessible* {
            for (const auto& a : pic.accessible)
                if (a.role == role && a.label == label) return &a;
            return nullptr;
        };
        // Clear of the scrollbar's thumb, which a diff body that overflows shows at its right edge.
        auto right_end = [](const ui::Accessible* a) {
            return ui::Point{a->bounds.right() - 16, a->bounds.center().y};
        };
        // The open change's row in accent_soft; an added line tinted green over the page; the marked line in
        // accent_soft.
        const ui::Accessible* open = find("listitem", "src/app/main.cpp");
        ASSERT_TRUE(open);
        // The expected colour is the tint laid over the page background, since the row does not
        // cover it fully. The tolerance of 4 leaves room for rounding in the blend.
        EXPECT_TRUE(near(at(right_end(open)), pixel(ui::blend(pal.background, pal.accent_soft)), 4));
        // The label is made of the sign, the line number and the code with its own indent, so the
        // spaces in it count.
        const ui::Accessible* added = find("listitem", "+ 5     std::string name = \"friend\";");
        ASSERT_TRUE(added);
        EXPECT_TRUE(near(at(right_end(added)), pixel(ui::blend(pal.background, pal.success.faded(0.08f))), 4));
        // The sign is U+2212, the true minus, not the ASCII hyphen; typed with a hyphen the label
        // would match nothing.
        const ui::Accessible* marked = find("listitem", "\u2212 5     std::string name = \"world\";");
        ASSERT_TRUE(marked);
        EXPECT_TRUE(near(at(right_end(marked)), pixel(ui::blend(pal.background, pal.accent_soft)), 4));
        // The commit list's rows stand right of their graph cells, two lanes wide.
        const ui::Accessible* merge = find("listitem", "Merge the settings window (HEAD -> main, origin/main)");
        ASSERT_TRUE(merge);
        // 8 is the left column's padding, and two lanes of 16 follow it, so the row starts at 40.
        EXPECT_FLOAT_EQ(merge->bounds.left(), 8 + 2 * 16);
        EXPECT_TRUE(find("button", "Commit to main"));
    }
}

}  // namespace
}  // namespace nuvo_component
