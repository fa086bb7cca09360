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

TreeNode& TreeNode::children(std::vector<TreeNode> nodes) & {
    if (const auto* loaded = std::get_if<Loaded>(&children_)) {
        auto joined = std::make_shared<std::vector<TreeNode>>(*loaded->nodes);
        joined->insert(joined->end(), std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
        children_ = Loaded{std::move(joined)};
    } else {
        children_ = Loaded{std::make_shared<const std::vector<TreeNode>>(std::move(nodes))};
    }
    return *this;
}

TreeNode& TreeNode::pending() & {
    children_ = Pending{};
    return *this;
}

std::span<const TreeNode> TreeNode::loaded() const {
    if (const auto* l = std::get_if<Loaded>(&children_)) return *l->nodes;
    return {};
}

std::vector<SharedString> TreeNode::leaves() const {
    std::vector<SharedString> out;
    // Depth first in child order, with an explicit stack of pending siblings.
    std::vector<std::span<const TreeNode>> stack;
    if (!std::holds_alternative<Loaded>(children_)) return {id};
    stack.push_back(loaded());
    while (!stack.empty()) {
        std::span<const TreeNode>& top = stack.back();
        if (top.empty()) {
            stack.pop_back();
            continue;
        }
        const TreeNode& n = top.front();
        top = top.subspan(1);
        if (std::holds_alternative<Loaded>(n.children_)) {
            stack.push_back(n.loaded());
        } else {
            out.push_back(n.id);
        }
    }
    return out;
}

bool TreeNode::holds(std::string_view wanted) const { return find(std::span(this, 1), wanted) != nullptr; }

const TreeNode* find(std::span<const TreeNode> nodes, std::string_view id) {
    std::vector<std::span<const TreeNode>> stack{nodes};
    while (!stack.empty()) {
        std::span<const TreeNode>& top = stack.back();
        if (top.empty()) {
            stack.pop_back();
            continue;
        }
        const TreeNode& n = top.front();
        top = top.subspan(1);
        if (n.id == id) return &n;
        if (auto kids = n.loaded(); !kids.empty()) stack.push_back(kids);
    }
    return nullptr;
}

CheckState check_state(const TreeNode& node, std::span<const SharedString> checked) {
    const std::vector<SharedString> leaves = node.leaves();
    std::unordered_set<std::string_view> set(checked.begin(), checked.end());
    const size_t count = static_cast<size_t>(
        std::count_if(leaves.begin(), leaves.end(), [&](const SharedString& l) { return set.contains(l.view()); }));
    if (leaves.empty() || count == 0) return CheckState::Unchecked;
    return count == leaves.size() ? CheckState::Checked : CheckState::Mixed;
}

namespace rows {

void walk(std::span<const TreeNode> nodes, const OpenSet& open, size_t depth, std::optional<size_t> parent,
          std::vector<Row>& out) {
    struct Level {
        std::span<const TreeNode> rest;
        size_t depth;
        std::optional<size_t> parent;
    };
    std::vector<Level> stack{{nodes, depth, parent}};
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.rest.empty()) {
            stack.pop_back();
            continue;
        }
        const TreeNode& n = top.rest.front();
        top.rest = top.rest.subspan(1);
        const size_t index = out.size();
        const size_t d = top.depth;
        const bool expandable = !n.is_leaf();
        const bool is_open = expandable && !open.empty() && open.contains(n.id.view());
        out.push_back(Row{top.parent, &n, expandable, is_open, d});
        if (!is_open) continue;
        if (n.is_pending()) {
            out.push_back(Row{index, nullptr, false, false, d + 1});
        } else if (auto kids = n.loaded(); !kids.empty()) {
            // `top` may move when the stack grows; it is not used after this.
            stack.push_back({kids, d + 1, index});
        }
    }
}

}  // namespace rows

std::shared_ptr<const Walk> walk_forest(std::shared_ptr<const std::vector<TreeNode>> roots,
                                        const std::vector<SharedString>& open) {
    auto w = std::make_shared<Walk>();
    w->roots = std::move(roots);
    w->open = open;
    const OpenSet set(w->open.begin(), w->open.end());
    rows::walk(*w->roots, set, 0, std::nullopt, w->rows);
    for (size_t i = 0; i < w->rows.size(); ++i)
        if (w->rows[i].loading()) w->loading.push_back(i);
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
        if (x.loaded().data() != y.loaded().data()) return false;
    }
    return true;
}

std::optional<Step> step(std::span<const Row> rows, size_t cursor, std::string_view key) {
    if (cursor >= rows.size()) return std::nullopt;
    const Row& at = rows[cursor];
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
        if (at.open) return Close{at.node->id};
        if (at.parent) return Move{*at.parent};
        return std::nullopt;
    }
    if (key == "right") {
        if (at.expandable && !at.open) return Open{at.node->id};
        if (at.open && cursor + 1 < rows.size()) {
            const Row& next = rows[cursor + 1];
            if (next.depth > at.depth && !next.loading()) return Move{cursor + 1};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool can_drop(std::span<const TreeNode> roots, std::string_view dragged, std::string_view target) {
    const TreeNode* d = find(roots, dragged);
    if (!d) return false;
    if (dragged == target) return false;
    auto kids = d->loaded();
    if (kids.empty()) return true;
    return find(kids, target) == nullptr;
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
    const float f = row_height > 0 ? (pointer_y - row_top) / row_height : 0;
    if (expandable && f >= 0.25f && f < 0.75f) return DropAt::Inside;
    return f < 0.5f ? DropAt::Before : DropAt::After;
}

}  // namespace nuvo_component::lists::tree::model
