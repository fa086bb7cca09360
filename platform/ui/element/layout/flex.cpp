// Flexbox, in the order of the CSS algorithm: collect items, determine their
// base and hypothetical sizes, break lines, resolve flexible lengths, size and
// align the cross axis, distribute along the main axis, then place. Main and
// cross are resolved once from the direction, so the phases never speak of x
// and y. Fields ending in _a and _b are the start and end edges of an axis.
//
// Supported: all four directions, nowrap / wrap / wrap-reverse, grow, shrink
// (scaled by base size), basis, min/max with the automatic minimum (an item with
// visible overflow does not shrink below its min-content size), align-items,
// align-self, align-content, justify-content and separate row and column gaps.
// Automatic margins count as 0 and baseline alignment is start alignment.

#include <cmath>
#include <vector>

#include "ui/element/layout/internal.h"

namespace ui::layout {
namespace {

// Lays out a flex container by passing one `Container` and one list of `FlexItem`s through a chain
// of phases, each reading the fields that earlier ones filled in. Lines are only index ranges into
// that list, so items are never moved or copied between phases. Two container sizes may start
// unset: the inner main size is settled after line breaking, the inner cross size in
// `determine_cross_sizes`, and the alignment phases dereference both. A sizing run stops before
// alignment; a full run goes on to place the children and record the content size.
struct Axes {
    bool row;      // main axis is horizontal
    bool reverse;  // main start is at the end
    bool wrap_reverse;
};

// The working record of one in-flow child. Sizes are border-box sizes and leave margins out; the
// `outer_` methods add them. Each group of fields is written by the phase named above it and holds
// only its default before that phase has run.
struct FlexItem {
    uint32_t node = 0;
    // collect
    Box box;
    // The _a margins are the left or top ones even in a reversed direction; the mirroring happens
    // later, in `align_main` and `align_cross`.
    float margin_main_a = 0, margin_main_b = 0, margin_cross_a = 0, margin_cross_b = 0;
    std::optional<float> size_main, size_cross;  // specified border-box sizes
    std::optional<float> min_main_spec;          // none: automatic
    float max_main = infinity, min_cross = 0, max_cross = infinity;
    float pb_main = 0, pb_cross = 0;
    AlignItems align = AlignItems::Stretch;
    float grow = 0, shrink = 1;
    bool scroll_main = false;  // overflow other than visible on the main axis
    // base size
    float flex_base = 0;
    float min_main = 0;
    float hypothetical_main = 0;
    // resolve flexible lengths
    float target_main = 0;
    bool frozen = false;
    // Clamped size minus the size asked for, in the current round: above 0 when the minimum raised
    // the item, below 0 when the maximum cut it.
    float violation = 0;
    // cross size
    float hypothetical_cross = 0;
    float target_cross = 0;
    // position
    float offset_main = 0;
    float offset_cross = 0;

