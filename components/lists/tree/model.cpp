/*
 * Flattens the open part of a forest into visible rows and answers questions about it: searches,
 * leaf lists, check states, key moves and drops. Searches, leaf lists and the row walk step
 * through children with TreeKids, which reads a plain list or a NodeSource alike and sits on an
 * explicit stack instead of recursing. Closed stretches of a source become runs that RowList turns
 * into rows on lookup, without making their nodes. Rows hold bare pointers into nodes and sources,
 * so the forest must outlive them; `walk_forest` returns both together.
 */
#include "components/lists/tree/model.h"

#include <algorithm>

namespace nuvo_component::lists::tree::model {

ui::Hsla tone_colour(Tone tone, const theme::palette::Palette& p) {
    switch (tone) {
        case Tone::Neutral: return p.text_muted;
        case Tone::Accent: return p.on_accent;
        case Tone::Info: return p.info;
        case Tone::Success: return p.success;
        case Tone::Warning: return p.warning;
        case Tone::Danger: return p.danger;
    }
    return p.text_muted;
}

namespace {

// The children of one node being gone through: a list's nodes, or a source's places.
struct TreeKids {
    std::span<const TreeNode> nodes;
    const NodeSource* source = nullptr;
    size_t next = 0;
    size_t end = 0;

    static TreeKids of(std::span<const TreeNode> nodes) { return {nodes, nullptr, 0, nodes.size()}; }
    // Empty for a leaf or pending node.
    static TreeKids of(const TreeNode& node) {
        // Tested first because a Loaded with a source has a null `nodes`, which the next line
        // would dereference.
        if (const NodeSource* s = node.source()) return {{}, s, 0, s->size()};
        if (const auto* l = std::get_if<Loaded>(&node.children())) return of(*l->nodes);
        return {};
    }
    bool done() const { return next >= end; }
    // True for every node that is not a leaf, so also for pending nodes and for loaded ones with
    // an empty list; callers must still check what lies below.
    bool has_children(size_t i) const { return source ? source->expandable(i) : !nodes[i].is_leaf(); }
    std::string_view id(size_t i) const { return source ? source->id(i) : nodes[i].id.view(); }
    // A source's child is made (and kept) only when asked for here.
    const TreeNode& at(size_t i) const { return source ? source->kept(i) : nodes[i]; }
};

// The first node with `id` below `start`, depth first: a source's child is made only when it matches or has children.
const TreeNode* find_under(TreeKids start, std::string_view id) {
    std::vector<TreeKids> stack{start};
    while (!stack.empty()) {
        TreeKids& top = stack.back();
        if (top.done()) {
            stack.pop_back();
            continue;
        }
        const size_t i = top.next++;
        // Comparing before descending gives pre-order, and a source's id is read without making
        // the node. A search that fails makes and keeps each expandable source child it passes.
        if (top.id(i) == id) return &top.at(i);
        if (!top.has_children(i)) continue;
        // `top` may move when the stack grows; it is not used after this.
        TreeKids below = TreeKids::of(top.at(i));
        if (!below.done()) stack.push_back(below);
    }
    return nullptr;
}

}  // namespace

NodeSource::~NodeSource() = default;

const TreeNode& NodeSource::kept(size_t index) const {
    // Once `all` has run, its list answers. Nodes already in `kept_` stay alive, so earlier
    // references remain valid, but a later call may return another object for the same index:
    // compare ids, not addresses.
    if (all_) return (*all_)[index];
    auto& slot = kept_[index];
    if (!slot) slot = std::make_unique<const TreeNode>(make(index));
    return *slot;
}

std::span<const TreeNode> NodeSource::all() const {
    if (!all_) {
        auto made = std::make_shared<std::vector<TreeNode>>();
        made->reserve(size());
        for (size_t i = 0; i < size(); ++i) made->push_back(make(i));
        all_ = std::move(made);
    }
    return *all_;
}

TreeNode& TreeNode::children(std::vector<TreeNode> nodes) & {
    if (std::holds_alternative<Loaded>(children_)) {
        const std::span<const TreeNode> had = loaded();
        // The old list may be shared with copies of this node, so it is copied and left as it was:
        // adding 3 nodes to 2 gives this node a new list of 5 while the copies keep 2. Children of
        // a source are all made here, and the source is given up.
        auto joined = std::make_shared<std::vector<TreeNode>>(had.begin(), had.end());
        joined->insert(joined->end(), std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
        children_ = Loaded{std::move(joined), nullptr};
    } else {
        children_ = Loaded{std::make_shared<const std::vector<TreeNode>>(std::move(nodes)), nullptr};
    }
    return *this;
}

TreeNode& TreeNode::children_from(std::shared_ptr<const NodeSource> source) & {
    // An empty loaded list counts as loaded, so a source added after one is made whole at once.
    // Only a leaf or pending node keeps the source itself.
    if (std::holds_alternative<Loaded>(children_)) {
        const std::span<const TreeNode> more = source->all();
        return children(std::vector<TreeNode>(more.begin(), more.end()));
    }
    children_ = Loaded{nullptr, std::move(source)};
    return *this;
}

TreeNode& TreeNode::pending() & {
    children_ = Pending{};
    return *this;
}

std::span<const TreeNode> TreeNode::loaded() const {
    if (const auto* l = std::get_if<Loaded>(&children_)) return l->source ? l->source->all() : *l->nodes;
    return {};
}

const NodeSource* TreeNode::source() const {
    const auto* l = std::get_if<Loaded>(&children_);
    return l ? l->source.get() : nullptr;
}

std::vector<SharedString> TreeNode::leaves() const {
    // For a loaded folder holding leaf a, pending b and an empty loaded folder c, a is added at
    // the leaf test below, b at the final branch, and c pushes an empty level that is popped,
    // giving a and b.
    if (!std::holds_alternative<Loaded>(children_)) return {id};
    std::vector<SharedString> out;
    // Depth first in child order, with an explicit stack of pending siblings.
    std::vector<TreeKids> stack{TreeKids::of(*this)};
    while (!stack.empty()) {
        TreeKids& top = stack.back();
        if (top.done()) {
            stack.pop_back();
            continue;
        }
        const size_t i = top.next++;
        if (!top.has_children(i)) {
            out.push_back(top.source ? SharedString(top.source->id(i)) : top.nodes[i].id);
            continue;
        }
        const TreeNode& n = top.at(i);
        if (std::holds_alternative<Loaded>(n.children_)) {
            stack.push_back(TreeKids::of(n));
        } else {
            out.push_back(n.id);
        }
    }
    return out;
}

bool TreeNode::holds(std::string_view wanted) const { return find(std::span(this, 1), wanted) != nullptr; }

const TreeNode* find(std::span<const TreeNode> nodes, std::string_view id) {
    return find_under(TreeKids::of(nodes), id);
}

std::string_view Row::id() const {
    if (node) return node->id.view();
    return source ? source->id(index) : std::string_view();
}

std::string_view Row::label() const {
    if (node) return node->label.view();
    return source ? source->label(index) : std::string_view();
}

SharedString Row::shared_id() const {
    if (node) return node->id;
    return source ? SharedString(source->id(index)) : SharedString();
}

TreeNode Row::made() const {
    if (node) return *node;
    // The node made here is not kept by the source, so scrolling through rows does not fill its
    // store.
    return source ? source->make(index) : TreeNode(SharedString(), SharedString());
}

CheckState check_state(const TreeNode& node, std::span<const SharedString> checked) {
    const std::vector<SharedString> leaves = node.leaves();
    std::unordered_set<std::string_view> set(checked.begin(), checked.end());
    const size_t count = static_cast<size_t>(
        std::count_if(leaves.begin(), leaves.end(), [&](const SharedString& l) { return set.contains(l.view()); }));
    // With no leaves 0 would equal 0 and read as Checked, so a zero count is ruled out first.
    // Leaves a, b, c against checked a, c, x count 2 of 3, which is Mixed; x is ignored.
    if (leaves.empty() || count == 0) return CheckState::Unchecked;
    return count == leaves.size() ? CheckState::Checked : CheckState::Mixed;
}

Row RowList::operator[](size_t index) const {
    if (index >= size_) return Row{};
    // Without runs every piece is one row.
    if (pieces_.size() == size_) return pieces_[index].row;
    // Finds the first piece starting after `index`; the one before it holds the row. With pieces
    // starting at 0, 1 and 6, index 4 falls in the piece starting at 1, three rows in. The step
    // back is valid because the first piece starts at 0.
    auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), index, [](size_t i, const Piece& p) { return i < p.start; });
    const Piece& piece = *std::prev(after);
    Row row = piece.row;
    if (index != piece.start) {
        // Only a run spans more than one row, so `source` is set here. Its children may differ in
        // whether they expand, and the stored flag is the first one's.
        row.index += static_cast<uint32_t>(index - piece.start);
        row.expandable = row.source->expandable(row.index);
    }
    return row;
}

