#pragma once
// The data side of the kit's tree: the nodes an owner builds, the three states
// of a node's children, the flattening of the open part of the forest into
// visible rows, the keyboard cursor's moves over them, a node's check state
// from the checked leaves, and where a dragged node may land. Plain values and
// pure functions; the tree view (tree.h) draws and drives them.
//
// A node's loaded children are a shared immutable list, so copying a node (or a
// whole forest) costs a few reference counts: an owner can keep its nodes and
// hand the tree a copy every frame. A list too long to make whole (a folder of
// a million files) can instead come from a NodeSource, which makes a child when
// it is asked for: the tree then makes the nodes of the rows it draws alone.
// Walks are iterative, so a deep tree cannot exhaust the stack.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "components/forms/check.h"
#include "components/primitives/icon.h"
#include "components/primitives/shared_string.h"
#include "components/theme/palette.h"

namespace nuvo_component::lists::tree::model {

using forms::check::CheckState;

// The semantic colour of a node's label and badge.
enum class Tone : uint8_t { Neutral = 0, Accent = 1, Info = 2, Success = 3, Warning = 4, Danger = 5 };
ui::Hsla tone_colour(Tone tone, const theme::palette::Palette& palette);

class TreeNode;
class NodeSource;

// A node's children: none, loaded (possibly an empty list), or not loaded yet.
// Loaded children are a list of nodes, or a source that makes them.
struct Leaf {};
struct Pending {};
struct Loaded {
    std::shared_ptr<const std::vector<TreeNode>> nodes;
    std::shared_ptr<const NodeSource> source;  // instead of `nodes`
};
using Children = std::variant<Leaf, Loaded, Pending>;

class TreeNode {
public:
    // A leaf without icon, badge or tone. The label is shared, so an owner that
    // keeps its labels hands each frame's nodes the same text without copying it.
    TreeNode(SharedString id, SharedString label) : id(std::move(id)), label(std::move(label)) {}

    SharedString id;
    SharedString label;
    std::optional<SharedString> badge;
    std::optional<primitives::icon::IconName> icon;
    std::optional<Tone> tone;

    // Appends `nodes` to loaded children; a leaf or pending node gets exactly these.
    TreeNode& children(std::vector<TreeNode> nodes) &;
    TreeNode&& children(std::vector<TreeNode> nodes) && { return std::move(children(std::move(nodes))); }
    // The same with children made by `source` as they are needed; appended to
    // loaded children, they are all made at once.
    TreeNode& children_from(std::shared_ptr<const NodeSource> source) &;
    TreeNode&& children_from(std::shared_ptr<const NodeSource> source) && {
        return std::move(children_from(std::move(source)));
    }
    // Drops loaded children: they are to be asked for.
    TreeNode& pending() &;
    TreeNode&& pending() && { return std::move(pending()); }

    const Children& children() const { return children_; }
    bool is_leaf() const { return std::holds_alternative<Leaf>(children_); }
    bool is_pending() const { return std::holds_alternative<Pending>(children_); }
    // The loaded children; empty for a leaf or a pending node. Children of a
    // source are all made at the first call (the tree itself never asks).
    std::span<const TreeNode> loaded() const;
    // The source of the loaded children, when they come from one.
    const NodeSource* source() const;

    // The ids of the leaves below, in order: a leaf or pending node is its own
    // single leaf; a loaded node is the leaves of its children.
    std::vector<SharedString> leaves() const;
    // Whether this node or one below it (through loaded children) has `id`.
    bool holds(std::string_view id) const;

private:
    Children children_ = Leaf{};
};

// Children made one at a time: the walk reads of each child only whether it
// is expandable and, for those, its id; the rows in view make their nodes.
// Like a list of nodes, a source never changes once a node holds it, so one
// source stands for one subtree. UI thread only.
class NodeSource {
public:
    virtual ~NodeSource();
    virtual size_t size() const = 0;
    // The child at `index` with its children, made anew each call.
    virtual TreeNode make(size_t index) const = 0;
    // Its id and label as `make` gives them, valid while the source lives.
    virtual std::string_view id(size_t index) const = 0;
    virtual std::string_view label(size_t index) const = 0;
    // Whether its children are not Leaf.
    virtual bool expandable(size_t index) const = 0;