    float outer_hypothetical_main() const { return hypothetical_main + margin_main_a + margin_main_b; }
    float outer_target_main() const { return target_main + margin_main_a + margin_main_b; }
    float outer_hypothetical_cross() const { return hypothetical_cross + margin_cross_a + margin_cross_b; }
};

// A half-open range [begin, end) of item indices. The lines follow one another without holes and
// together cover the whole list, so an empty list has no lines.
struct FlexLine {
    size_t begin = 0;
    size_t end = 0;
    float cross_size = 0;
    float offset_cross = 0;
};

struct Container {
    Axes axes{};
    Box box;
    float pb_main_a = 0, pb_main_b = 0, pb_cross_a = 0, pb_cross_b = 0;
    // Unset means automatic. `compute_flex` fills in the main one and `determine_cross_sizes` the
    // cross one, and both have to be set before the alignment phases read them.
    std::optional<float> inner_main, inner_cross;  // definite content-box sizes
    AvailableSpace avail_main, avail_cross;        // for the content box
    float gap_main = 0, gap_cross = 0;
    KnownSize inner_known;  // content box as x/y, for children's percentages
};

// x/y helpers: pick the main or cross component of a pair.
float main_of(const Axes& a, float w, float h) { return a.row ? w : h; }
float cross_of(const Axes& a, float w, float h) { return a.row ? h : w; }

Container resolve_container(Ctx& ctx, uint32_t node, const Input& in) {
    const LayoutStyle& s = ctx.tree.nodes()[node].style;
    Container c;
    c.axes.row = s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse;
    c.axes.reverse = s.flex_direction == FlexDirection::RowReverse || s.flex_direction == FlexDirection::ColumnReverse;
    c.axes.wrap_reverse = s.flex_wrap == FlexWrap::WrapReverse;
    c.box = resolve_box(s, in.parent, ctx.rem);
    const Box& b = c.box;
    if (c.axes.row) {
        // As with the margins, _a is the physical left or top side whatever the direction, so the
        // final placing can add it to an offset that is already mirrored.
        c.pb_main_a = b.padding.left + b.border.left;
        c.pb_main_b = b.padding.right + b.border.right;
        c.pb_cross_a = b.padding.top + b.border.top;
        c.pb_cross_b = b.padding.bottom + b.border.bottom;
    } else {
        c.pb_main_a = b.padding.top + b.border.top;
        c.pb_main_b = b.padding.bottom + b.border.bottom;
        c.pb_cross_a = b.padding.left + b.border.left;
        c.pb_cross_b = b.padding.right + b.border.right;
    }
    const float pb_main = c.pb_main_a + c.pb_main_b;
    const float pb_cross = c.pb_cross_a + c.pb_cross_b;
    auto known_main = c.axes.row ? in.known.width : in.known.height;
    auto known_cross = c.axes.row ? in.known.height : in.known.width;
    // Floored at 0 so that a box smaller than its own padding and border doesn't hand a negative
    // size to the later phases.
    if (known_main) c.inner_main = std::max(0.0f, *known_main - pb_main);
    if (known_cross) c.inner_cross = std::max(0.0f, *known_cross - pb_cross);
    c.avail_main = shrink_available(c.axes.row ? in.available.width : in.available.height, pb_main);
    c.avail_cross = shrink_available(c.axes.row ? in.available.height : in.available.width, pb_cross);
    // A size that is already fixed outranks the room offered by the parent, so children are
    // measured against what the container will really have.
    if (c.inner_main) c.avail_main = AvailableSpace::definite(*c.inner_main);
    if (c.inner_cross) c.avail_cross = AvailableSpace::definite(*c.inner_cross);

    // Gaps resolve against the content box; column-gap runs along a row.
    std::optional<float> inner_w =
        in.known.width ? std::optional<float>(std::max(0.0f, *in.known.width - b.pb_horizontal())) : std::nullopt;
    std::optional<float> inner_h =
        in.known.height ? std::optional<float>(std::max(0.0f, *in.known.height - b.pb_vertical())) : std::nullopt;
    float col_gap = resolve_or_zero(s.column_gap, inner_w, ctx.rem);
    float row_gap = resolve_or_zero(s.row_gap, inner_h, ctx.rem);
    // Gaps are resolved per physical axis first and only then assigned: in a column, the row gap
    // separates items and the column gap separates lines.
    c.gap_main = c.axes.row ? col_gap : row_gap;
    c.gap_cross = c.axes.row ? row_gap : col_gap;
    c.inner_known = {inner_w, inner_h};
    return c;
}

// Phase 1: the in-flow children with their resolved boxes.
std::vector<FlexItem> collect_items(Ctx& ctx, uint32_t node, const Container& c) {
    const LayoutStyle& parent_style = ctx.tree.nodes()[node].style;
    std::vector<FlexItem> items;
    for (uint32_t child : ctx.tree.children(node)) {
        const LayoutStyle& s = ctx.tree.nodes()[child].style;
        // Children left out here take no part in any phase. Absolute ones are picked up by
        // `place_absolute_children` at the end of a full run.
        if (!is_in_flow(s)) {
            if (s.display == DisplayMode::None) hide_subtree(ctx, child);
            continue;
        }
        FlexItem it;
        it.node = child;
        it.box = resolve_box(s, c.inner_known, ctx.rem);
        const Box& b = it.box;
        const Axes& a = c.axes;
        it.margin_main_a = a.row ? b.margin.left : b.margin.top;
        it.margin_main_b = a.row ? b.margin.right : b.margin.bottom;
        it.margin_cross_a = a.row ? b.margin.top : b.margin.left;
        it.margin_cross_b = a.row ? b.margin.bottom : b.margin.right;
        it.pb_main = a.row ? b.pb_horizontal() : b.pb_vertical();
        it.pb_cross = a.row ? b.pb_vertical() : b.pb_horizontal();
        it.size_main = a.row ? b.width : b.height;
        it.size_cross = a.row ? b.height : b.width;
        it.min_main_spec = a.row ? b.min_width : b.min_height;
        it.max_main = a.row ? b.max_width : b.max_height;
        // The cross minimum never falls below the item's own padding and border, so content can't
        // be squeezed to a negative size. The main minimum gets the same floor in
        // `determine_base_sizes`.
        it.min_cross = std::max(it.pb_cross, (a.row ? b.min_height : b.min_width).value_or(0.0f));
        it.max_cross = a.row ? b.max_height : b.max_width;
        it.align = s.align_self.value_or(parent_style.align_items);
        // Negative factors count as 0, which freezes the item at its hypothetical size in phase 4
        // and keeps the factor sums from going negative.
        it.grow = std::max(0.0f, s.flex_grow);
        it.shrink = std::max(0.0f, s.flex_shrink);
        it.scroll_main = (a.row ? s.overflow_x : s.overflow_y) != Overflow::Visible;
        items.push_back(std::move(it));
    }
    return items;
}

// Turns main and cross arguments back into width and height for `compute`. It asks for a size
// only; an axis passed as nullopt is left for the child to determine within the available space.
Size ask(Ctx& ctx, const Axes& a, uint32_t node, std::optional<float> main, std::optional<float> cross,
         AvailableSpace avail_main, AvailableSpace avail_cross, KnownSize parent) {
    KnownSize known = a.row ? KnownSize{main, cross} : KnownSize{cross, main};
    AvailableSize avail = a.row ? AvailableSize{avail_main, avail_cross} : AvailableSize{avail_cross, avail_main};
    return compute(ctx, node, {known, avail, parent, RunMode::ComputeSize});
}

// The cross size an item is measured with while its main size is unknown: a
// stretched item with an automatic cross size takes the line's (the container's)
// cross size when that is definite.
std::optional<float> measuring_cross(const FlexItem& it, const Container& c) {
    // `std::clamp` is undefined when the lower bound exceeds the upper one, hence the `std::max`
    // in the upper bound. It lets the minimum win: with a minimum of 100 and a maximum of 80 the
    // result is 100. The same form recurs throughout these phases.
    if (it.size_cross) return std::clamp(*it.size_cross, it.min_cross, std::max(it.min_cross, it.max_cross));
    if (it.align == AlignItems::Stretch && c.inner_cross)
        return std::clamp(*c.inner_cross - it.margin_cross_a - it.margin_cross_b, it.min_cross,
                          std::max(it.min_cross, it.max_cross));
    return std::nullopt;
}

// Phase 2: flex base size, automatic minimum and hypothetical main size.
void determine_base_sizes(Ctx& ctx, std::vector<FlexItem>& items, const Container& c) {
    const Axes& a = c.axes;
    for (FlexItem& it : items) {
        const LayoutStyle& s = ctx.tree.nodes()[it.node].style;
        std::optional<float> cross = measuring_cross(it, c);
        AvailableSpace cross_avail = shrink_available(c.avail_cross, it.margin_cross_a + it.margin_cross_b);
        std::optional<float> inner_main = a.row ? c.inner_known.width : c.inner_known.height;
        std::optional<float> basis = resolve(s.flex_basis, inner_main, ctx.rem);
        // The base size comes from the first source that exists: the basis, then the specified
        // main size, then a measurement of the content. A basis smaller than padding and border is
        // raised to them.
        if (basis) {
            it.flex_base = std::max(*basis, it.pb_main);
        } else if (it.size_main) {
            it.flex_base = *it.size_main;
        } else {
            // Definite room is deliberately not passed on: the base is what the content would like
            // to have, and phase 4 does the fitting. Only a min-content query on the container is
            // carried through to its items.
            AvailableSpace content = c.avail_main.kind == AvailableSpace::Kind::MinContent
                                         ? AvailableSpace::min_content()
                                         : AvailableSpace::max_content();
            Size sz = ask(ctx, a, it.node, std::nullopt, cross, content, cross_avail, c.inner_known);
            it.flex_base = main_of(a, sz.width, sz.height);
        }

        if (it.min_main_spec) {
            it.min_main = std::max(*it.min_main_spec, it.pb_main);
        } else if (it.scroll_main) {
            it.min_main = it.pb_main;
        } else {
            // The automatic minimum: the min-content size, capped by a specified size.
            Size sz =
                ask(ctx, a, it.node, std::nullopt, cross, AvailableSpace::min_content(), cross_avail, c.inner_known);
            float content_min = main_of(a, sz.width, sz.height);
            // An item of specified size 80 whose content needs at least 120 gets a minimum of 80,
            // so the automatic minimum can't push it past the size it was given.
            if (it.size_main) content_min = std::min(content_min, *it.size_main);
            it.min_main = std::max(content_min, it.pb_main);
        }
        it.min_main = std::min(it.min_main, it.max_main);
        // Base 50 with minimum 80 gives a hypothetical 80 while `flex_base` stays 50. Both are
        // kept because phase 4 compares them to decide which items to freeze at once.
        it.hypothetical_main = std::clamp(it.flex_base, it.min_main, std::max(it.min_main, it.max_main));
    }
}

// Phase 3: break items into lines at the container's inner main size.
std::vector<FlexLine> collect_lines(const std::vector<FlexItem>& items, const Container& c, bool wrap) {
    std::vector<FlexLine> lines;
    if (items.empty()) return lines;
    // The limit stays infinite when nothing bounds the main axis. A min-content query sets it to
    // 0, so that when wrapping is on, each item with a noticeable outer size gets a line to itself
    // and the longest line is the widest item.
    float limit = infinity;
    if (c.inner_main) {
        limit = *c.inner_main;
    } else if (c.avail_main.is_definite()) {
        limit = c.avail_main.value;
    } else if (c.avail_main.kind == AvailableSpace::Kind::MinContent) {
        limit = 0;
    }
    float max_inner = c.axes.row ? c.box.max_width - c.box.pb_horizontal() : c.box.max_height - c.box.pb_vertical();
    // A maximum size breaks lines even when more room is offered: a maximum width of 200 with 20
    // of padding and border allows 180 per line.
    limit = std::min(limit, max_inner);
    if (!wrap) {
        lines.push_back({0, items.size()});
        return lines;
    }
    size_t begin = 0;
    float used = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        float outer = items[i].outer_hypothetical_main();
        float with_gap = i == begin ? outer : used + c.gap_main + outer;
        // The first item on a line is always accepted, so an oversized item sits alone instead of
        // producing an empty line. The 0.001 absorbs float rounding. With limit 300 and gap 10,
        // items of 140 and 150 come to exactly 300 and share a line; a third of 100 would make 410
        // and starts the next.
        if (i != begin && with_gap > limit + 0.001f) {
            lines.push_back({begin, i});
            begin = i;
            used = outer;
        } else {
            used = with_gap;
        }
    }
    // The last line is still open when the loop ends; the list is not empty here, so it holds at
    // least one item.
    lines.push_back({begin, items.size()});
    return lines;
}

float line_outer_hypothetical(const std::vector<FlexItem>& items, const FlexLine& l, float gap) {
    float sum = 0;
    for (size_t i = l.begin; i < l.end; ++i) sum += items[i].outer_hypothetical_main();
    // The subtraction is guarded because the count is unsigned: 0 - 1 would wrap round to a huge
    // number of gaps.
    return sum + gap * static_cast<float>(l.end - l.begin > 0 ? l.end - l.begin - 1 : 0);
}

// Phase 4: grow or shrink the items of one line into the inner main size (CSS
// §9.7). Each round freezes at least one item, so it ends within the item count.
void resolve_flexible_lengths(std::vector<FlexItem>& items, const FlexLine& line, float inner_main, float gap) {
    const size_t n = line.end - line.begin;
    const float gaps = gap * static_cast<float>(n > 0 ? n - 1 : 0);
    float hypothetical_sum = gaps;
    for (size_t i = line.begin; i < line.end; ++i) hypothetical_sum += items[i].outer_hypothetical_main();
    // The direction is chosen once, from the hypothetical sizes, and holds for all rounds, even if
    // clamping later turns the free space the other way.
    const bool growing = hypothetical_sum < inner_main;

    for (size_t i = line.begin; i < line.end; ++i) {
        FlexItem& it = items[i];
        it.target_main = it.hypothetical_main;
        float factor = growing ? it.grow : it.shrink;
        // Frozen from the start are items with no factor, and those whose limits already moved
        // them against the direction: when growing, a base above the hypothetical size means the
        // maximum has cut it, so growing it further is pointless.
        it.frozen = factor == 0 || (growing && it.flex_base > it.hypothetical_main) ||
                    (!growing && it.flex_base < it.hypothetical_main);
    }
    // Frozen items count at their settled size, the others at their base size. Calling this again
    // after each round therefore redistributes whatever the newly frozen items gave up or took.
    auto free_space = [&] {
        float used = gaps;
        for (size_t i = line.begin; i < line.end; ++i) {
            const FlexItem& it = items[i];
            used += (it.frozen ? it.target_main : it.flex_base) + it.margin_main_a + it.margin_main_b;
        }
        return inner_main - used;
    };
    // Taken before the first round, since the rule for factor sums below 1 needs the original free
    // space and not what a later round has left.
    const float initial_free = free_space();

    for (size_t round = 0; round <= n; ++round) {
        float factor_sum = 0, scaled_shrink_sum = 0;
        bool any_unfrozen = false;
        for (size_t i = line.begin; i < line.end; ++i) {
            const FlexItem& it = items[i];
            if (it.frozen) continue;
            any_unfrozen = true;
            factor_sum += growing ? it.grow : it.shrink;
            scaled_shrink_sum += it.shrink * std::max(0.0f, it.flex_base - it.pb_main);
        }
        if (!any_unfrozen) break;
        float free = free_space();
        // Factors that sum below 1 take only that share of the space.
        if (factor_sum < 1) {
            // A lone item with grow 0.5 and 100 free takes 50 and leaves the rest empty. The
            // comparison by magnitude works for shrinking too, where both values are negative.
            float share = initial_free * factor_sum;
            if (std::abs(share) < std::abs(free)) free = share;
        }

        float total_violation = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& it = items[i];
            if (it.frozen) continue;
            float target = it.flex_base;
            if (growing && factor_sum > 0) {
                // Every round starts from the base size, not the previous target, so shares never
                // pile up. With 90 free, grow factors 1 and 2 add 30 and 60.
                target += free * it.grow / factor_sum;
            } else if (!growing && scaled_shrink_sum > 0) {
                // Here `free` is negative, and the weight is shrink times the base without padding
                // and border. For -60 with equal factors and inner bases of 100 and 200, the items
                // lose 20 and 40.
                target += free * it.shrink * std::max(0.0f, it.flex_base - it.pb_main) / scaled_shrink_sum;
            }
            float clamped = std::clamp(target, it.min_main, std::max(it.min_main, it.max_main));
            it.violation = clamped - target;
            total_violation += it.violation;
            it.target_main = clamped;
        }
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& it = items[i];
            if (it.frozen) continue;
            // Only items clamped in the prevailing direction freeze; the others share again. Two
            // items of base 100 and grow 1 in 300 both aim for 150. If the first has a maximum of
            // 120, its violation of -30 freezes it, and the next round has 300 - 120 - 100 = 80
            // free, so the second ends at 180. A total of 0 freezes everything and ends the loop.
            if (total_violation == 0 || (total_violation > 0 && it.violation > 0) ||
                (total_violation < 0 && it.violation < 0))
                it.frozen = true;
        }
    }
}