void RowList::push(const Row& row) {
    pieces_.push_back({size_, 1, row});
    ++size_;
}

void RowList::run(const NodeSource& source, uint32_t first, uint32_t count, uint32_t depth,
                  std::optional<uint32_t> parent) {
    // An empty piece would upset the test in `operator[]` that takes equal piece and row counts to
    // mean one row per piece.
    if (count == 0) return;
    pieces_.push_back({size_, count, Row{parent, nullptr, &source, first, depth, source.expandable(first), false}});
    size_ += count;
}

namespace {

// Rows appended one by one, a run too.
struct EachRow {
    std::vector<Row>& out;
    size_t size() const { return out.size(); }
    void push(const Row& row) { out.push_back(row); }
    void run(const NodeSource& source, uint32_t first, uint32_t count, uint32_t depth, std::optional<uint32_t> parent) {
        for (uint32_t i = first; i < first + count; ++i)
            out.push_back(Row{parent, nullptr, &source, i, depth, source.expandable(i), false});
    }
};

// `Out` needs `size`, `push` and `run`, which RowList and EachRow both have. Parent links are
// positions in `out`, so a walk that appends to existing rows must be given a `parent` from that
// same list.
template <class Out>
void walk_rows(std::span<const TreeNode> nodes, const OpenSet& open, size_t depth, std::optional<size_t> parent,
               Out& out, std::vector<size_t>* loading) {
    struct Level {
        TreeKids kids;
        uint32_t depth;
        std::optional<uint32_t> parent;
    };
    std::vector<Level> stack{{TreeKids::of(nodes), static_cast<uint32_t>(depth),
                              parent ? std::optional<uint32_t>(static_cast<uint32_t>(*parent)) : std::nullopt}};
    auto opens = [&](const TreeKids& kids, size_t i) {
        return kids.has_children(i) && !open.empty() && open.contains(kids.id(i));
    };
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.kids.done()) {
            stack.pop_back();
            continue;
        }
        const uint32_t d = top.depth;
        const std::optional<uint32_t> up = top.parent;
        // A source's children up to the next open one are one run: the rows
        // in view make their own nodes.
        if (const NodeSource* source = top.kids.source) {
            // Of 10 source children with only child 4 open, this records 0 to 3 as a run, lets 4
            // through as a row of its own with its subtree, and on return records 5 to 9. With
            // nothing open, the rest is one run and the scan is skipped.
            size_t end = top.kids.next;
            if (open.empty()) {
                end = top.kids.end;
            } else {
                while (end < top.kids.end && !opens(top.kids, end)) ++end;
            }
            if (end > top.kids.next) {
                out.run(*source, static_cast<uint32_t>(top.kids.next), static_cast<uint32_t>(end - top.kids.next), d,
                        up);
                top.kids.next = end;
                continue;
            }
        }
        const size_t i = top.kids.next++;
        // Taken before the push, so it is the row this node is about to get and the parent of the
        // rows directly below it.
        const auto index = static_cast<uint32_t>(out.size());
        const bool expandable = top.kids.has_children(i);
        const bool is_open = opens(top.kids, i);
        // For a source this makes and keeps the node, so the pointer stored in the row lasts as
        // long as the source.
        const TreeNode& n = top.kids.at(i);
        out.push(Row{up, &n, nullptr, 0, d, expandable, is_open});
        if (!is_open) continue;
        if (n.is_pending()) {
            if (loading) loading->push_back(out.size());
            out.push(Row{index, nullptr, nullptr, 0, d + 1, false, false});
        } else if (TreeKids kids = TreeKids::of(n); !kids.done()) {
            // `top` may move when the stack grows; it is not used after this.
            stack.push_back({kids, d + 1, index});
        }
    }
}

}  // namespace

