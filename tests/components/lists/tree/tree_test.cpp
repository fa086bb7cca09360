// The tree view and its rows in a real window: opening and loading, the keys,
// selection, check boxes, renaming in place, dragging rows onto rows, and
// drawing only the rows in view.

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "components/forms/text/actions.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "components/lists/tree/tree.h"
#include "ui/element/div.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::lists::tree {
namespace {

using test_support::LogCapture;
using testing::KitFixture;

// An owner that keeps what the tree reports and rebuilds it every frame:
//   docs/ (pending until loaded)      src/ { a.cpp, b.cpp, ui/ { v.cpp } }      README
struct Owner {
    KitFixture f{{320, 400}};
    std::vector<SharedString> open{"src"};
    std::vector<SharedString> selected;
    std::optional<std::vector<SharedString>> checked;
    bool multiple = false;
    bool docs_loaded = false;
    bool renames = false;
    bool drops = false;
    std::vector<std::string> log;

    Owner() {
        forms::text::actions::bind_keys(f.app());
        f.render([this](ui::Window&, ui::App&) -> ui::AnyElement { return tree(); });
    }
    std::vector<TreeNode> roots() const {
        TreeNode docs("docs", "docs");
        docs.icon = primitives::icon::IconName::Folder;
        if (docs_loaded) {
            docs.children({TreeNode("docs/guide.md", "guide.md")});
        } else {
            docs.pending();
        }
        std::vector<TreeNode> ui;
        ui.push_back(TreeNode("src/ui/v.cpp", "v.cpp"));
        std::vector<TreeNode> src;
        src.push_back(TreeNode("src/a.cpp", "a.cpp"));
        src.push_back(TreeNode("src/b.cpp", "b.cpp"));
        src.push_back(TreeNode("src/ui", "ui").children(std::move(ui)));
        TreeNode readme("README", "README");
        readme.badge = SharedString("M");
        readme.tone = model::Tone::Warning;
        std::vector<TreeNode> out;
        out.push_back(std::move(docs));
        out.push_back(TreeNode("src", "src").children(std::move(src)));
        out.push_back(std::move(readme));
        return out;
    }
    ui::AnyElement tree() {
        Tree t("files", roots());
        t.open(open).selected(selected).multiple(multiple);
        t.on_select([this](std::vector<SharedString> ids, ui::Window&, ui::App&) {
            log.push_back("select " + debug_list(ids));
            selected = std::move(ids);
        });
        t.on_activate([this](SharedString id, ui::Window&, ui::App&) { log.push_back("activate " + id.str()); });
        t.on_load([this](SharedString id, ui::Window&, ui::App&) { log.push_back("load " + id.str()); });
        if (checked) {
            t.checked(*checked).on_check([this](std::vector<SharedString> ids, ui::Window&, ui::App&) {
                log.push_back("check " + debug_list(ids));
                checked = std::move(ids);
            });
        }
        if (renames) {
            t.on_rename([this](SharedString id, SharedString text, ui::Window&, ui::App&) {
                log.push_back("rename " + id.str() + " " + text.str());
            });
        }
        if (drops) {
            t.on_drop([this](SharedString dragged, SharedString target, DropAt at, ui::Window&, ui::App&) {
                log.push_back("drop " + dragged.str() + " " + std::string(model::debug_name(at)) + " " + target.str());
            });
        }
        return t.size_full();
    }
    void redraw() {
        f.window().refresh();
        f.draw();
    }
    void focus() {
        f.window().focus_order().focus_next();
        f.draw();
    }
    bool key(std::string_view k) {
        bool handled = f.key(k);
        redraw();
        return handled;
    }
    // The rows as drawn: label and, for folders, + or >.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& a : const_cast<Owner*>(this)->f.window().accessibility()) {
            if (a.role != "treeitem") continue;
            std::string s = a.label;
            if (a.expanded) s += *a.expanded ? "+" : ">";
            out.push_back(s);
        }
        return out;
    }
    const ui::Accessible& row(std::string_view label) { return *testing::accessible(f.window(), "treeitem", label); }
    size_t spinners() const {
        size_t n = 0;
        for (const auto& a : const_cast<Owner*>(this)->f.window().accessibility()) n += a.role == "progressbar";
        return n;
    }
};