// Phase 5: hypothetical cross sizes, line cross sizes and the container's cross size.
void determine_cross_sizes(Ctx& ctx, std::vector<FlexItem>& items, std::vector<FlexLine>& lines, Container& c,
                           bool single_line) {
    const Axes& a = c.axes;
    for (FlexItem& it : items) {
        // A specified cross size needs no measuring, only its limits; for the others the cross
        // size can depend on the main size, which is why this phase has to run after the flexible
        // lengths.
        if (it.size_cross) {
            it.hypothetical_cross = std::clamp(*it.size_cross, it.min_cross, std::max(it.min_cross, it.max_cross));
            continue;
        }
        AvailableSpace cross_avail = shrink_available(c.avail_cross, it.margin_cross_a + it.margin_cross_b);
        std::optional<float> cross;
        // In a single line of definite cross size a stretched item is measured at the size it will
        // end up with. With wrapping on, line sizes aren't known yet, so such an item is measured
        // freely and stretched in phase 6.
        if (it.align == AlignItems::Stretch && single_line && c.inner_cross)
            cross = std::clamp(*c.inner_cross - it.margin_cross_a - it.margin_cross_b, it.min_cross,
                               std::max(it.min_cross, it.max_cross));
        Size sz = ask(ctx, a, it.node, it.target_main, cross, AvailableSpace::definite(it.target_main), cross_avail,
                      c.inner_known);
        it.hypothetical_cross =
            std::clamp(cross_of(a, sz.width, sz.height), it.min_cross, std::max(it.min_cross, it.max_cross));
    }

    for (FlexLine& l : lines) {
        float m = 0;
        for (size_t i = l.begin; i < l.end; ++i) m = std::max(m, items[i].outer_hypothetical_cross());
        l.cross_size = m;
    }
    // A single line fills a definite container whatever its items need, so alignment works against
    // the container's edges and not against the tallest item.
    if (single_line && c.inner_cross && !lines.empty()) lines[0].cross_size = *c.inner_cross;

    if (!c.inner_cross) {
        float sum = 0;
        for (const FlexLine& l : lines) sum += l.cross_size;
        if (lines.size() > 1) sum += c.gap_cross * static_cast<float>(lines.size() - 1);
        float pb_cross = c.pb_cross_a + c.pb_cross_b;
        // Two lines of 40 and 60 with a gap of 10 need 110. With 20 of padding and border that is
        // 130, and a maximum of 100 cuts it, leaving an inner size of 80.
        float outer = a.row ? c.box.clamp_height(sum + pb_cross) : c.box.clamp_width(sum + pb_cross);
        c.inner_cross = std::max(0.0f, outer - pb_cross);
        // The clamp may have changed the size, for instance through a minimum height, so the
        // single line is matched to it again.
        if (single_line && !lines.empty()) lines[0].cross_size = *c.inner_cross;
    }
}

