#pragma once
// The layout tree of one frame: elements add their nodes children first (post
// order), the window computes the root against the viewport, and each element
// reads back its box. Layout is a pure function of the styles, the available size,
// the rem size and the measure callbacks of leaves (text, custom elements).
//
// Modes: block (children stacked top to bottom, each filling the width), flex
// (CSS flexbox: direction, wrap, grow, shrink, basis, min/max, align, justify,
// align-content, separate gaps, reversed directions), grid (n equal columns and
// optionally m equal rows, row-major placement) and absolute children with insets.
// Deliberate deviations from CSS:
// - sizes are border-box; block margins do not collapse;
// - automatic margins count as 0; baseline alignment is start alignment;
// - an absolute child's static position is its parent's content-box corner;
// - no aspect ratio, no grid spans or named areas; positions are not pixel-rounded.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "ui/base/geometry.h"
#include "ui/element/layout/style.h"

namespace ui {

struct LayoutId {
    uint32_t index = UINT32_MAX;
    bool valid() const { return index != UINT32_MAX; }
    friend bool operator==(LayoutId, LayoutId) = default;
};

// Given what the parent already fixed and the space it offers, a leaf answers
// its content size (inside its padding and border).
using MeasureFn = std::function<Size(KnownSize known, AvailableSize available)>;

struct NodeLayout {
    Bounds bounds;      // border box, relative to the parent's border box
    Size content_size;  // extent of the children (plus end padding), for scrolling
};

class LayoutTree {
public:
    LayoutId add(const LayoutStyle& style, std::span<const LayoutId> children = {});
    LayoutId add_measured(const LayoutStyle& style, MeasureFn measure);

    // Lays out the subtree of `root` against the available size; the root's own
    // percentages resolve against that size when it is definite. `origin` places
    // the root's margin box, for the absolute positions below.
    void compute(LayoutId root, AvailableSize available, float rem_size, Point origin = {});
    // A node's border-box origin in the coordinates of its root's origin.
    Point absolute_origin(LayoutId id) const { return absolute_[id.index]; }

    const NodeLayout& layout(LayoutId id) const { return nodes_[id.index].layout; }
    const LayoutStyle& style(LayoutId id) const { return nodes_[id.index].style; }
    size_t size() const { return nodes_.size(); }
    // How many times measure callbacks ran in the last compute (for tests of the cache).
    size_t measure_calls() const { return measure_calls_; }
    void clear();

    // The node records are the modes' working data; only layout/ reaches in.
    struct CacheEntry {
        KnownSize known;
        AvailableSize available;
        Size result;
    };
    static constexpr size_t cache_slots = 8;
    struct Node {
        LayoutStyle style;
        uint32_t first_child = 0;
        uint32_t child_count = 0;
        MeasureFn measure;
        NodeLayout layout;
        CacheEntry cache[cache_slots];
        uint8_t cache_used = 0;
        uint8_t cache_next = 0;
    };
    std::vector<Node>& nodes() { return nodes_; }
    std::span<const uint32_t> children(uint32_t node) const {
        const Node& n = nodes_[node];
        return {child_ids_.data() + n.first_child, n.child_count};
    }
    void count_measure() { ++measure_calls_; }

private:
    std::vector<Node> nodes_;
    std::vector<uint32_t> child_ids_;
    std::vector<Point> absolute_;
    size_t measure_calls_ = 0;
    void place_absolute(uint32_t node, Point parent_origin);
};

}  // namespace ui
