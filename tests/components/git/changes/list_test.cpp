// The changes list through real frames: which sections show, each row's
// badge, name, folder and buttons, and what its clicks report.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "components/git/changes/list.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "ui/app/view.h"
#include "ui/app/windows.h"
#include "ui/element/div.h"
#include "ui/element/window_tooltip.h"

namespace nuvo_component::git::changes {
namespace {

using testing::KitFixture;

Changed row(std::string path, GitStatus status = GitStatus::Modified) {
    return {std::nullopt, std::move(path), status};
}

struct Lists {
    std::vector<Changed> conflicted, staged, unstaged, untracked, ignored;
};

// A list filling a window, rebuilt every frame from `lists` and `setup`.
struct ChangesOwner {
    KitFixture f;
    Lists lists;
    std::function<void(ChangesList&)> setup = [](ChangesList&) {};

    explicit ChangesOwner(ui::Size size = {500, 600}) : f(size) {}
    const theme::palette::Palette& palette() { return theme::ActiveTheme::theme(f.app()).palette; }
    void show() {
        f.render([this](ui::Window&, ui::App&) -> ui::AnyElement {
            ChangesList l("git-changes", lists.staged, lists.unstaged);
            l.conflicted(lists.conflicted).untracked(lists.untracked).ignored(lists.ignored);
            setup(l);
            return ui::div().size_full().overflow_y_scroll().child(std::move(l));
        });
    }
    const ui::Accessible* find(std::string_view role, std::string_view label) {
        return testing::accessible(f.window(), role, label);
    }
    // The labels of the buttons inside a row, left to right.
    std::vector<std::string> buttons_of(std::string_view path) {
        const ui::Accessible* r = find("listitem", path);
        std::vector<const ui::Accessible*> in;
        if (!r) return {};
        for (const auto& a : f.window().accessibility()) {
            if (a.role == "button" && r->bounds.contains(a.bounds.center())) in.push_back(&a);
        }
        std::sort(in.begin(), in.end(), [](auto* a, auto* b) { return a->bounds.left() < b->bounds.left(); });
        std::vector<std::string> out;
        for (const auto* a : in) out.push_back(a->label);
        return out;
    }
};

TEST(ChangesList, EmptySectionsAreLeftOutHeaderAndAll) {
    ChangesOwner o;
    o.show();
    EXPECT_TRUE(o.f.window().accessibility().empty());
    o.lists.untracked = {row("new.txt", GitStatus::Untracked)};
    o.show();
    EXPECT_TRUE(o.find("listitem", "new.txt"));
    EXPECT_FALSE(o.find("button", "Stage all"));  // the unstaged section has no rows, so no header either
    EXPECT_FALSE(o.find("button", "Unstage all"));
    o.lists.staged = {row("a.txt")};
    o.lists.unstaged = {row("b.txt")};
    o.show();
    // The all-buttons sit in the sections' headers, above their rows.
    ASSERT_TRUE(o.find("button", "Unstage all") && o.find("button", "Stage all"));
    EXPECT_LT(o.find("button", "Unstage all")->bounds.top(), o.find("listitem", "a.txt")->bounds.top());
    EXPECT_LT(o.find("listitem", "a.txt")->bounds.top(), o.find("button", "Stage all")->bounds.top());
    EXPECT_LT(o.find("button", "Stage all")->bounds.top(), o.find("listitem", "b.txt")->bounds.top());
    EXPECT_LT(o.find("listitem", "b.txt")->bounds.top(), o.find("listitem", "new.txt")->bounds.top());
}

TEST(ChangesList, EachSectionOffersItsButtons) {
    struct Case {
        const char* name;
        std::vector<Changed> Lists::*section;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {"conflicted", &Lists::conflicted, {"Open file"}},
        {"staged", &Lists::staged, {"Open file", "Unstage"}},
        {"unstaged", &Lists::unstaged, {"Open file", "Discard changes", "Stage"}},
        {"untracked", &Lists::untracked, {"Open file", "Discard changes", "Stage"}},
        {"ignored", &Lists::ignored, {"Open file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangesOwner o;
        o.lists.*c.section = {row("src/x.cpp")};
        o.show();
        EXPECT_EQ(o.buttons_of("src/x.cpp"), c.buttons);
    }
}

TEST(ChangesList, PathsSplitIntoNameAndFolderAtTheLastSlash) {
    struct Case {
        std::string_view path, name, folder;
    };
    const Case cases[] = {
        {"src/a/b.rs", "b.rs", "src/a"}, {"README.md", "README.md", ""}, {"dir/", "", "dir"}, {"/x", "x", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(split_path(c.path), (NameAndFolder{c.name, c.folder}));
    }
}

// In a narrow column the folder gives way before the name, each ends in "…"
// where it is cut, and a row cut so shows its whole path in a tooltip.
TEST(ChangesList, ACutRowShowsItsWholePathInATooltip) {
    struct Case {
        std::string path;
        bool cut;
    };
    const Case cases[] = {
        {"src/a.rs", false},
        {"components/git/changes/commit_input_helpers.cpp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ChangesOwner o({300, 300});
        o.lists.unstaged = {row(c.path)};
        o.show();
        o.show();  // a row learns at one frame whether the last cut it
        EXPECT_EQ(testing::ellipses(o.f.window()) > 0, c.cut);
        const ui::Accessible* r = o.find("listitem", c.path);
        ASSERT_TRUE(r);
        o.f.move({r->bounds.left() + 40, r->bounds.center().y});
        o.f.test_app().advance_clock(ui::Tooltips::delay);
        o.f.draw();
        const ui::Accessible* tip = o.find("tooltip", c.path);
        EXPECT_EQ(tip != nullptr, c.cut);
    }
}

// The list in a cached view, as the Git panel shows it: its frames mostly
// keep the list from the frame before, and now and then render it again. The
// cut row's tooltip stays while the pointer rests, whatever frames follow; a
// notch of the wheel takes it away, and it comes back and stays likewise.
struct ChangesPanel {
    std::vector<Changed> rows;
    ui::AnyElement render(ui::Window&, ui::Context<ChangesPanel>&) {
        return ui::AnyElement(
            ui::div().size_full().overflow_y_scroll().child(ChangesList("git-changes", std::vector<Changed>{}, rows)));
    }
};
struct Workspace {
    ui::Entity<ChangesPanel> panel;
    ui::AnyElement render(ui::Window&, ui::Context<Workspace>&) {
        ui::LayoutStyle column;
        column.width = ui::px(300);
        column.height = ui::full();
        return ui::AnyElement(ui::div().size_full().flex().flex_row().child(ui::view(panel).cached(column)));
    }
};

TEST(ChangesList, ACutRowsTooltipStaysWhileThePointerRestsInACachedView) {
    const std::string path = "components/git/changes/commit_input_helpers.cpp";
    KitFixture f({500, 300});
    auto panel =
        f.app().new_entity<ChangesPanel>([&](ui::Context<ChangesPanel>&) { return ChangesPanel{{row(path)}}; });
    auto root = f.app().new_entity<Workspace>([&](ui::Context<Workspace>&) { return Workspace{panel}; });
    ui::set_cached_root_view(f.window(), root);
    f.draw();
    f.window().refresh();
    f.draw();  // a row learns at one frame whether the last cut it
    const ui::Accessible* r = testing::accessible(f.window(), "listitem", path);
    ASSERT_TRUE(r);
    const ui::Point pointer{r->bounds.left() + 40, r->bounds.center().y};
    auto shown = [&] { return testing::accessible(f.window(), "tooltip", path) != nullptr; };
    auto rest = [&] {
        f.test_app().advance_clock(ui::Tooltips::delay);
        f.draw();
    };
    // What a resting pointer sees: frames of the entry animation and of
    // others that keep the panel, and renders of the panel (a Git refresh).
    auto frames = [&](std::string_view what) {
        SCOPED_TRACE(what);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            f.test_app().advance_clock(std::chrono::milliseconds(40));
            if (i % 3 == 2) {
                panel.update(f.app(), [](ChangesPanel&, ui::Context<ChangesPanel>& cx) { cx.notify(); });
            } else {
                f.window().request_animation_frame();
            }
            f.draw();
            EXPECT_TRUE(shown());
        }
    };
    f.move(pointer);
    rest();
    ASSERT_TRUE(shown());
    frames("resting");
    f.send(ui::ScrollWheelEvent{pointer, {0, -1}, false, {}});
    EXPECT_FALSE(shown()) << "the wheel hides the tooltip";
    rest();
    EXPECT_TRUE(shown()) << "it comes back for the row still under the pointer";
    frames("resting after the wheel");
}

TEST(ChangesList, TheFolderGivesWayBeforeTheName) {
    ChangesOwner o({300, 300});
    o.lists.unstaged = {row("components/git/changes/deeply/nested/place/notes.md")};
    o.show();
    // Only the folder is cut: one ellipsis, and the name shows whole beside it.
    EXPECT_EQ(testing::ellipses(o.f.window()), 1u);
}

// An untracked folder reads as one, its name followed by "/", so that it
// never looks like a file of the same name.
TEST(ChangesList, AnUntrackedFolderShowsAsAFolder) {
    ChangesOwner o;
    Changed folder = row("out", GitStatus::Untracked);
    folder.folder = true;
    o.lists.untracked = {folder, row("logs/out", GitStatus::Untracked)};
    o.show();
    const ui::Accessible* shown = o.find("listitem", "out/");
    ASSERT_TRUE(shown);
    EXPECT_EQ(testing::painted_pieces(testing::painted_text(o.f.window(), shown->bounds)).at(1), "out/");
    const ui::Accessible* file = o.find("listitem", "logs/out");
    ASSERT_TRUE(file);
    EXPECT_EQ(testing::painted_pieces(testing::painted_text(o.f.window(), file->bounds)).at(1), "out");
}

TEST(ChangesList, ADeletedFilesNameIsStruckThrough) {
    auto strikes = [](GitStatus status) {
        ChangesOwner o;
        o.lists.staged = {row("old/file.txt", status)};
        o.show();
        const ui::Accessible* r = o.find("listitem", "old/file.txt");
        size_t n = 0;
        for (const auto& e : o.f.window().scene().entries()) {
            const auto* u = std::get_if<ui::Underline>(&e.primitive);
            n += u && r->bounds.contains(u->origin);
        }
        return n;
    };
    EXPECT_EQ(strikes(GitStatus::Deleted), 1u);
    EXPECT_EQ(strikes(GitStatus::Renamed), 0u);
}

TEST(ChangesList, RowsAndButtonsReportWhatWasAskedOnce) {
    ChangesOwner o;
    o.lists.staged = {row("a.txt")};
    o.lists.unstaged = {row("src/b.txt")};
    o.lists.untracked = {row("src/b.txt", GitStatus::Untracked)};
    std::vector<std::string> asked;
    o.setup = [&](ChangesList& l) {
        l.on_action([&](const SharedString& path, ChangeSection s, ChangeAction a, ui::Window&, ui::App&) {
             asked.push_back(fmt::format("{} {} {}", name(a), path, name(s)));
         }).on_all([&](bool stage, ui::Window&, ui::App&) { asked.push_back(stage ? "stage all" : "unstage all"); });
    };
    o.show();
    const auto* staged = o.find("listitem", "a.txt");
    o.f.click({staged->bounds.left() + 60, staged->bounds.center().y});
    auto button_in = [&](std::string_view label, std::string_view path, size_t nth = 0) {
        std::vector<const ui::Accessible*> rows;
        for (const auto& a : o.f.window().accessibility())
            if (a.role == "listitem" && a.label == path) rows.push_back(&a);
        for (const auto& a : o.f.window().accessibility())
            if (a.role == "button" && a.label == label && rows[nth]->bounds.contains(a.bounds.center()))
                return a.bounds.center();
        return ui::Point{};
    };
    o.f.click(button_in("Unstage", "a.txt"));
    o.f.click(button_in("Stage", "src/b.txt", 0));
    o.f.click(button_in("Discard changes", "src/b.txt", 1));
    o.f.click(button_in("Open file", "src/b.txt", 1));
    o.f.click(o.find("button", "Stage all")->bounds.center());
    o.f.click(o.find("button", "Unstage all")->bounds.center());
    EXPECT_EQ(asked, (std::vector<std::string>{"Open a.txt Staged", "Unstage a.txt Staged", "Stage src/b.txt Unstaged",
                                               "Discard src/b.txt Untracked", "Open src/b.txt Untracked", "stage all",
                                               "unstage all"}));
}

TEST(ChangesList, WithoutHandlersEveryControlIsShownAndInert) {
    ChangesOwner o;
    o.lists.unstaged = {row("a.txt")};
    o.show();
    ASSERT_TRUE(o.find("button", "Stage all"));
    o.f.click(o.find("button", "Stage all")->bounds.center());
    o.f.click(o.find("listitem", "a.txt")->bounds.center());
    EXPECT_EQ(o.buttons_of("a.txt").size(), 3u);
}

TEST(ChangesList, TheSelectedRowIsTintedInItsSectionOnly) {
    ChangesOwner o;
    o.lists.staged = {row("a.txt"), row("b.txt")};
    o.lists.unstaged = {row("a.txt")};
    o.setup = [](ChangesList& l) { l.selected(std::pair{ChangeSection::Staged, SharedString("a.txt")}); };
    o.show();
    const auto& p = o.palette();
    std::vector<const ui::Accessible*> rows;
    for (const auto& a : o.f.window().accessibility())
        if (a.role == "listitem") rows.push_back(&a);
    ASSERT_EQ(rows.size(), 3u);
    auto fill = [&](const ui::Accessible* a) -> std::optional<ui::Rgba> {
        auto q = testing::quad_at(o.f.window(), a->bounds.center(), a->bounds.size);
        if (!q) return std::nullopt;
        return q->background;
    };
    EXPECT_EQ(rows[0]->selected, true);
    ASSERT_TRUE(fill(rows[0]));
    EXPECT_TRUE(testing::same_colour(*fill(rows[0]), p.accent_soft));
    EXPECT_EQ(rows[2]->label, "a.txt");
    EXPECT_EQ(rows[2]->selected, false);  // the same path in another section
    // Hover shows over the selection too.
    o.f.move(rows[0]->bounds.center());
    EXPECT_TRUE(testing::same_colour(*fill(testing::accessible(o.f.window(), "listitem", "a.txt")), p.hover));
}

TEST(ChangesList, OnlyRowsInViewAreBuilt) {
    ChangesOwner o({500, 300});
    for (int i = 0; i < 500; ++i) o.lists.untracked.push_back(row(fmt::format("file{}.txt", i), GitStatus::Untracked));
    o.show();
    size_t built = 0;
    for (const auto& a : o.f.window().accessibility()) built += a.role == "listitem";
    EXPECT_GT(built, 3u);
    EXPECT_LT(built, 20u);
    EXPECT_TRUE(o.find("listitem", "file0.txt"));
    // Far from the view only the last row is built, for Shift-Tab from after the list.
    EXPECT_FALSE(o.find("listitem", "file250.txt"));
    EXPECT_FALSE(o.find("listitem", "file498.txt"));
    EXPECT_TRUE(o.find("listitem", "file499.txt"));
}

}  // namespace
}  // namespace nuvo_component::git::changes