// Offsets of `count` boxes distributed in `free` space: the lead before the first
// and the extra between neighbours.
void distribute(Distribute how, float free, size_t count, float& lead, float& between) {
    lead = 0;
    between = 0;
    if (count == 0) return;
    switch (how) {
        case Distribute::Start:
        case Distribute::Stretch: break;
        // `free` may be negative when the boxes overflow. Then End moves the first box before the
        // start edge, and Center lets both sides stick out equally.
        case Distribute::End: lead = free; break;
        case Distribute::Center: lead = free / 2; break;
        case Distribute::SpaceBetween:
            // One box, or no room to spare, leaves both values at 0 and packs from the start.
            if (count > 1 && free > 0)
                between = free / static_cast<float>(count - 1);
            else if (free < 0)
                lead = 0;
            break;
        case Distribute::SpaceAround:
            // With 60 free and 3 boxes, the gaps are 20 and the two ends 10 each. Overflow is
            // centred, as no negative gaps are handed out.
            if (free > 0) {
                between = free / static_cast<float>(count);
                lead = between / 2;
            } else {
                lead = free / 2;
            }
            break;
        case Distribute::SpaceEvenly:
            // There is one more space than there are boxes: 60 free and 3 boxes give four spaces
            // of 15.
            if (free > 0) {
                between = free / static_cast<float>(count + 1);
                lead = between;
            } else {
                lead = free / 2;
            }
            break;
    }
}