TEST(Tree, OpeningAPendingFolderAsksForItsChildrenOnceAfterTheFrame) {
    Owner o;
    EXPECT_EQ(o.rows(), (std::vector<std::string>{"docs>", "src+", "a.cpp", "b.cpp", "ui>", "README"}));
    o.focus();
    o.key("right");  // the cursor is on docs
    EXPECT_EQ(o.log, std::vector<std::string>{"load docs"});
    EXPECT_EQ(o.rows().front(), "docs+");
    o.key("left");
    o.key("right");
    EXPECT_EQ(o.log, std::vector<std::string>{"load docs"});  // asked once
    o.docs_loaded = true;
    o.redraw();
    EXPECT_EQ(o.rows()[1], "guide.md");
}

TEST(Tree, ASeedNamingAPendingFolderAsksAtOnce) {
    Owner o;
    o.open = {"docs"};
    o.redraw();
    EXPECT_EQ(o.log, std::vector<std::string>{"load docs"});
}

TEST(Tree, EnterTogglesFoldersAndActivatesLeaves) {
    Owner o;
    o.focus();
    o.key("down");  // src
    o.key("enter");
    EXPECT_EQ(o.rows(), (std::vector<std::string>{"docs>", "src>", "README"}));
    o.key("enter");
    o.key("down");  // a.cpp
    o.key("enter");
    EXPECT_EQ(o.log.back(), "activate src/a.cpp");
}

TEST(Tree, ShiftMovesSelectOneRowOrARangeByMultiple) {
    for (bool multiple : {false, true}) {
        SCOPED_TRACE(multiple);
        Owner o;
        o.multiple = multiple;
        o.redraw();
        o.focus();
        o.key("down");
        o.key("shift-down");
        o.key("shift-down");
        EXPECT_EQ(o.log.back(), multiple ? "select [\"src\", \"src/a.cpp\", \"src/b.cpp\"]" : "select [\"src/b.cpp\"]");
    }
}

TEST(Tree, KeysThatChangeNothing) {
    Owner o;
    o.focus();
    const size_t before = o.log.size();
    EXPECT_TRUE(o.key("ctrl-a"));  // single selection: consumed, nothing reported
    EXPECT_EQ(o.log.size(), before);
    o.key("end");                 // README, a root leaf
    EXPECT_FALSE(o.key("left"));  // no outcome: the key goes on
    EXPECT_FALSE(o.key("right"));
    o.key("space");  // no check boxes: the selection toggles (as replace)
    EXPECT_EQ(o.log.back(), "select [\"README\"]");
}

TEST(Tree, CheckingFoldersKeepsOrderAndAddsOnlyMissingLeaves) {
    Owner o;
    o.checked = std::vector<SharedString>{"README", "src/b.cpp"};
    o.redraw();
    o.focus();
    o.key("down");  // src: mixed
    o.key("space");
    EXPECT_EQ(o.log.back(), "check [\"README\", \"src/b.cpp\", \"src/a.cpp\", \"src/ui/v.cpp\"]");
    o.key("space");  // now checked: all its leaves go, the others keep their order
    EXPECT_EQ(o.log.back(), "check [\"README\"]");
}

TEST(Tree, RenameInPlace) {
    Owner o;
    o.renames = true;
    o.redraw();
    o.focus();
    o.key("end");
    o.key("f2");
    EXPECT_TRUE(testing::accessible(o.f.window(), "text input"));
    o.key("down");  // the field has the keys: its caret goes to the end, the tree's cursor stays
    o.f.platform_window().simulate_text_input("NOTES");
    o.f.test_app().run_until_parked();
    o.key("enter");
    EXPECT_EQ(o.log.back(), "rename README READMENOTES");
    o.redraw();
    EXPECT_FALSE(testing::accessible(o.f.window(), "text input"));
    // Escape cancels, and the focus comes back to the tree.
    o.key("f2");
    o.key("escape");
    o.redraw();
    EXPECT_EQ(o.log.back(), "rename README READMENOTES");  // nothing new
    EXPECT_TRUE(o.key("up"));                              // the tree has the keys again
}

TEST(TreeRow, LeavesAndFoldersLineUpAndTheChevronOpensWithoutSelecting) {
    Owner o;
    // a.cpp and ui are at the same depth; their labels start at the same x.
    float a_label = 0, ui_label = 0;
    for (const auto& e : o.f.window().scene().entries()) {
        if (const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive)) {
            if (o.row("a.cpp").bounds.contains(g->origin) && !a_label) a_label = g->origin.x;
            if (o.row("ui").bounds.contains(g->origin) && !ui_label) ui_label = g->origin.x;
        }
    }
    EXPECT_NEAR(a_label, ui_label, 1.5f);
    // The chevron sits 8 px in, after one indentation step of 16 px.
    const ui::Bounds ui_row = o.row("ui").bounds;
    o.f.click({ui_row.left() + 8 + 16 + 8, ui_row.center().y});
    EXPECT_EQ(o.rows()[4], "ui+");
    EXPECT_TRUE(o.log.empty());  // opened, not selected
}

