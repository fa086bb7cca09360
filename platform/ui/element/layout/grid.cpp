// Grid layout with n equal columns (and optionally m equal rows): children fill
// the cells row by row. Rows are as tall as their tallest item unless the rows
// are counted and the height is known, in which case they share it equally.
// Items stretch to their cell unless they have a size of their own; align-items
// other than stretch places them inside it.

#include <cmath>
#include <vector>

#include "ui/element/layout/internal.h"

namespace ui::layout {

// Works in passes whose order matters: the column width first, then row heights measured at that
// width, then placement. The style's own width and height are not applied here, only its min and
// max, so a caller that has settled a size must pass it in `known`.
Size compute_grid(Ctx& ctx, uint32_t node, const Input& in) {
    const LayoutStyle& s = ctx.tree.nodes()[node].style;
    Box box = resolve_box(s, in.parent, ctx.rem);
    const float pbh = box.pb_horizontal();
    const float pbv = box.pb_vertical();
    std::optional<float> inner_w;
    if (in.known.width) inner_w = std::max(0.0f, *in.known.width - pbh);
    std::optional<float> inner_h;
    if (in.known.height) inner_h = std::max(0.0f, *in.known.height - pbv);

    std::vector<uint32_t> items;
    for (uint32_t child : ctx.tree.children(node)) {
        const LayoutStyle& cs = ctx.tree.nodes()[child].style;
        // Absolute children match neither branch: they take no cell and wait for
        // place_absolute_children at the end.
        if (is_in_flow(cs)) {
            items.push_back(child);
        } else if (cs.display == DisplayMode::None) {
            hide_subtree(ctx, child);
        }
    }
    // At least one column, so a style without grid_columns neither divides by zero nor wraps `cols
    // - 1` around.
    const size_t cols = std::max<size_t>(1, s.grid_columns);
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows. A larger grid_rows adds empty
    // rows, while a smaller one never drops items.
    const size_t needed_rows = (items.size() + cols - 1) / cols;
    const size_t rows = std::max<size_t>(needed_rows, s.grid_rows);
    const float col_gap = resolve_or_zero(s.column_gap, inner_w, ctx.rem);
    const float row_gap = resolve_or_zero(s.row_gap, inner_h, ctx.rem);
    const float col_gaps = col_gap * static_cast<float>(cols - 1);

    // With no width given, every column gets the outer width of the widest item: 3 columns, widest
    // 40 and gaps of 10 ask for 3 * 40 + 20 = 140.
    if (!inner_w) {
        AvailableSpace content = in.available.width.kind == AvailableSpace::Kind::MinContent
                                     ? AvailableSpace::min_content()
                                     : AvailableSpace::max_content();
        float widest = 0;
        for (uint32_t c : items) {
            // No containing size exists yet, so a fractional item width resolves to none and the
            // item is measured instead.
            Box cb = resolve_box(ctx.tree.nodes()[c].style, {}, ctx.rem);
            float w = cb.width ? *cb.width
                               : compute(ctx, c,
                                         {{std::nullopt, cb.height},
                                          {content, AvailableSpace::max_content()},
                                          {},
                                          RunMode::ComputeSize})
                                     .width;
            widest = std::max(widest, cb.clamp_width(w) + cb.margin_horizontal());
        }
        float total = widest * static_cast<float>(cols) + col_gaps;
        if (in.available.width.is_definite()) total = std::min(total, std::max(0.0f, in.available.width.value - pbh));
        // Min and max apply to the border box, so padding and border are added for the clamp and
        // taken off again.
        inner_w = std::max(0.0f, box.clamp_width(total + pbh) - pbh);
    }
    // An inner width of 320 with two gaps of 10 leaves 300, or 100 for each of 3 columns. Gaps
    // wider than the grid give 0, not a negative width.
    const float col_w = std::max(0.0f, (*inner_w - col_gaps) / static_cast<float>(cols));

    // Row tracks.
    std::vector<float> row_h(rows, 0.0f);
    const bool equal_rows = s.grid_rows > 0 && inner_h;
    if (equal_rows) {
        // The divisor is the real row count, including rows added for surplus items: height 230, 4
        // rows and gaps of 10 give (230 - 30) / 4 = 50.
        float h = std::max(0.0f, (*inner_h - row_gap * static_cast<float>(rows > 0 ? rows - 1 : 0)) /
                                     static_cast<float>(std::max<size_t>(rows, 1)));
        std::fill(row_h.begin(), row_h.end(), h);
    } else {
        for (size_t i = 0; i < items.size(); ++i) {
            Box cb = resolve_box(ctx.tree.nodes()[items[i]].style, KnownSize{col_w, inner_h}, ctx.rem);
            // The width must be settled before the height is asked for, since wrapped content
            // grows taller as it narrows. Placement derives the same width again.
            float w = cb.clamp_width(cb.width.value_or(col_w - cb.margin_horizontal()));
            float h = cb.height ? cb.clamp_height(*cb.height)
                                : cb.clamp_height(compute(ctx, items[i],
                                                          {{w, std::nullopt},
                                                           {AvailableSpace::definite(w), AvailableSpace::max_content()},
                                                           {col_w, inner_h},
                                                           RunMode::ComputeSize})
                                                      .height);
            float& r = row_h[i / cols];
            // Margins count towards the row, so its tallest margin box sets the height.
            r = std::max(r, h + cb.margin_vertical());
        }
    }
    // `rows` is 0 for a grid with no items and no grid_rows; the test keeps the unsigned
    // subtraction from wrapping.
    float rows_total = row_gap * static_cast<float>(rows > 0 ? rows - 1 : 0);
    for (float h : row_h) rows_total += h;

    Size size{*inner_w + pbh, in.known.height ? *in.known.height : box.clamp_height(rows_total + pbv)};
    // A known width is returned untouched. If it is smaller than padding plus border, `inner_w`
    // was raised to 0 and the sum above would exceed it.
    if (in.known.width) size.width = *in.known.width;
    if (in.mode == RunMode::ComputeSize) return size;

    Size content{0, 0};
    float y = box.border.top + box.padding.top;
    for (size_t r = 0; r < rows; ++r) {
        for (size_t col = 0; col < cols; ++col) {
            size_t i = r * cols + col;
            if (i >= items.size()) break;
            float cell_x = box.border.left + box.padding.left + static_cast<float>(col) * (col_w + col_gap);
            KnownSize cell{col_w, row_h[r]};
            const LayoutStyle& cs = ctx.tree.nodes()[items[i]].style;
            // Resolved again because the row height is now known: fractional heights here refer to
            // the cell.
            Box cb = resolve_box(cs, cell, ctx.rem);
            AlignItems align = cs.align_self.value_or(s.align_items);
            float w = cb.clamp_width(cb.width.value_or(col_w - cb.margin_horizontal()));
            float h;
            if (cb.height) {
                h = cb.clamp_height(*cb.height);
            } else if (align == AlignItems::Stretch) {
                // Stretch fills the row less the margins: a row of 50 with margins of 4 and 4
                // gives 42, subject to the item's min and max.
                h = cb.clamp_height(row_h[r] - cb.margin_vertical());
            } else {
                // If the row pass measured this item, the known and available sizes are the same
                // as then, so compute can answer from the node's cache.
                h = cb.clamp_height(compute(ctx, items[i],
                                            {{w, std::nullopt},
                                             {AvailableSpace::definite(w), AvailableSpace::max_content()},
                                             cell,
                                             RunMode::ComputeSize})
                                        .height);
            }
            // Negative when the item is taller than its row; End and Center then move it up past
            // the row's top. With 20 to spare, Center shifts it by 10.
            float space = row_h[r] - h - cb.margin_vertical();
            float off = align == AlignItems::End ? space : align == AlignItems::Center ? space / 2 : 0;
            Point end = place_child(ctx, items[i], {cell_x + cb.margin.left, y + cb.margin.top + off}, {w, h}, cell);
            content.width = std::max(content.width, end.x);
            content.height = std::max(content.height, end.y);
        }
        // Rows without items still advance `y`, though nothing is placed in them.
        y += row_h[r] + row_gap;
    }
    // The corners collected above are measured from the border-box origin and already include the
    // leading padding and border, so only the trailing side is added. This comes before the
    // absolute children, whose extent gets no such padding.
    content.width += box.padding.right + box.border.right;
    content.height += box.padding.bottom + box.border.bottom;
    place_absolute_children(ctx, node, box, size, content);
    ctx.tree.nodes()[node].layout.content_size = {std::max(content.width, size.width),
                                                  std::max(content.height, size.height)};
    return size;
}

}  // namespace ui::layout