// Phase 6: align-content across lines, stretch, and cross alignment in each line.
void align_cross(std::vector<FlexItem>& items, std::vector<FlexLine>& lines, const Container& c, Distribute content) {
    float used = 0;
    for (const FlexLine& l : lines) used += l.cross_size;
    if (lines.size() > 1) used += c.gap_cross * static_cast<float>(lines.size() - 1);
    float free = *c.inner_cross - used;
    // Lines share the spare room equally, whatever their size. `free` is then cleared because it
    // has all been used. Lines that overflow are not shrunk.
    if (content == Distribute::Stretch && free > 0 && !lines.empty()) {
        for (FlexLine& l : lines) l.cross_size += free / static_cast<float>(lines.size());
        free = 0;
    }
    float lead, between;
    distribute(content, free, lines.size(), lead, between);
    float pos = lead;
    for (FlexLine& l : lines) {
        l.offset_cross = pos;
        pos += l.cross_size + c.gap_cross + between;
    }

    // Offsets are computed from the cross start, which wrap-reverse puts at the
    // physical end; the leading margin is then the physical end margin too.
    const bool flip = c.axes.wrap_reverse;
    for (FlexLine& l : lines) {
        for (size_t i = l.begin; i < l.end; ++i) {
            FlexItem& it = items[i];
            it.target_cross = it.hypothetical_cross;
            if (it.align == AlignItems::Stretch && !it.size_cross) {
                // Only now is the line's final size known, stretching included. An item held back
                // by its maximum stays smaller than the line and, with an offset of 0, sits at the
                // cross start.
                it.target_cross = std::clamp(l.cross_size - it.margin_cross_a - it.margin_cross_b, it.min_cross,
                                             std::max(it.min_cross, it.max_cross));
            }
            float space = l.cross_size - it.target_cross - it.margin_cross_a - it.margin_cross_b;
            float off = 0;
            switch (it.align) {
                case AlignItems::Start:
                case AlignItems::Baseline:
                case AlignItems::Stretch: off = 0; break;
                case AlignItems::End: off = space; break;
                case AlignItems::Center: off = space / 2; break;
            }
            it.offset_cross = l.offset_cross + (flip ? it.margin_cross_b : it.margin_cross_a) + off;
            // Mirrors the position within the inner cross size: in 100, an item of 30 at offset 10
            // from the far end lands at 60. The item's size is subtracted because offsets name its
            // near edge.
            if (flip) it.offset_cross = *c.inner_cross - it.offset_cross - it.target_cross;
        }
    }
}