namespace rows {

void walk(std::span<const TreeNode> nodes, const OpenSet& open, size_t depth, std::optional<size_t> parent,
          std::vector<Row>& out) {
    EachRow each{out};
    walk_rows(nodes, open, depth, parent, each, nullptr);
}

void walk(std::span<const TreeNode> nodes, const OpenSet& open, size_t depth, std::optional<size_t> parent,
          RowList& out) {
    walk_rows(nodes, open, depth, parent, out, nullptr);
}

}  // namespace rows

std::shared_ptr<const Walk> walk_forest(std::shared_ptr<const std::vector<TreeNode>> roots,
                                        const std::vector<SharedString>& open) {
    auto w = std::make_shared<Walk>();
    w->roots = std::move(roots);
    w->open = open;
    const OpenSet set(w->open.begin(), w->open.end());
    walk_rows(*w->roots, set, 0, std::nullopt, w->rows, &w->loading);
    return w;
}

bool same_forest(std::span<const TreeNode> a, std::span<const TreeNode> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TreeNode& x = a[i];
        const TreeNode& y = b[i];
        if (!(x.id == y.id) || !(x.label == y.label) || x.badge != y.badge || x.icon != y.icon || x.tone != y.tone)
            return false;
        if (x.children().index() != y.children().index()) return false;
        if (x.source() != y.source()) return false;
        // Compares the address of the list, not its contents: non-empty lists built separately
        // read as different even when their nodes match. `loaded` is called only without a source,
        // since it would otherwise make every child.
        if (!x.source() && x.loaded().data() != y.loaded().data()) return false;
    }
    return true;
}