TEST(TreeRow, TheFocusRingShowsOnlyWhileTheTreeHasTheFocus) {
    Owner o;
    const auto& p = theme::ActiveTheme::theme(o.f.app()).palette;
    auto ring = [&] {
        const ui::Bounds b = o.row("docs").bounds;
        for (const auto& q : testing::quads_at(o.f.window(), b.center(), b.size))
            if (testing::same_colour(q.border_color, p.accent)) return true;
        return false;
    };
    EXPECT_FALSE(ring());
    o.focus();
    EXPECT_TRUE(ring());
}

// A tree flush with its container's sides (a column's border on the left, the
// window's edge on the right): the focused row's ring and the selected row's
// fill stand clear of both.
TEST(TreeRow, TheFocusRingAndTheSelectionStayClearOfTheTreesSides) {
    Owner o;
    o.selected = {"README"};
    o.focus();
    o.key("end");
    const auto& p = theme::ActiveTheme::theme(o.f.app()).palette;
    std::vector<ui::Bounds> ring, fill;
    for (const auto& e : o.f.window().scene().entries()) {
        const auto* q = std::get_if<ui::Quad>(&e.primitive);
        if (!q) continue;
        if (testing::same_colour(q->border_color, p.accent) && q->border_widths.left > 0) ring.push_back(q->bounds);
        if (testing::same_colour(q->background, p.active)) fill.push_back(q->bounds);
    }
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_EQ(fill.size(), 1u);
    for (const ui::Bounds& b : {ring[0], fill[0]}) {
        EXPECT_GE(b.left(), 2);
        EXPECT_LE(b.right(), 320 - 2);
        EXPECT_TRUE(b.intersects(o.row("README").bounds));
    }
}

TEST(TreeRow, DropTargetsAndDrops) {
    Owner o;
    const auto& p = theme::ActiveTheme::theme(o.f.app()).palette;
    LogCapture log{"nuvo_component=info"};
    const ui::Bounds readme = o.row("README").bounds;
    const ui::Bounds src = o.row("src").bounds;
    const ui::Bounds a = o.row("a.cpp").bounds;
    auto drag_to = [&](ui::Point p) { o.f.move(p, ui::MouseButton::Left); };
    auto line_at = [&](float y) {
        for (const auto& q : testing::quads_at(o.f.window(), {src.center().x, y}))
            if (q.border_widths.top == 2 && testing::same_colour(q.border_color, p.inverse)) return true;
        return false;
    };
    // Drag README over src: quarter lines before and after, the middle half inside.
    o.f.down(readme.center());
    drag_to({readme.center().x, readme.center().y - 10});
    drag_to({src.center().x, src.top() + 2});
    EXPECT_TRUE(line_at(src.top() + 1));
    drag_to({src.center().x, src.center().y});
    auto inside = testing::quad_at(o.f.window(), src.center(), src.size);
    ASSERT_TRUE(inside);
    EXPECT_TRUE(testing::same_colour(inside->background, p.accent_soft));
    drag_to({src.center().x, src.bottom() - 2});
    EXPECT_TRUE(line_at(src.bottom() - 1));
    // Over a leaf: only the two lines, split at the middle.
    drag_to({a.center().x, a.center().y + 1});
    EXPECT_TRUE(line_at(a.bottom() - 1));
    // Released without on_drop: the marks go and nothing is told.
    o.f.up({a.center().x, a.center().y + 1});
    EXPECT_FALSE(line_at(a.bottom() - 1));
    EXPECT_TRUE(o.log.empty());

    // With on_drop: src dragged into its own subtree marks nothing; onto README it drops.
    o.drops = true;
    o.redraw();
    o.f.down(src.center());
    drag_to({src.center().x, src.center().y + 10});
    drag_to(a.center());
    EXPECT_FALSE(line_at(a.bottom() - 1));
    drag_to({readme.center().x, readme.top() + 2});
    o.f.up({readme.center().x, readme.top() + 2});
    EXPECT_EQ(o.log, std::vector<std::string>{"drop src Before README"});
    EXPECT_EQ(log.count("tree: \"src\" dropped Before \"README\""), 1u);
}