// Phase 7: justify-content along each line.
void align_main(std::vector<FlexItem>& items, const std::vector<FlexLine>& lines, const Container& c,
                Distribute justify) {
    for (const FlexLine& l : lines) {
        float used = 0;
        for (size_t i = l.begin; i < l.end; ++i) used += items[i].outer_target_main();
        size_t n = l.end - l.begin;
        used += c.gap_main * static_cast<float>(n > 0 ? n - 1 : 0);
        float lead, between;
        distribute(justify == Distribute::Stretch ? Distribute::Start : justify, *c.inner_main - used, n, lead,
                   between);
        float pos = lead;
        for (size_t i = l.begin; i < l.end; ++i) {
            FlexItem& it = items[i];
            // Reversed directions count from the physical end, led by the end margin.
            it.offset_main = pos + (c.axes.reverse ? it.margin_main_b : it.margin_main_a);
            // The position advances in unmirrored coordinates, so the next item doesn't depend on
            // whether this one gets flipped below.
            pos += it.outer_target_main() + c.gap_main + between;
            // In a reversed row of 300, items of 100 at offsets 0 and 100 move to 200 and 100, so
            // the first item ends up at the far edge.
            if (c.axes.reverse) it.offset_main = *c.inner_main - it.offset_main - it.target_main;
        }
    }
}

}  // namespace