    // The child at `index`, made once and kept while the source lives: the
    // nodes rows are walked through and searched below.
    const TreeNode& kept(size_t index) const;
    // Every child, made once at the first call.
    std::span<const TreeNode> all() const;

private:
    mutable std::unordered_map<size_t, std::unique_ptr<const TreeNode>> kept_;
    mutable std::shared_ptr<const std::vector<TreeNode>> all_;
};

// The first node with `id`, depth first in pre-order through loaded children.
const TreeNode* find(std::span<const TreeNode> nodes, std::string_view id);

// Unchecked when none (or no leaves at all) of the node's leaves are in
// `checked`, Checked when all are, Mixed otherwise.
CheckState check_state(const TreeNode& node, std::span<const SharedString> checked);

// One visible line: a node row, or the loading row under an open pending node.
// A row points at its node, or at the source that makes it, so it is valid
// while the nodes it was walked from are.
struct Row {
    std::optional<uint32_t> parent;      // the row of the parent (of the loading node)
    const TreeNode* node = nullptr;      // the node, when made already
    const NodeSource* source = nullptr;  // else the source that makes it, at `index`
    uint32_t index = 0;
    uint32_t depth = 0;
    bool expandable = false;
    bool open = false;

    // Neither node nor source.
    bool loading() const { return node == nullptr && source == nullptr; }
    // The node's fields; empty for a loading row.
    std::string_view id() const;
    std::string_view label() const;
    SharedString shared_id() const;
    // The node: a copy of the one made already, or made by the source.
    TreeNode made() const;
};

using OpenSet = std::unordered_set<std::string_view>;

// Visible rows as the tree view keeps them: each row on its own, except runs
// of a source's children that are not open, each kept as one record that
// gives its rows when asked. A folder of a million files shown open then costs
// a record, not a million rows, and walking it touches no memory per row.
class RowList {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Row operator[](size_t index) const;

    void push(const Row& row);
    // `count` rows of `source`'s children from `first` on, none of them open.
    void run(const NodeSource& source, uint32_t first, uint32_t count, uint32_t depth, std::optional<uint32_t> parent);

private:
    struct Piece {
        size_t start;
        uint32_t count;
        Row row;  // a run's first row
    };
    std::vector<Piece> pieces_;
    size_t size_ = 0;
};

// The visible rows of a forest, kept with the nodes they point into and the
// open ids they were walked with, so an unchanged frame can use them again.
struct Walk {
    std::shared_ptr<const std::vector<TreeNode>> roots;
    std::vector<SharedString> open;
    RowList rows;
    std::vector<size_t> loading;  // the rows that are loading rows, in order
};

// Walks `roots` with `open` (rows::walk from the top).
std::shared_ptr<const Walk> walk_forest(std::shared_ptr<const std::vector<TreeNode>> roots,
                                        const std::vector<SharedString>& open);

// Whether two forests show the same rows: the roots equal field by field, and
// their children the same lists (a node's list of children never changes, so
// one list means one subtree).
bool same_forest(std::span<const TreeNode> a, std::span<const TreeNode> b);

namespace rows {
// Appends the rows of `nodes` (at `depth`, under the row `parent`) to `out`:
// each node's row, then, when it is open, its loaded children's rows or one
// loading row. Closed nodes hide everything below them.
void walk(std::span<const TreeNode> nodes, const OpenSet& open, size_t depth, std::optional<size_t> parent,
          std::vector<Row>& out);
// The same, with the children of a source that are not open kept as runs.
void walk(std::span<const TreeNode> nodes, const OpenSet& open, size_t depth, std::optional<size_t> parent,
          RowList& out);
}  // namespace rows

// What a navigation key asks for.
struct Move {
    size_t row;
    friend bool operator==(const Move&, const Move&) = default;
};
struct Open {
    SharedString id;
    friend bool operator==(const Open&, const Open&) = default;
};
struct Close {
    SharedString id;
    friend bool operator==(const Close&, const Close&) = default;
};
using Step = std::variant<Move, Open, Close>;

// The outcome of key "up", "down", "home", "end", "left" or "right" with the
// cursor on row `cursor`; none for other keys or when nothing moves. Moves
// never land on a loading row and never wrap.
std::optional<Step> step(std::span<const Row> rows, size_t cursor, std::string_view key);
std::optional<Step> step(const RowList& rows, size_t cursor, std::string_view key);

// Whether the node `dragged` may be dropped on the row of `target`: not on
// itself, not into its own loaded subtree, and only when it exists.
bool can_drop(std::span<const TreeNode> roots, std::string_view dragged, std::string_view target);

// Where a drop lands relative to the target row.
enum class DropAt : uint8_t { Before = 0, Inside = 1, After = 2 };
std::string_view debug_name(DropAt at);

// From the pointer's height in the row: a folder keeps its middle half for
// Inside; the rest (a leaf: all of it) splits at the middle.
DropAt drop_at(float pointer_y, float row_top, float row_height, bool expandable);

}  // namespace nuvo_component::lists::tree::model
