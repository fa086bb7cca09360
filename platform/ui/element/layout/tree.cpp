/*
 * Stores a frame's nodes in flat arrays and turns their styles into boxes. LayoutTree::compute
 * settles the root's size and hands it to layout::compute, which sends each node to the function
 * for its display mode; those functions call back into layout::compute to size children and into
 * place_child to place them. Size-only answers are kept in a small cache on each node, while
 * placing runs write `bounds` and `content_size`. Once the boxes relative to their parents are
 * final, a last walk sums them into absolute origins.
 */
#include "ui/element/layout/tree.h"

#include "ui/element/layout/internal.h"

namespace ui {

// Children must already be in the tree, as their ids are indices into `nodes_`. Their indices are
// appended as one contiguous run of `child_ids_`, which first_child and child_count describe, so
// the list cannot grow afterwards.
LayoutId LayoutTree::add(const LayoutStyle& style, std::span<const LayoutId> children) {
    Node n;
    n.style = style;
    n.first_child = static_cast<uint32_t>(child_ids_.size());
    n.child_count = static_cast<uint32_t>(children.size());
    for (LayoutId c : children) child_ids_.push_back(c.index);
    nodes_.push_back(std::move(n));
    return {static_cast<uint32_t>(nodes_.size() - 1)};
}

// The callback is used by compute_leaf, which compute picks only for a childless node with Block
// display.
LayoutId LayoutTree::add_measured(const LayoutStyle& style, MeasureFn measure) {
    LayoutId id = add(style, {});
    nodes_[id.index].measure = std::move(measure);
    return id;
}

// Ids handed out earlier are invalid after this, because indices start again from 0.
void LayoutTree::clear() {
    nodes_.clear();
    child_ids_.clear();
    absolute_.clear();
    measure_calls_ = 0;
}

// `absolute_` must already have an entry for each node. A parent's origin is stored before its
// children are visited, since theirs build on it.
void LayoutTree::place_absolute(uint32_t node, Point parent_origin) {
    Point at = parent_origin + nodes_[node].layout.bounds.origin;
    absolute_[node] = at;
    for (uint32_t c : children(node)) place_absolute(c, at);
}

void LayoutTree::compute(LayoutId root, AvailableSize available, float rem_size, Point origin) {
    // The destructor does the final walk, so it runs on both the early return for a hidden root
    // and the normal end. In the latter case it runs after the root's bounds are written.
    struct Place {
        LayoutTree& t;
        LayoutId root;
        Point origin;
        ~Place() {
            t.absolute_.resize(t.nodes_.size());
            t.place_absolute(root.index, origin);
        }
    } place{*this, root, origin};
    measure_calls_ = 0;
    // Cache entries are matched by known and available sizes, not by rem size, so answers from an
    // earlier compute must not survive into this one.
    for (Node& n : nodes_) n.cache_used = n.cache_next = 0;
    layout::Ctx ctx{*this, rem_size};
    KnownSize parent;
    if (available.width.is_definite()) parent.width = available.width.value;
    if (available.height.is_definite()) parent.height = available.height.value;
    const LayoutStyle& s = nodes_[root.index].style;
    if (s.display == DisplayMode::None) {
        layout::hide_subtree(ctx, root.index);
        return;
    }
    layout::Box box = layout::resolve_box(s, parent, rem_size);
    KnownSize known{box.width, box.height};
    // A block root fills the width offered, as the root of a document does.
    if (!known.width && s.display == DisplayMode::Block && available.width.is_definite())
        known.width = std::max(0.0f, available.width.value - box.margin_horizontal());
    if (known.width) known.width = box.clamp_width(*known.width);
    if (known.height) known.height = box.clamp_height(*known.height);
    Size size = layout::compute(ctx, root.index, {known, available, parent, layout::RunMode::PerformLayout});
    // The margin offset makes `origin` the corner of the root's margin box rather than of its
    // border box.
    nodes_[root.index].layout.bounds = {{box.margin.left, box.margin.top}, size};
}

}  // namespace ui