// The order of the calls is fixed: lines need hypothetical sizes, flexible lengths need a settled
// inner main size, and cross sizes need the final main sizes.
Size compute_flex(Ctx& ctx, uint32_t node, const Input& in) {
    const LayoutStyle& s = ctx.tree.nodes()[node].style;
    const Distribute justify = s.justify_content;
    const Distribute content = s.align_content;
    const bool wrap = s.flex_wrap != FlexWrap::NoWrap;

    Container c = resolve_container(ctx, node, in);
    const Axes a = c.axes;
    std::vector<FlexItem> items = collect_items(ctx, node, c);
    determine_base_sizes(ctx, items, c);
    std::vector<FlexLine> lines = collect_lines(items, c, wrap);

    if (!c.inner_main) {
        float longest = 0;
        for (const FlexLine& l : lines) longest = std::max(longest, line_outer_hypothetical(items, l, c.gap_main));
        // An automatic width fits its content but no more than the room offered;
        // an automatic height is its content's.
        if (a.row && c.avail_main.is_definite()) longest = std::min(longest, c.avail_main.value);
        float pb_main = c.pb_main_a + c.pb_main_b;
        float outer = a.row ? c.box.clamp_width(longest + pb_main) : c.box.clamp_height(longest + pb_main);
        c.inner_main = std::max(0.0f, outer - pb_main);
        if (a.row) {
            // Stored as x or y too, so that the measurements in phase 5 and the final placing hand
            // children a definite parent size on this axis.
            c.inner_known.width = c.inner_main;
        } else {
            c.inner_known.height = c.inner_main;
        }
    }
    for (const FlexLine& l : lines) resolve_flexible_lengths(items, l, *c.inner_main, c.gap_main);
    determine_cross_sizes(ctx, items, lines, c, !wrap);

    Size size = a.row ? Size{*c.inner_main + c.pb_main_a + c.pb_main_b, *c.inner_cross + c.pb_cross_a + c.pb_cross_b}
                      : Size{*c.inner_cross + c.pb_cross_a + c.pb_cross_b, *c.inner_main + c.pb_main_a + c.pb_main_b};
    // A known size is returned exactly. The sum above can exceed it, because the inner size was
    // floored at 0: a known width of 10 with 24 of padding and border would come out as 24.
    if (in.known.width) size.width = *in.known.width;
    if (in.known.height) size.height = *in.known.height;
    // Sizing runs leave before `place_child` and before the content size is stored, so measuring
    // doesn't overwrite this node's recorded content size.
    if (in.mode == RunMode::ComputeSize) return size;

    // The cross size is definite by now, even if it began as automatic, and is passed to the
    // children as their parent's size in the final pass.
    if (a.row) {
        c.inner_known.height = c.inner_cross;
    } else {
        c.inner_known.width = c.inner_cross;
    }
    align_cross(items, lines, c, content);
    align_main(items, lines, c, justify);

    // Phase 8: place each item and lay out its subtree at its final size.
    Size content_size{0, 0};
    // Offsets are already physical here, with both reversals applied, so placing treats all
    // directions alike and only swaps the axes.
    for (const FlexItem& it : items) {
        float main_pos = c.pb_main_a + it.offset_main;
        float cross_pos = c.pb_cross_a + it.offset_cross;
        Point origin = a.row ? Point{main_pos, cross_pos} : Point{cross_pos, main_pos};
        Size sz = a.row ? Size{it.target_main, it.target_cross} : Size{it.target_cross, it.target_main};
        Point end = place_child(ctx, it.node, origin, sz, c.inner_known);
        content_size.width = std::max(content_size.width, end.x);
        content_size.height = std::max(content_size.height, end.y);
    }
    content_size.width += c.box.padding.right + c.box.border.right;
    content_size.height += c.box.padding.bottom + c.box.border.bottom;
    // Called after the trailing padding and border are added, so that they extend the in-flow
    // content only; an absolute child counts by its own far edge.
    place_absolute_children(ctx, node, c.box, size, content_size);
    ctx.tree.nodes()[node].layout.content_size = {std::max(content_size.width, size.width),
                                                  std::max(content_size.height, size.height)};
    return size;
}

}  // namespace ui::layout
