// The tree model as tables: leaves and check states, the rows an open set
// gives, the keyboard steps over them, and where drops may land.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "components/lists/tree/model.h"

namespace nuvo_component::lists::tree::model {
namespace {

// A small forest:
//   src/            (loaded)
//     app.cpp
//     ui/           (loaded)
//       view.cpp
//       empty/      (loaded, no children)
//     lazy/         (pending)
//   README
std::vector<TreeNode> forest() {
    // Built from the inside out, since each list of children is moved into its parent.
    std::vector<TreeNode> ui;
    ui.push_back(TreeNode("src/ui/view.cpp", "view.cpp"));
    // An empty list of children makes a loaded folder with nothing in it, which is not the same as
    // a leaf.
    ui.push_back(TreeNode("src/ui/empty", "empty").children({}));
    std::vector<TreeNode> src;
    src.push_back(TreeNode("src/app.cpp", "app.cpp"));
    src.push_back(TreeNode("src/ui", "ui").children(std::move(ui)));
    // Pending means that the children are not known yet; once opened, the folder shows a loading
    // row.
    src.push_back(TreeNode("src/lazy", "lazy").pending());
    std::vector<TreeNode> roots;
    roots.push_back(TreeNode("src", "src").children(std::move(src)));
    roots.push_back(TreeNode("README", "README"));
    return roots;
}

// Rows as text: "  ui+" (two spaces per depth; + open, > closed, * loading).
std::vector<std::string> shown(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows) {
        std::string s(r.depth * 2, ' ');
        // A loading row stands for no node of its own, so only its depth and a star are shown.
        if (r.loading()) {
            s += "*";
        } else {
            s += std::string(r.label());
            if (r.expandable) s += r.open ? "+" : ">";
        }
        out.push_back(s);
    }
    return out;
}

std::vector<Row> walked(const std::vector<TreeNode>& roots, std::vector<std::string_view> open) {
    // The walk starts at depth 0 with no parent and appends the rows to out. The open ids become a
    // set, so their order in a case does not matter.
    std::vector<Row> out;
    rows::walk(roots, OpenSet(open.begin(), open.end()), 0, std::nullopt, out);
    return out;
}

// Children made on demand from a list of nodes, counting the nodes it makes.
class Made final : public NodeSource {
public:
    explicit Made(std::vector<TreeNode> nodes) : nodes_(std::move(nodes)) {}
    size_t size() const override { return nodes_.size(); }
    TreeNode make(size_t index) const override {
        // Only make() is counted. Ids, labels and expandability are answered without it, which is
        // how the tests can tell whether a walk has made a node.
        ++made;
        return nodes_[index];
    }
    std::string_view id(size_t index) const override { return nodes_[index].id.view(); }
    std::string_view label(size_t index) const override { return nodes_[index].label.view(); }
    bool expandable(size_t index) const override { return !nodes_[index].is_leaf(); }
    // Mutable because make() is const and the sources are shared as const.
    mutable size_t made = 0;

private:
    std::vector<TreeNode> nodes_;
};

// forest() with the children of src and of src/ui made by sources.
struct MadeForest {
    // Both sources are kept here as well as in the nodes, so that tests can read their counters.
    std::shared_ptr<const Made> src;
    std::shared_ptr<const Made> ui;
    std::vector<TreeNode> roots;
    MadeForest() {
        // Made before src, whose node for the ui folder takes this source as its children.
        ui = std::make_shared<const Made>(std::vector<TreeNode>{TreeNode("src/ui/view.cpp", "view.cpp"),
                                                                TreeNode("src/ui/empty", "empty").children({})});
        src = std::make_shared<const Made>(std::vector<TreeNode>{TreeNode("src/app.cpp", "app.cpp"),
                                                                 TreeNode("src/ui", "ui").children_from(ui),
                                                                 TreeNode("src/lazy", "lazy").pending()});
        roots.push_back(TreeNode("src", "src").children_from(src));
        roots.push_back(TreeNode("README", "README"));
    }
};

// The rows the tree view keeps, one by one.
std::vector<Row> listed(const std::vector<TreeNode>& roots, std::vector<std::string_view> open) {
    // The same walk as in walked(), but into the compact list, whose rows are then read back by
    // index.
    RowList list;
    rows::walk(roots, OpenSet(open.begin(), open.end()), 0, std::nullopt, list);
    std::vector<Row> out;
    for (size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
    return out;
}

TEST(TreeNode, ChildrenAppendToLoadedListsAndPendingDropsThem) {
    TreeNode n("a", "a");
    EXPECT_TRUE(n.is_leaf());
    // The first call turns the leaf into a loaded folder; the second appends, giving x, y, z.
    n.children({TreeNode("x", "x")});
    n.children({TreeNode("y", "y"), TreeNode("z", "z")});
    ASSERT_EQ(n.loaded().size(), 3u);
    EXPECT_EQ(n.loaded()[2].id, "z");
    n.pending();
    EXPECT_TRUE(n.is_pending());
    EXPECT_TRUE(n.loaded().empty());
    n.children({TreeNode("w", "w")});  // a pending node gets exactly the new children
    EXPECT_EQ(n.loaded().size(), 1u);
}

TEST(TreeNode, CopiesShareTheirChildren) {
    std::vector<TreeNode> roots = forest();
    std::vector<TreeNode> copy = roots;
    // The same address means that a copy of the forest shares the child array instead of cloning
    // the subtree.
    EXPECT_EQ(copy[0].loaded().data(), roots[0].loaded().data());
}

TEST(TreeModel, LeavesAndCheckStates) {
    const std::vector<TreeNode> roots = forest();
    const TreeNode& src = roots[0];
    // The loaded but empty folder adds nothing, while the pending one counts as a leaf itself
    // because its contents are unknown.
    EXPECT_EQ(src.leaves(), (std::vector<SharedString>{"src/app.cpp", "src/ui/view.cpp", "src/lazy"}));
    struct Case {
        const char* name;
        const TreeNode* node;
        std::vector<SharedString> checked;
        CheckState want;
    };
    const TreeNode* empty = find(roots, "src/ui/empty");
    const TreeNode* lazy = find(roots, "src/lazy");
    // The table stores these pointers and check_state() gets them dereferenced, so the test stops
    // here if either is missing.
    ASSERT_TRUE(empty && lazy);
    // The state comes from leaves alone: one checked of three is Mixed, and the id "src" is a
    // folder's, so it does not count. The empty folder has no leaves and stays Unchecked even when
    // its own id is listed, although none of none could also be read as all.
    const Case cases[] = {
        {"nothing checked", &src, {}, CheckState::Unchecked},
        {"one of three", &src, {"src/app.cpp"}, CheckState::Mixed},
        {"all three", &src, {"src/lazy", "src/app.cpp", "src/ui/view.cpp"}, CheckState::Checked},
        {"unknown ids count nothing", &src, {"nope", "src"}, CheckState::Unchecked},
        {"a loaded folder with no children", empty, {"src/ui/empty"}, CheckState::Unchecked},
        {"a pending folder is its own leaf", lazy, {"src/lazy"}, CheckState::Checked},
        {"a pending folder unchecked", lazy, {"src/app.cpp"}, CheckState::Unchecked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_state(*c.node, c.checked), c.want);
    }
}

TEST(TreeModel, FindAndHolds) {
    const std::vector<TreeNode> roots = forest();
    ASSERT_TRUE(find(roots, "src/ui/view.cpp"));
    EXPECT_EQ(find(roots, "src/ui/view.cpp")->label, "view.cpp");
    EXPECT_FALSE(find(roots, "missing"));
    // A node holds itself as well as its descendants.
    EXPECT_TRUE(roots[0].holds("src"));
    EXPECT_TRUE(roots[0].holds("src/ui/empty"));
    EXPECT_FALSE(roots[0].holds("README"));
}

TEST(TreeModel, RowsOfAnOpenSet) {
    const std::vector<TreeNode> roots = forest();
    struct Case {
        const char* name;
        std::vector<std::string_view> open;
        std::vector<std::string> rows;
    };
    // An id in the open set has effect only where the walk reaches it. With src closed, an open
    // src/ui gives no rows, yet keeps its state for when src opens. The empty folder can be open
    // too, with no row beneath it.
    const Case cases[] = {
        {"all closed", {}, {"src>", "README"}},
        {"root open", {"src"}, {"src+", "  app.cpp", "  ui>", "  lazy>", "README"}},
        {"open pending folder gets a loading row",
         {"src", "src/lazy"},
         {"src+", "  app.cpp", "  ui>", "  lazy+", "    *", "README"}},
        {"deeper open folders hide under a closed one", {"src/ui", "src/lazy"}, {"src>", "README"}},
        {"reopened, they show open again",
         {"src/ui", "src", "src/ui/empty"},
         {"src+", "  app.cpp", "  ui+", "    view.cpp", "    empty+", "  lazy>", "README"}},
        {"a leaf never opens, unknown ids are ignored", {"README", "ghost"}, {"src>", "README"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(walked(roots, c.open)), c.rows);
    }
    // Parents: a node's row index, and the loading node's row for a loading row.
    auto rows = walked(roots, {"src", "src/lazy"});
    // The rows are src 0, app.cpp 1, ui 2, lazy 3, loading 4 and README 5. The loading row thus
    // has parent 3 and lies one level below lazy.
    EXPECT_FALSE(rows[0].parent);
    EXPECT_EQ(rows[2].parent, 0u);
    EXPECT_EQ(rows[4].parent, 3u);
    EXPECT_EQ(rows[4].depth, 2u);
}

// Children from a source give the rows loaded lists give, whether walked row
// by row or kept as the tree view keeps them, and the same steps; only the
// open folders among them are made.
TEST(TreeModel, ASourcesChildrenGiveTheRowsOfALoadedList) {
    const std::vector<std::vector<std::string_view>> opens = {
        {},
        {"src"},
        {"src", "src/lazy"},
        {"src/ui", "src/lazy"},
        {"src/ui", "src", "src/ui/empty"},
        {"README", "ghost"},
    };
    const char* keys[] = {"up", "down", "home", "end", "left", "right"};
    for (const auto& open : opens) {
        SCOPED_TRACE(::testing::PrintToString(open));
        // New for each open set, so the counters start at zero.
        const MadeForest made;
        const std::vector<TreeNode> plain = forest();
        const std::vector<Row> want = walked(plain, open);
        const std::vector<Row> each = walked(made.roots, open);
        const std::vector<Row> kept = listed(made.roots, open);
        // Only an open folder among a source's children is made to walk it.
        const bool ui_open = std::find(open.begin(), open.end(), "src/ui") != open.end();
        const bool lazy_open = std::find(open.begin(), open.end(), "src/lazy") != open.end();
        const bool src_open = std::find(open.begin(), open.end(), "src") != open.end();
        const bool empty_open = std::find(open.begin(), open.end(), "src/ui/empty") != open.end();
        // Two walks have run by now, yet each open folder was made once, so the second reused the
        // node from the first. With src and src/lazy open the count is 1; with src closed nothing
        // below it is reached and it is 0.
        EXPECT_EQ(made.src->made, src_open ? size_t(ui_open) + size_t(lazy_open) : 0u);
        // Only the empty folder can be open among these children, and it is reached only through
        // open src and src/ui.
        EXPECT_EQ(made.ui->made, size_t(src_open && ui_open && empty_open));
        EXPECT_EQ(shown(each), shown(want));
        EXPECT_EQ(shown(kept), shown(want));
        // The loop below indexes both lists, so a difference in length has to end the test.
        ASSERT_EQ(kept.size(), want.size());
        // step() is also to be tried on the compact list itself, which listed() does not return.
        RowList list;
        rows::walk(made.roots, OpenSet(open.begin(), open.end()), 0, std::nullopt, list);
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(kept[i].parent, want[i].parent) << i;
            EXPECT_EQ(kept[i].id(), want[i].id()) << i;
            // made() asks for the row's node, so this comes after the counters have been checked.
            EXPECT_EQ(kept[i].made().label, want[i].label()) << i;
            for (const char* key : keys) EXPECT_EQ(step(list, i, key), step(want, i, key)) << i << " " << key;
        }
    }
}

TEST(TreeModel, AClosedRunOfASourceIsOneRecordAndMakesNoNodes) {
    std::vector<TreeNode> kids;
    for (int i = 0; i < 100000; ++i) kids.push_back(TreeNode("root/" + std::to_string(i), std::to_string(i)));
    // One folder among leaves, at child 50000. The root takes row 0, so the folder is row 50001.
    kids[50000] = TreeNode("root/folder", "folder").pending();
    auto source = std::make_shared<const Made>(std::move(kids));
    auto roots = std::make_shared<const std::vector<TreeNode>>(
        std::vector<TreeNode>{TreeNode("root", "root").children_from(source)});

    auto walk = walk_forest(roots, {"root"});
    ASSERT_EQ(walk->rows.size(), 100001u);
    // Still zero although the walk has given every child a row.
    EXPECT_EQ(source->made, 0u);
    EXPECT_EQ(walk->rows[100000].label(), "99999");
    EXPECT_EQ(walk->rows[100000].parent, 0u);
    EXPECT_EQ(walk->rows[100000].depth, 1u);
    // Whether a row can open is known from the source, without making its node.
    EXPECT_TRUE(walk->rows[50001].expandable);
    EXPECT_FALSE(walk->rows[50002].expandable);
    EXPECT_EQ(step(walk->rows, 100000, "home"), std::optional<Step>(Move{0}));
    EXPECT_EQ(step(walk->rows, 50001, "right"), std::optional<Step>(Open{"root/folder"}));

    walk = walk_forest(roots, {"root", "root/folder"});
    ASSERT_EQ(walk->rows.size(), 100002u);
    // Only the folder just opened was made; reading labels and taking steps over the closed list
    // above made none.
    EXPECT_EQ(source->made, 1u);
    EXPECT_TRUE(walk->rows[50001].open);
    EXPECT_TRUE(walk->rows[50002].loading());
    EXPECT_EQ(walk->rows[50002].parent, 50001u);
    EXPECT_EQ(walk->loading, std::vector<size_t>{50002});
    // The loading row at 50002 pushes later rows down by one, so child 50001 is now at row 50003
    // instead of 50002.
    EXPECT_EQ(walk->rows[50003].label(), "50001");
    EXPECT_EQ(step(walk->rows, 50001, "down"), std::optional<Step>(Move{50003}));
}

TEST(TreeModel, SearchesLeavesAndDropsGoThroughSources) {
    const MadeForest made;
    const std::vector<TreeNode> plain = forest();
    EXPECT_EQ(made.roots[0].leaves(), plain[0].leaves());
    for (const char* id : {"src/ui/view.cpp", "src/lazy", "src/ui/empty", "README", "missing"}) {
        SCOPED_TRACE(id);
        const TreeNode* found = find(made.roots, id);
        // Compared with the plain forest, which also covers the id that neither has; the label is
        // read only for a node that was found.
        ASSERT_EQ(found != nullptr, find(plain, id) != nullptr);
        if (found) {
            EXPECT_EQ(found->label, find(plain, id)->label);
        }
    }
    EXPECT_FALSE(can_drop(made.roots, "src", "src/ui/view.cpp"));
    EXPECT_TRUE(can_drop(made.roots, "src/ui", "src/app.cpp"));
    EXPECT_EQ(check_state(made.roots[0], {{"src/app.cpp"}}), CheckState::Mixed);
    // Asked for all its children at once, a source makes each once.
    const size_t before = made.src->made;
    ASSERT_EQ(made.roots[0].loaded().size(), 3u);
    EXPECT_EQ(made.roots[0].loaded()[2].id, "src/lazy");
    (void)made.roots[0].loaded();
    // loaded() has been called several times since, but its three children were made only once.
    EXPECT_EQ(made.src->made, before + 3);
}

TEST(TreeModel, KeyboardSteps) {
    const std::vector<TreeNode> roots = forest();
    // src+ / app.cpp / ui> / lazy+ / * / README
    const auto rows = walked(roots, {"src", "src/lazy"});
    struct Case {
        const char* name;
        size_t cursor;
        const char* key;
        std::optional<Step> want;
    };
    // Rows are 0 to 5 and row 4 is the loading row, which the cursor passes over: down from 3
    // gives 5, and up from 5 gives 3. Left closes an open folder first and otherwise goes to the
    // parent. Right on the open pending folder does nothing, as its only child row is the loading
    // one.
    const Case cases[] = {
        {"down", 0, "down", Move{1}},
        {"down skips the loading row", 3, "down", Move{5}},
        {"up skips the loading row", 5, "up", Move{3}},
        {"up at the top", 0, "up", std::nullopt},
        {"down at the bottom", 5, "down", std::nullopt},
        {"home", 4, "home", Move{0}},
        {"end", 1, "end", Move{5}},
        {"left on an open folder closes it", 0, "left", Close{"src"}},
        {"left on a child goes to its parent", 2, "left", Move{0}},
        {"left on a loading row goes to its parent", 4, "left", Move{3}},
        {"left on a root leaf", 5, "left", std::nullopt},
        {"right on a closed folder opens it", 2, "right", Open{"src/ui"}},
        {"right on an open folder goes to its first child", 0, "right", Move{1}},
        {"right on an open pending folder stays", 3, "right", std::nullopt},
        {"right on a leaf", 1, "right", std::nullopt},
        {"other keys", 1, "a", std::nullopt},
        {"a cursor past the end", 6, "up", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(step(rows, c.cursor, c.key), c.want);
    }
}

TEST(TreeModel, HomeAndEndMoveInwardFromLoadingRows) {
    std::vector<TreeNode> roots;
    roots.push_back(TreeNode("a", "a").pending());
    const auto rows = walked(roots, {"a"});  // a+ / *
    // The last row is the loading row, so the end key settles on the nearest real row before it.
    EXPECT_EQ(step(rows, 1, "end"), std::optional<Step>(Move{0}));
    // Home gives a move even when the cursor is already there, unlike up at the top, which gives
    // nothing.
    EXPECT_EQ(step(rows, 0, "home"), std::optional<Step>(Move{0}));
}

TEST(TreeModel, WhereDropsMayLand) {
    const std::vector<TreeNode> roots = forest();
    struct Case {
        const char* dragged;
        const char* target;
        bool want;
    };
    // A drop is refused if the dragged id is unknown or if the target lies in the dragged node's
    // subtree, the node itself included. Dropping onto the current parent is allowed.
    const Case cases[] = {
        {"src", "src/ui/view.cpp", false},  // into its own subtree
        {"src", "src", false},              // onto itself
        {"src/ui", "src", true},            // onto its parent
        {"src/ui", "src/app.cpp", true},    // onto a sibling
        {"src/lazy", "README", true},       // a pending node has no loaded subtree
        {"ghost", "README", false},         // unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " on " + c.target);
        EXPECT_EQ(can_drop(roots, c.dragged, c.target), c.want);
    }
}

TEST(TreeModel, DropPositionsInARow) {
    struct Case {
        float y;
        bool folder;
        DropAt want;
    };
    // A row 28 px tall at y 100.
    const Case cases[] = {
        {100, true, DropAt::Before},     {106.9f, true, DropAt::Before}, {107, true, DropAt::Inside},
        {120, true, DropAt::Inside},     {121, true, DropAt::After},     {127.9f, true, DropAt::After},
        {113.9f, false, DropAt::Before}, {114, false, DropAt::After},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // A folder row is split at a quarter and three quarters of its height: 28 / 4 = 7, so
        // Before ends at 107 and After starts at 121. A leaf has no Inside and is split in the
        // middle, at 114. A point exactly on a border belongs to the zone below it.
        EXPECT_EQ(drop_at(c.y, 100, 28, c.folder), c.want);
    }
    EXPECT_EQ(debug_name(DropAt::Inside), "Inside");
}

}  // namespace
}  // namespace nuvo_component::lists::tree::model
