// Block layout: in-flow children stacked from the top, each as wide as the
// content box unless it has a width of its own. An automatic width fits the
// widest child but no more than the room offered. Margins do not collapse.

#include <vector>

#include "ui/element/layout/internal.h"

namespace ui::layout {

// Works out a block container's size and, unless only a size is asked for, places its children. A
// first loop gathers the in-flow children and hides those with no display. An unknown width is
// then settled from the widest child, because the height loop needs a definite inner width to
// measure against. Sizing mode returns before anything is placed. Otherwise a last loop walks down
// the same list with the widths and heights already found, and absolute children follow once the
// container's size is final.
Size compute_block(Ctx& ctx, uint32_t node, const Input& in) {
    const LayoutStyle& s = ctx.tree.nodes()[node].style;
    (void)s;
    Box box = resolve_box(ctx.tree.nodes()[node].style, in.parent, ctx.rem);
    const float pbh = box.pb_horizontal();
    const float pbv = box.pb_vertical();

    std::optional<float> inner_w;
    // A known size is a border-box size, so padding and border come off here: 200 with 24 of them
    // leaves 176, and 10 leaves 0, not -14.
    if (in.known.width) inner_w = std::max(0.0f, *in.known.width - pbh);
    std::optional<float> inner_h;
    if (in.known.height) inner_h = std::max(0.0f, *in.known.height - pbv);
    AvailableSpace avail_h = inner_h ? AvailableSpace::definite(*inner_h) : shrink_available(in.available.height, pbv);

    struct Child {
        uint32_t node;
        Box box;
        float width = 0, height = 0;
    };
    std::vector<Child> children;
    for (uint32_t child : ctx.tree.children(node)) {
        const LayoutStyle& cs = ctx.tree.nodes()[child].style;
        if (!is_in_flow(cs)) {
            if (cs.display == DisplayMode::None) hide_subtree(ctx, child);
            continue;
        }
        children.push_back({child, resolve_box(cs, KnownSize{inner_w, inner_h}, ctx.rem)});
    }

    if (!inner_w) {
        AvailableSpace content = in.available.width.kind == AvailableSpace::Kind::MinContent
                                     ? AvailableSpace::min_content()
                                     : AvailableSpace::max_content();
        float widest = 0;
        for (Child& c : children) {
            float w =
                c.box.width
                    ? *c.box.width
                    : compute(ctx, c.node, {{std::nullopt, c.box.height}, {content, avail_h}, {}, RunMode::ComputeSize})
                          .width;
            widest = std::max(widest, c.box.clamp_width(w) + c.box.margin_horizontal());
        }
        if (in.available.width.is_definite()) widest = std::min(widest, std::max(0.0f, in.available.width.value - pbh));
        // The limits apply to the border box, so padding and border are added for the clamp and
        // taken off again after it.
        inner_w = std::max(0.0f, box.clamp_width(widest + pbh) - pbh);
    }
    const KnownSize inner{inner_w, inner_h};

    float y = 0;
    for (Child& c : children) {
        // Resolved a second time because the inner width may have been unknown when the list was
        // built; this box, kept in the child, also supplies the margins for placing.
        Box cb = resolve_box(ctx.tree.nodes()[c.node].style, inner, ctx.rem);
        c.box = cb;
        // With an inner width of 300 and margins of 10 on each side, a child without a width gets
        // 280, subject to its own limits.
        c.width = cb.clamp_width(cb.width.value_or(*inner_w - cb.margin_horizontal()));
        if (cb.height) {
            c.height = cb.clamp_height(*cb.height);
        } else {
            Size sz = compute(
                ctx, c.node,
                {{c.width, std::nullopt}, {AvailableSpace::definite(c.width), avail_h}, inner, RunMode::ComputeSize});
            c.height = cb.clamp_height(sz.height);
        }
        y += cb.margin.top + c.height + cb.margin.bottom;
    }

    Size size{*inner_w + pbh, in.known.height ? *in.known.height : box.clamp_height(y + pbv)};
    if (in.known.width) size.width = *in.known.width;
    if (in.mode == RunMode::ComputeSize) return size;

    const KnownSize final_inner{inner_w, size.height - pbv};
    Size content{0, 0};
    float top = box.border.top + box.padding.top;
    for (Child& c : children) {
        top += c.box.margin.top;
        Point end = place_child(ctx, c.node, {box.border.left + box.padding.left + c.box.margin.left, top},
                                {c.width, c.height}, final_inner);
        top += c.height + c.box.margin.bottom;
        content.width = std::max(content.width, end.x);
        content.height = std::max(content.height, end.y);
    }
    content.width += box.padding.right + box.border.right;
    content.height += box.padding.bottom + box.border.bottom;
    // This has to follow the sizing above, since right and bottom insets are measured from the
    // final box; it may also enlarge `content`.
    place_absolute_children(ctx, node, box, size, content);
    ctx.tree.nodes()[node].layout.content_size = {std::max(content.width, size.width),
                                                  std::max(content.height, size.height)};
    return size;
}

}  // namespace ui::layout
