// Absolutely positioned children: taken out of the flow, placed against their
// parent's padding box by their insets. A child with both left and right insets
// (or top and bottom) and no size of its own stretches between them; otherwise it
// takes its own size or shrinks to fit its content. With no inset on an axis it
// sits at the parent's content-box start.

#include "ui/element/layout/internal.h"

namespace ui::layout {

void place_absolute_children(Ctx& ctx, uint32_t node, const Box& box, Size size, Size& content) {
    const float pad_left = box.border.left;
    const float pad_top = box.border.top;
    const float pad_w = std::max(0.0f, size.width - box.border.left - box.border.right);
    const float pad_h = std::max(0.0f, size.height - box.border.top - box.border.bottom);
    const KnownSize containing{pad_w, pad_h};

    for (uint32_t child : ctx.tree.children(node)) {
        const LayoutStyle& s = ctx.tree.nodes()[child].style;
        if (s.display == DisplayMode::None) {
            hide_subtree(ctx, child);
            continue;
        }
        if (s.position != Position::Absolute) continue;

        Box cb = resolve_box(s, containing, ctx.rem);
        auto l = resolve(s.inset.left, pad_w, ctx.rem);
        auto r = resolve(s.inset.right, pad_w, ctx.rem);
        auto t = resolve(s.inset.top, pad_h, ctx.rem);
        auto b = resolve(s.inset.bottom, pad_h, ctx.rem);

        KnownSize known{cb.width, cb.height};
        if (!known.width && l && r) known.width = pad_w - *l - *r - cb.margin_horizontal();
        if (!known.height && t && b) known.height = pad_h - *t - *b - cb.margin_vertical();
        if (known.width) known.width = cb.clamp_width(*known.width);
        if (known.height) known.height = cb.clamp_height(*known.height);

        AvailableSize avail{
            AvailableSpace::definite(std::max(0.0f, pad_w - l.value_or(0) - r.value_or(0) - cb.margin_horizontal())),
            AvailableSpace::definite(std::max(0.0f, pad_h - t.value_or(0) - b.value_or(0) - cb.margin_vertical()))};
        Size sz = compute(ctx, child, {known, avail, containing, RunMode::ComputeSize});
        sz.width = known.width ? *known.width : cb.clamp_width(sz.width);
        sz.height = known.height ? *known.height : cb.clamp_height(sz.height);

        float x, y;
        if (l) {
            x = pad_left + *l + cb.margin.left;
        } else if (r) {
            x = pad_left + pad_w - *r - cb.margin.right - sz.width;
        } else {
            x = pad_left + box.padding.left + cb.margin.left;
        }
        if (t) {
            y = pad_top + *t + cb.margin.top;
        } else if (b) {
            y = pad_top + pad_h - *b - cb.margin.bottom - sz.height;
        } else {
            y = pad_top + box.padding.top + cb.margin.top;
        }
        Point end = place_child(ctx, child, {x, y}, sz, containing);
        content.width = std::max(content.width, end.x);
        content.height = std::max(content.height, end.y);
    }
}

}  // namespace ui::layout