namespace {

// Over a list of rows or the tree view's runs alike.
template <class Rows>
std::optional<Step> step_over(const Rows& rows, size_t cursor, std::string_view key) {
    if (cursor >= rows.size()) return std::nullopt;
    const Row at = rows[cursor];
    auto node_row = [&](size_t i) { return !rows[i].loading(); };
    if (key == "up") {
        for (size_t i = cursor; i-- > 0;)
            if (node_row(i)) return Move{i};
        return std::nullopt;
    }
    if (key == "down") {
        for (size_t i = cursor + 1; i < rows.size(); ++i)
            if (node_row(i)) return Move{i};
        return std::nullopt;
    }
    if (key == "home") {
        for (size_t i = 0; i < rows.size(); ++i)
            if (node_row(i)) return Move{i};
        return std::nullopt;
    }
    if (key == "end") {
        for (size_t i = rows.size(); i-- > 0;)
            if (node_row(i)) return Move{i};
        return std::nullopt;
    }
    if (key == "left") {
        // Left closes an open node first and goes to the parent on the next press; a loading row
        // leads to its pending node. On a closed root nothing happens.
        if (at.open) return Close{at.shared_id()};
        if (at.parent) return Move{*at.parent};
        return std::nullopt;
    }
    if (key == "right") {
        if (at.expandable && !at.open) return Open{at.shared_id()};
        if (at.open && cursor + 1 < rows.size()) {
            const Row next = rows[cursor + 1];
            // An open node with an empty list is followed by a sibling or a shallower row, so the
            // next row counts as its child only when it is deeper. A loading row is deeper but
            // cannot take the cursor.
            if (next.depth > at.depth && !next.loading()) return Move{cursor + 1};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Step> step(std::span<const Row> rows, size_t cursor, std::string_view key) {
    return step_over(rows, cursor, key);
}

std::optional<Step> step(const RowList& rows, size_t cursor, std::string_view key) {
    return step_over(rows, cursor, key);
}

bool can_drop(std::span<const TreeNode> roots, std::string_view dragged, std::string_view target) {
    const TreeNode* d = find(roots, dragged);
    if (!d) return false;
    if (dragged == target) return false;
    // Starts at the children of `d`, since the node itself was ruled out above. `target` is not
    // looked up in `roots`, so an unknown id gives true.
    return find_under(TreeKids::of(*d), target) == nullptr;
}

std::string_view debug_name(DropAt at) {
    switch (at) {
        case DropAt::Before: return "Before";
        case DropAt::Inside: return "Inside";
        case DropAt::After: return "After";
    }
    return "After";
}

DropAt drop_at(float pointer_y, float row_top, float row_height, bool expandable) {
    // A row 24 high at 100 gives 0.25 for a pointer at 106: Inside for a folder, Before for a
    // leaf. At 118 it is 0.75, so After for both. A row without height gives 0, hence Before.
    const float f = row_height > 0 ? (pointer_y - row_top) / row_height : 0;
    if (expandable && f >= 0.25f && f < 0.75f) return DropAt::Inside;
    return f < 0.5f ? DropAt::Before : DropAt::After;
}

}  // namespace nuvo_component::lists::tree::model
