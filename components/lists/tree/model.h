#pragma once
// The data side of the kit's tree: the nodes an owner builds, the three states
// of a node's children, the flattening of the open part of the forest into
// visible rows, the keyboard cursor's moves over them, a node's check state
// from the checked leaves, and where a dragged node may land. Plain values and
// pure functions; the tree view (tree.h) draws and drives them.
//
// A node's loaded children are a shared immutable list, so copying a node (or a
// whole forest) costs a few reference counts: an owner can keep its nodes and
// hand the tree a copy every frame. Walks are iterative, so a deep tree cannot
// exhaust the stack.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// A node's children: none, loaded (possibly an empty list), or not loaded yet.
struct Leaf {};
struct Pending {};
struct Loaded {
    std::shared_ptr<const std::vector<TreeNode>> nodes;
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
    // Drops loaded children: they are to be asked for.
    TreeNode& pending() &;
    TreeNode&& pending() && { return std::move(pending()); }

    const Children& children() const { return children_; }
    bool is_leaf() const { return std::holds_alternative<Leaf>(children_); }
    bool is_pending() const { return std::holds_alternative<Pending>(children_); }
    // The loaded children; empty for a leaf or a pending node.
    std::span<const TreeNode> loaded() const;

    // The ids of the leaves below, in order: a leaf or pending node is its own
    // single leaf; a loaded node is the leaves of its children.
    std::vector<SharedString> leaves() const;
    // Whether this node or one below it (through loaded children) has `id`.
    bool holds(std::string_view id) const;

private:
    Children children_ = Leaf{};
};

// The first node with `id`, depth first in pre-order through loaded children.
const TreeNode* find(std::span<const TreeNode> nodes, std::string_view id);

// Unchecked when none (or no leaves at all) of the node's leaves are in
// `checked`, Checked when all are, Mixed otherwise.
CheckState check_state(const TreeNode& node, std::span<const SharedString> checked);

// One visible line: a node row, or the loading row under an open pending node.
// A row points at its node, so it is valid while the nodes it was walked from are.
struct Row {
    std::optional<size_t> parent;    // the row of the parent (of the loading node)
    const TreeNode* node = nullptr;  // none for a loading row
    bool expandable = false;
    bool open = false;
    size_t depth = 0;

    bool loading() const { return node == nullptr; }
    // The node's fields; empty for a loading row.
    std::string_view id() const { return node ? node->id.view() : std::string_view(); }
    std::string_view label() const { return node ? node->label.view() : std::string_view(); }
};

using OpenSet = std::unordered_set<std::string_view>;

// The visible rows of a forest, kept with the nodes they point into and the
// open ids they were walked with, so an unchanged frame can use them again.
struct Walk {
    std::shared_ptr<const std::vector<TreeNode>> roots;
    std::vector<SharedString> open;
    std::vector<Row> rows;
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