TEST(Tree, OnlyTheRowsInViewAreBuilt) {
    KitFixture f({320, 300});
    std::vector<TreeNode> kids;
    for (int i = 0; i < 100000; ++i) kids.push_back(TreeNode(std::to_string(i), "file"));
    std::vector<TreeNode> roots;
    roots.push_back(TreeNode("root", "root").children(std::move(kids)));
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement { return Tree("big", roots).open({"root"}).size_full(); });
    size_t drawn = 0;
    for (const auto& a : f.window().accessibility()) drawn += a.role == "treeitem";
    EXPECT_GT(drawn, 5u);
    EXPECT_LT(drawn, 20u);
}

// A hundred thousand children made as their rows are drawn: "file 0" on,
// with the pending folder "file folder" third; counts the nodes it makes.
class Numbered final : public model::NodeSource {
public:
    static constexpr size_t kFolder = 2;
    size_t size() const override { return 100000; }
    TreeNode make(size_t index) const override {
        ++made;
        TreeNode n{SharedString(id(index)), SharedString(label(index))};
        if (index == kFolder) n.pending();
        return n;
    }
    std::string_view id(size_t index) const override { return text(ids_, index, "n/"); }
    std::string_view label(size_t index) const override { return text(labels_, index, "file "); }
    bool expandable(size_t index) const override { return index == kFolder; }
    mutable size_t made = 0;

private:
    // Texts stay while the source lives, as a source's ids and labels must.
    std::string_view text(std::unordered_map<size_t, std::string>& texts, size_t index, std::string_view head) const {
        auto [at, fresh] = texts.try_emplace(index);
        if (fresh)
            at->second = index == kFolder ? std::string(head) + "folder" : std::string(head) + std::to_string(index);
        return at->second;
    }
    mutable std::unordered_map<size_t, std::string> ids_;
    mutable std::unordered_map<size_t, std::string> labels_;
};

// Children from a source are made for the rows in view alone, on the first
// frame and on a scrolled one, and its rows select, activate and open like
// any others.
TEST(Tree, ASourcesChildrenAreMadeForTheRowsInViewAlone) {
    KitFixture f({320, 300});
    auto source = std::make_shared<const Numbered>();
    std::vector<SharedString> selected;
    std::vector<std::string> log;
    f.render([&](ui::Window&, ui::App&) -> ui::AnyElement {
        std::vector<TreeNode> roots{TreeNode("n", "numbers").children_from(source)};
        return Tree("big", std::move(roots))
            .open({"n"})
            .selected(selected)
            .on_select([&](std::vector<SharedString> ids, ui::Window&, ui::App&) {
                log.push_back("select " + debug_list(ids));
                selected = std::move(ids);
            })
            .on_activate([&](SharedString id, ui::Window&, ui::App&) { log.push_back("activate " + id.str()); })
            .on_load([&](SharedString id, ui::Window&, ui::App&) { log.push_back("load " + id.str()); })
            .size_full();
    });
    auto labels = [&] {
        std::vector<std::string> out;
        for (const auto& a : f.window().accessibility()) {
            if (a.role == "treeitem") out.push_back(a.label);
        }
        return out;
    };
    auto row = [&](std::string_view label) { return testing::accessible(f.window(), "treeitem", label); };
    auto redraw = [&] {
        f.window().refresh();
        f.draw();
    };
    ASSERT_GT(labels().size(), 5u);
    EXPECT_EQ(labels()[1], "file 0");
    EXPECT_LT(source->made, 40u);

    f.send(ui::ScrollWheelEvent{{160, 150}, {0, -1e6f}, false, {}});
    EXPECT_EQ(labels().back(), "file 99999");
    source->made = 0;
    redraw();
    EXPECT_GT(source->made, 0u);
    EXPECT_LT(source->made, 40u);

    ASSERT_TRUE(row("file 99998"));
    f.click(row("file 99998")->bounds.center());
    EXPECT_EQ(log.back(), "select [\"n/99998\"]");
    redraw();
    f.key("down");
    redraw();
    f.key("enter");
    EXPECT_EQ(log.back(), "activate n/99999");

    f.send(ui::ScrollWheelEvent{{160, 150}, {0, 1e6f}, false, {}});
    ASSERT_TRUE(row("file folder"));
    f.click(row("file folder")->bounds.center(), 2);
    redraw();
    EXPECT_EQ(log.back(), "load n/folder");
    // The open folder's loading row stands between it and the next file.
    EXPECT_EQ(labels()[3], "file folder");
    EXPECT_EQ(labels()[4], "file 3");
    const ui::Bounds folder = row("file folder")->bounds;
    EXPECT_FLOAT_EQ(row("file 3")->bounds.top() - folder.top(), 2 * folder.size.height);
}

}  // namespace
}  // namespace nuvo_component::lists::tree
