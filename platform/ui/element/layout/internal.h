#pragma once
// Shared by the layout modes only: how a node is asked for its size, and the
// resolved box of a node (margins, padding, border, min/max) in pixels.

#include <algorithm>
#include <limits>
#include <optional>

#include "ui/element/layout/tree.h"

namespace ui::layout {

inline constexpr float infinity = std::numeric_limits<float>::infinity();

// ComputeSize answers a size only; PerformLayout also places the children.
enum class RunMode : uint8_t { ComputeSize, PerformLayout };

struct Input {
    KnownSize known;          // border-box sizes already decided
    AvailableSize available;  // room for the border box
    KnownSize parent;         // the containing box, for percentages
    RunMode mode = RunMode::ComputeSize;
};

struct Ctx {
    LayoutTree& tree;
    float rem;
};

// Resolves a length against a containing size; none when it is automatic or a
// fraction of an unknown size.
inline std::optional<float> resolve(Length l, std::optional<float> parent, float rem) {
    switch (l.kind) {
        case Length::Kind::Auto: return std::nullopt;
        case Length::Kind::Px: return l.value;
        case Length::Kind::Rem: return l.value * rem;
        case Length::Kind::Fraction:
            if (parent) return l.value * *parent;
            return std::nullopt;
    }
    return std::nullopt;
}
inline float resolve_or_zero(Length l, std::optional<float> parent, float rem) {
    return resolve(l, parent, rem).value_or(0.0f);
}

struct Box {
    Edges margin;
    Edges padding;
    Edges border;
    std::optional<float> width, height;
    std::optional<float> min_width, min_height;  // none: automatic
    float max_width = infinity, max_height = infinity;

    float pb_horizontal() const { return padding.left + padding.right + border.left + border.right; }
    float pb_vertical() const { return padding.top + padding.bottom + border.top + border.bottom; }
    float margin_horizontal() const { return margin.left + margin.right; }
    float margin_vertical() const { return margin.top + margin.bottom; }
    // Clamps a border-box size by min (automatic: the padding and border) and max.
    float clamp_width(float w) const {
        return std::max(std::min(w, max_width), std::max(min_width.value_or(0.0f), pb_horizontal()));
    }
    float clamp_height(float h) const {
        return std::max(std::min(h, max_height), std::max(min_height.value_or(0.0f), pb_vertical()));
    }
};

// Padding and margins resolve against the containing width on both sides, as in CSS.
Box resolve_box(const LayoutStyle& s, KnownSize parent, float rem);

// Asks a node for its border-box size (and places its subtree in PerformLayout).
Size compute(Ctx& ctx, uint32_t node, const Input& in);

Size compute_flex(Ctx& ctx, uint32_t node, const Input& in);
Size compute_grid(Ctx& ctx, uint32_t node, const Input& in);
Size compute_block(Ctx& ctx, uint32_t node, const Input& in);
Size compute_leaf(Ctx& ctx, uint32_t node, const Input& in);

// Places the absolutely positioned children of a node whose border box is `size`,
// and widens `content` to cover them.
void place_absolute_children(Ctx& ctx, uint32_t node, const Box& box, Size size, Size& content);

// Places one in-flow child at `origin` with its final border-box `size` and runs its
// own layout; returns the far corner of its margin box for the content size.
Point place_child(Ctx& ctx, uint32_t child, Point origin, Size size, KnownSize parent_inner);

// Zeroes the boxes of a subtree that is not displayed.
void hide_subtree(Ctx& ctx, uint32_t node);

inline float available_inner(AvailableSpace a, float pb) {
    return a.is_definite() ? std::max(0.0f, a.value - pb) : infinity;
}
inline AvailableSpace shrink_available(AvailableSpace a, float by) {
    if (!a.is_definite()) return a;
    return AvailableSpace::definite(std::max(0.0f, a.value - by));
}
inline bool is_in_flow(const LayoutStyle& s) {
    return s.display != DisplayMode::None && s.position != Position::Absolute;
}

}  // namespace ui::layout