namespace ui::layout {

Box resolve_box(const LayoutStyle& s, KnownSize parent, float rem) {
    Box b;
    auto edges = [&](const EdgeLengths& e) {
        return Edges{resolve_or_zero(e.top, parent.width, rem), resolve_or_zero(e.right, parent.width, rem),
                     resolve_or_zero(e.bottom, parent.width, rem), resolve_or_zero(e.left, parent.width, rem)};
    };
    b.margin = edges(s.margin);
    b.padding = edges(s.padding);
    b.border = s.border;
    b.width = resolve(s.width, parent.width, rem);
    b.height = resolve(s.height, parent.height, rem);
    b.min_width = resolve(s.min_width, parent.width, rem);
    b.min_height = resolve(s.min_height, parent.height, rem);
    // An unset maximum becomes infinity so that the clamps need no special case. An unset minimum
    // stays empty, and the clamps then fall back to padding plus border.
    b.max_width = resolve(s.max_width, parent.width, rem).value_or(infinity);
    b.max_height = resolve(s.max_height, parent.height, rem).value_or(infinity);
    return b;
}

namespace {

bool cache_lookup(LayoutTree::Node& n, const Input& in, Size& out) {
    for (uint8_t i = 0; i < n.cache_used; ++i) {
        const auto& e = n.cache[i];
        if (e.known == in.known && e.available == in.available) {
            out = e.result;
            return true;
        }
    }
    // A measured leaf that fit within max-content space gives the same answer in any
    // definite width at least as wide: wrapping never starts before the text's end.
    if (n.measure && in.available.width.is_definite()) {
        // For example, text that came out 120 wide in max-content space answers a request for 200,
        // but not one for 100, where it may have to wrap.
        for (uint8_t i = 0; i < n.cache_used; ++i) {
            const auto& e = n.cache[i];
            if (e.known == in.known && e.available.width.kind == AvailableSpace::Kind::MaxContent &&
                e.available.height == in.available.height && e.result.width <= in.available.width.value) {
                out = e.result;
                return true;
            }
        }
    }
    return false;
}

void cache_store(LayoutTree::Node& n, const Input& in, Size result) {
    n.cache[n.cache_next] = {in.known, in.available, result};
    // The slots form a ring: after 8 results the next one overwrites the oldest, while
    // `cache_used` stays at 8.
    n.cache_next = static_cast<uint8_t>((n.cache_next + 1) % LayoutTree::cache_slots);
    if (n.cache_used < LayoutTree::cache_slots) ++n.cache_used;
}

}  // namespace

Size compute(Ctx& ctx, uint32_t node, const Input& in) {
    auto& n = ctx.tree.nodes()[node];
    // Both sides fixed by the parent: nothing to ask, unless the subtree must be placed.
    if (in.mode == RunMode::ComputeSize && in.known.width && in.known.height)
        return {*in.known.width, *in.known.height};
    Size out;
    // Placing runs skip the cache both here and when storing: an entry holds only a size, and
    // returning it would leave the subtree without positions.
    if (in.mode == RunMode::ComputeSize && cache_lookup(n, in, out)) return out;

    switch (n.style.display) {
        case DisplayMode::None: hide_subtree(ctx, node); return {};
        case DisplayMode::Flex: out = compute_flex(ctx, node, in); break;
        case DisplayMode::Grid: out = compute_grid(ctx, node, in); break;
        case DisplayMode::Block:
            out = n.child_count == 0 ? compute_leaf(ctx, node, in) : compute_block(ctx, node, in);
            break;
    }
    if (in.mode == RunMode::ComputeSize) cache_store(ctx.tree.nodes()[node], in, out);
    return out;
}

void hide_subtree(Ctx& ctx, uint32_t node) {
    // Clears boxes left by an earlier compute. With zero bounds, hidden nodes get the absolute
    // origin of the parent of the hidden subtree.
    ctx.tree.nodes()[node].layout = {};
    for (uint32_t c : ctx.tree.children(node)) hide_subtree(ctx, c);
}

// Both sides are passed as known, so the size returned by the child's own layout is not needed.
// `origin` is the border-box corner with the leading margin already included, so only the trailing
// margin is added: 20 + 100 + 8 gives 128.
Point place_child(Ctx& ctx, uint32_t child, Point origin, Size size, KnownSize parent_inner) {
    auto& n = ctx.tree.nodes()[child];
    n.layout.bounds = {origin, size};
    compute(ctx, child,
            {{size.width, size.height},
             {AvailableSpace::definite(size.width), AvailableSpace::definite(size.height)},
             parent_inner,
             RunMode::PerformLayout});
    Box box = resolve_box(ctx.tree.nodes()[child].style, parent_inner, ctx.rem);
    return {origin.x + size.width + box.margin.right, origin.y + size.height + box.margin.bottom};
}

Size compute_leaf(Ctx& ctx, uint32_t node, const Input& in) {
    auto& n = ctx.tree.nodes()[node];
    Box box = resolve_box(n.style, in.parent, ctx.rem);
    Size size{in.known.width.value_or(0.0f), in.known.height.value_or(0.0f)};
    // Skipped when both sides are known, as in a call from place_child, so placing a leaf does not
    // run its callback again.
    if (!(in.known.width && in.known.height) && n.measure) {
        KnownSize inner;
        // The callback works in content-box sizes: a known width of 100 with padding of 8 on each
        // side becomes 84. The padding and border are added back to its answer below.
        if (in.known.width) inner.width = std::max(0.0f, *in.known.width - box.pb_horizontal());
        if (in.known.height) inner.height = std::max(0.0f, *in.known.height - box.pb_vertical());
        AvailableSize avail{shrink_available(in.available.width, box.pb_horizontal()),
                            shrink_available(in.available.height, box.pb_vertical())};
        // A known side replaces the offered space, so the callback sees the same number in both
        // arguments.
        if (inner.width) avail.width = AvailableSpace::definite(*inner.width);
        if (inner.height) avail.height = AvailableSpace::definite(*inner.height);
        ctx.tree.count_measure();
        // The callback must not add nodes to this tree: `n` and the callback itself live in
        // `nodes_`, which may move when it grows.
        Size m = n.measure(inner, avail);
        if (!in.known.width) size.width = box.clamp_width(m.width + box.pb_horizontal());
        if (!in.known.height) size.height = box.clamp_height(m.height + box.pb_vertical());
    } else {
        // Without a callback the content is empty, so an open side shrinks to padding plus border,
        // or to the minimum size if that is larger.
        if (!in.known.width) size.width = box.clamp_width(box.pb_horizontal());
        if (!in.known.height) size.height = box.clamp_height(box.pb_vertical());
    }
    if (in.mode == RunMode::PerformLayout) {
        Size content{box.padding.left + box.border.left, box.padding.top + box.border.top};
        place_absolute_children(ctx, node, box, size, content);
        ctx.tree.nodes()[node].layout.content_size = {std::max(content.width, size.width),
                                                      std::max(content.height, size.height)};
    }
    return size;
}

}  // namespace ui::layout
