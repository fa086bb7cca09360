// Layout tables: a small tree per case with the expected border box of every
// node (relative to its parent). Row and column cases also run mirrored: the
// reversed direction with left/right (or top/bottom) swapped must give the
// mirror image of every box.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/element/layout/tree.h"

namespace ui {
namespace {

// A fluent wrapper over LayoutStyle so a case reads like the element code.
struct S {
    // The style under construction. Setters write into it and return the wrapper, so calls chain;
    // when two set the same field, the later one wins.
    LayoutStyle s;
    S& flex() {
        s.display = DisplayMode::Flex;
        return *this;
    }
    // Sets the display as well, so a column needs no flex() call before it.
    S& col() {
        s.display = DisplayMode::Flex;
        s.flex_direction = FlexDirection::Column;
        return *this;
    }
    // With rows left at 0, the tables below expect a row to take its height from its cells; a
    // count such as grid(2, 2) splits a known height evenly instead.
    S& grid(uint16_t cols, uint16_t rows = 0) {
        s.display = DisplayMode::Grid;
        s.grid_columns = cols;
        s.grid_rows = rows;
        return *this;
    }
    S& w(Length l) {
        s.width = l;
        return *this;
    }
    S& h(Length l) {
        s.height = l;
        return *this;
    }
    S& w(float v) { return w(px(v)); }
    S& h(float v) { return h(px(v)); }
    S& min_w(Length l) {
        s.min_width = l;
        return *this;
    }
    S& max_w(Length l) {
        s.max_width = l;
        return *this;
    }
    S& min_h(Length l) {
        s.min_height = l;
        return *this;
    }
    S& max_h(Length l) {
        s.max_height = l;
        return *this;
    }
    S& grow(float g) {
        s.flex_grow = g;
        return *this;
    }
    S& shrink(float v) {
        s.flex_shrink = v;
        return *this;
    }
    S& basis(Length l) {
        s.flex_basis = l;
        return *this;
    }
    S& wrap(FlexWrap w = FlexWrap::Wrap) {
        s.flex_wrap = w;
        return *this;
    }
    S& items(AlignItems a) {
        s.align_items = a;
        return *this;
    }
    S& self(AlignItems a) {
        s.align_self = a;
        return *this;
    }
    S& justify(Distribute d) {
        s.justify_content = d;
        return *this;
    }
    S& content(Distribute d) {
        s.align_content = d;
        return *this;
    }
    S& gap(float g) {
        s.column_gap = s.row_gap = px(g);
        return *this;
    }
    S& gap_x(float g) {
        s.column_gap = px(g);
        return *this;
    }
    S& gap_y(float g) {
        s.row_gap = px(g);
        return *this;
    }
    // Edges run top, right, bottom, left, here and in m(), border() and inset().
    S& p(float t, float r, float b, float l) {
        s.padding = {px(t), px(r), px(b), px(l)};
        return *this;
    }
    S& m(float t, float r, float b, float l) {
        s.margin = {px(t), px(r), px(b), px(l)};
        return *this;
    }
    S& border(float t, float r, float b, float l) {
        s.border = {t, r, b, l};
        return *this;
    }
    S& abs() {
        s.position = Position::Absolute;
        return *this;
    }
    // Pass Length{} for an edge that should stay unset, so that the opposite edge and the size
    // decide the position.
    S& inset(Length t, Length r, Length b, Length l) {
        s.inset = {t, r, b, l};
        return *this;
    }
    S& none() {
        s.display = DisplayMode::None;
        return *this;
    }
    S& scroll() {
        s.overflow_x = s.overflow_y = Overflow::Scroll;
        return *this;
    }
    // Must stay implicit: the cases pass S chains straight to node(), text() and
    // LayoutTree::add().
    operator LayoutStyle() const { return s; }
};

// Text-like content: `words` words of `word_w` px separated by nothing, wrapping
// onto lines of `line_h` px within the width offered.
struct Words {
    int words = 0;
    // Must be above zero when measured, because the width offered is divided by it.
    float word_w = 0;
    float line_h = 0;
};

// One node of a case: its style and the border box it should get, relative to its parent. Setting
// text makes it a measured leaf. Such a node must have no children, because build() would not add
// them while check_tree() would still count them and read the wrong id for the nodes that follow.
struct N {
    LayoutStyle style;
    Bounds expect;
    std::vector<N> children;
    std::optional<Words> text;
};

N node(LayoutStyle s, Bounds expect, std::vector<N> children = {}) { return {s, expect, std::move(children), {}}; }
N text(LayoutStyle s, Words words, Bounds expect) { return {s, expect, {}, words}; }
Bounds B(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

// Stands in for text shaping. The wrapping limit is the known width if there is one, else the
// definite width offered, else 0 for min-content, else the whole text on one line. The words are
// captured by value because the tree calls the function later, during compute().
MeasureFn measure_words(Words t) {
    return [t](KnownSize known, AvailableSize avail) {
        float max_w = t.words * t.word_w;
        float limit = known.width                                            ? *known.width
                      : avail.width.is_definite()                            ? avail.width.value
                      : avail.width.kind == AvailableSpace::Kind::MinContent ? 0.0f
                                                                             : max_w;
        // At least one word goes on a line, so a limit of 0 yields the width of one word, the
        // narrowest the text can be. The small addend keeps a quotient that rounding left just
        // under a whole number from losing a word. With {5, 30, 10} and a limit of 100, three
        // words fit.
        int per_line = std::max(1, static_cast<int>(limit / t.word_w + 0.001f));
        // Rounds up: 5 words at 3 per line make (5 + 2) / 3 = 2 lines. Empty text still takes one
        // line.
        int lines = t.words == 0 ? 1 : (t.words + per_line - 1) / per_line;
        // A known width is reported as given even when a word is wider. Otherwise the width is
        // that of a full line, capped at the whole text so that a short text does not claim unused
        // room.
        float w = known.width ? *known.width : std::min(max_w, per_line * t.word_w);
        return Size{w, lines * t.line_h};
    };
}

// Adds the children first because add() needs their ids. check_tree() depends on this order, so
// change both together.
LayoutId build(LayoutTree& tree, const N& n) {
    if (n.text) return tree.add_measured(n.style, measure_words(*n.text));
    std::vector<LayoutId> kids;
    for (const N& c : n.children) kids.push_back(build(tree, c));
    return tree.add(n.style, kids);
}

// The tolerance absorbs float rounding in boxes such as the thirds of space-evenly. The path, like
// "/1/0", names the failing node by child index.
void check(const LayoutTree& tree, const N& n, LayoutId id, const std::string& path) {
    const Bounds& got = tree.layout(id).bounds;
    EXPECT_NEAR(got.origin.x, n.expect.origin.x, 0.01) << path;
    EXPECT_NEAR(got.origin.y, n.expect.origin.y, 0.01) << path;
    EXPECT_NEAR(got.size.width, n.expect.size.width, 0.01) << path;
    EXPECT_NEAR(got.size.height, n.expect.size.height, 0.01) << path;
}

// Children are added before parents, so walk in the same post order.
LayoutId check_tree(const LayoutTree& tree, const N& n, uint32_t& next, const std::string& path) {
    for (size_t i = 0; i < n.children.size(); ++i)
        check_tree(tree, n.children[i], next, path + "/" + std::to_string(i));
    // Relies on the tree numbering nodes from 0 in the order they were added; the counter is
    // shared by reference through the whole walk.
    LayoutId id{next++};
    check(tree, n, id, path.empty() ? "root" : path);
    return id;
}

// Lays the case out in a fresh tree, which is what lets the id counter start at 0. The viewport is
// offered as definite space on both axes, and the rem of 16 is why rems(2) is expected to be 32 px
// wide.
void run(const N& root, Size viewport, float rem = 16) {
    LayoutTree tree;
    LayoutId id = build(tree, root);
    tree.compute(id, {AvailableSpace::definite(viewport.width), AvailableSpace::definite(viewport.height)}, rem);
    uint32_t next = 0;
    check_tree(tree, root, next, "");
}

// The mirror image of a case along one axis: reversed flex directions, swapped
// edges, and every box reflected inside its parent.
template <class E>
void swap_edges(E& e, bool horizontal) {
    // Swaps the pair of edges lying on the mirrored axis; the other pair keeps its place.
    if (horizontal) {
        std::swap(e.left, e.right);
    } else {
        std::swap(e.top, e.bottom);
    }
}

// Works on a copy and recurses, with parent empty at the root. Only flex directions along the
// mirrored axis flip, so a row nested in a vertically mirrored column stays a row. Alignment is
// left alone, so such a nested container must hold items that look the same when reflected, like
// children filling its whole height.
N mirror(const N& n, bool horizontal, std::optional<Size> parent) {
    N out = n;
    LayoutStyle& s = out.style;
    if (s.display == DisplayMode::Flex) {
        auto& d = s.flex_direction;
        if (horizontal && d == FlexDirection::Row)
            d = FlexDirection::RowReverse;
        else if (horizontal && d == FlexDirection::RowReverse)
            d = FlexDirection::Row;
        else if (!horizontal && d == FlexDirection::Column)
            d = FlexDirection::ColumnReverse;
        else if (!horizontal && d == FlexDirection::ColumnReverse)
            d = FlexDirection::Column;
    }
    swap_edges(s.margin, horizontal);
    swap_edges(s.padding, horizontal);
    swap_edges(s.border, horizontal);
    swap_edges(s.inset, horizontal);
    if (!parent) {
        // The root sits in the viewport, which does not mirror.
    } else if (horizontal) {
        // The distance to the right edge becomes the new x: a box at 50, 70 wide, in a parent of
        // 300 moves to 300 - 50 - 70 = 180.
        out.expect.origin.x = parent->width - n.expect.origin.x - n.expect.size.width;
    } else {
        out.expect.origin.y = parent->height - n.expect.origin.y - n.expect.size.height;
    }
    // Children reflect inside this node's expected size, which mirroring does not change.
    for (size_t i = 0; i < n.children.size(); ++i) out.children[i] = mirror(n.children[i], horizontal, n.expect.size);
    return out;
}

struct Case {
    const char* name;
    N root;
    Size viewport{1000, 1000};
    // Leave both flags off for a case with a display-none child: its expected box is all zeros,
    // and reflecting it would move the origin to the parent's far edge.
    bool mirror_x = false;  // a row case: also run as row-reverse
    bool mirror_y = false;  // a column case: also run as column-reverse
};

// Runs the case as written, then once for each flag that is set. The inner traces last until their
// block ends, so a failure says whether the plain or the mirrored layout broke.
void run_case(const Case& c) {
    SCOPED_TRACE(c.name);
    run(c.root, c.viewport);
    if (c.mirror_x) {
        SCOPED_TRACE("mirrored horizontally");
        run(mirror(c.root, true, std::nullopt), c.viewport);
    }
    if (c.mirror_y) {
        SCOPED_TRACE("mirrored vertically");
        run(mirror(c.root, false, std::nullopt), c.viewport);
    }
}

// Growing adds a share of the free space to the basis: bases of 100 and 50 in 300 leave 150, so
// equal factors give 175 and 125. Shrinking weighs by basis: 300 and 150 are 150 too wide and give
// up 100 and 50. An item that hits a limit is fixed there and the rest is shared again: two items
// of 200 would shrink to 150 each, but a minimum of 180 leaves the other 120.
TEST(FlexLayout, RowTable) {
    // Boxes are border boxes measured from the parent's border box, so a left border of 4 and
    // padding of 5 put the first child at x = 9. Insets of absolute children count from inside the
    // border: 300 - 1 - 20 = 279. Their percentages leave out the border but not the padding, so
    // half is (300 - 2) / 2 = 149. Wrapped lines share spare height: lines of 10 and 0 in 100 gain
    // 45 each, which starts the second at 55.
    const Case cases[] = {
        {"fixed children sit side by side",
         node(S().flex().w(300).h(100), B(0, 0, 300, 100),
              {node(S().w(50).h(20), B(0, 0, 50, 20)), node(S().w(70).h(30), B(50, 0, 70, 30))}),
         {1000, 1000},
         true},
        {"stretch fills the cross axis when no height is set",
         node(S().flex().w(300).h(100), B(0, 0, 300, 100),
              {node(S().w(50), B(0, 0, 50, 100)), node(S().w(70).h(30), B(50, 0, 70, 30))}),
         {1000, 1000},
         true},
        {"grow shares free space by factor",
         node(S().flex().w(300).h(10), B(0, 0, 300, 10),
              {node(S().grow(1), B(0, 0, 100, 10)), node(S().grow(2), B(100, 0, 200, 10))}),
         {1000, 1000},
         true},
        {"grow adds to the basis",
         node(S().flex().w(300).h(10), B(0, 0, 300, 10),
              {node(S().w(100).grow(1), B(0, 0, 175, 10)), node(S().w(50).grow(1), B(175, 0, 125, 10))}),
         {1000, 1000},
         true},
        {"max width freezes a growing item and the rest takes the remainder",
         node(S().flex().w(300).h(10), B(0, 0, 300, 10),
              {node(S().grow(1).max_w(px(50)), B(0, 0, 50, 10)), node(S().grow(1), B(50, 0, 250, 10))}),
         {1000, 1000},
         true},
        {"grow factors summing below 1 take only their share",
         node(S().flex().w(300).h(10), B(0, 0, 300, 10), {node(S().grow(0.5f), B(0, 0, 150, 10))}),
         {1000, 1000},
         true},
        {"shrink is weighted by the basis",
         node(S().flex().w(300).h(10), B(0, 0, 300, 10),
              {node(S().basis(px(300)), B(0, 0, 200, 10)), node(S().basis(px(150)), B(200, 0, 100, 10))}),
         {1000, 1000},
         true},
        {"shrink 0 keeps an item whole and the others give way",
         node(S().flex().w(300).h(10), B(0, 0, 300, 10),
              {node(S().w(200).shrink(0), B(0, 0, 200, 10)), node(S().w(200), B(200, 0, 100, 10))}),
         {1000, 1000},
         true},
        {"min width stops shrinking",
         node(S().flex().w(300).h(10), B(0, 0, 300, 10),
              {node(S().w(200).min_w(px(180)), B(0, 0, 180, 10)), node(S().w(200), B(180, 0, 120, 10))}),
         {1000, 1000},
         true},
        {"items overflow when nothing may shrink",
         node(S().flex().w(100).h(10), B(0, 0, 100, 10),
              {node(S().w(80).shrink(0), B(0, 0, 80, 10)), node(S().w(80).shrink(0), B(80, 0, 80, 10))}),
         {1000, 1000},
         true},
        {"column gap separates items",
         node(
             S().flex().w(300).h(10).gap_x(10), B(0, 0, 300, 10),
             {node(S().w(50), B(0, 0, 50, 10)), node(S().w(50), B(60, 0, 50, 10)), node(S().w(50), B(120, 0, 50, 10))}),
         {1000, 1000},
         true},
        {"gaps are taken before growing",
         node(S().flex().w(300).h(10).gap_x(20), B(0, 0, 300, 10),
              {node(S().grow(1), B(0, 0, 140, 10)), node(S().grow(1), B(160, 0, 140, 10))}),
         {1000, 1000},
         true},
        {"justify end",
         node(S().flex().w(300).h(10).justify(Distribute::End), B(0, 0, 300, 10),
              {node(S().w(50), B(200, 0, 50, 10)), node(S().w(50), B(250, 0, 50, 10))}),
         {1000, 1000},
         true},
        {"justify center",
         node(S().flex().w(300).h(10).justify(Distribute::Center), B(0, 0, 300, 10),
              {node(S().w(50), B(100, 0, 50, 10)), node(S().w(50), B(150, 0, 50, 10))}),
         {1000, 1000},
         true},
        {"justify space-between",
         node(S().flex().w(300).h(10).justify(Distribute::SpaceBetween), B(0, 0, 300, 10),
              {node(S().w(50), B(0, 0, 50, 10)), node(S().w(50), B(125, 0, 50, 10)),
               node(S().w(50), B(250, 0, 50, 10))}),
         {1000, 1000},
         true},
        {"justify space-around",
         node(S().flex().w(300).h(10).justify(Distribute::SpaceAround), B(0, 0, 300, 10),
              {node(S().w(50), B(50, 0, 50, 10)), node(S().w(50), B(200, 0, 50, 10))}),
         {1000, 1000},
         true},
        {"justify space-evenly",
         node(S().flex().w(300).h(10).justify(Distribute::SpaceEvenly), B(0, 0, 300, 10),
              {node(S().w(50), B(200.0f / 3, 0, 50, 10)), node(S().w(50), B(200.0f / 3 * 2 + 50, 0, 50, 10))}),
         {1000, 1000},
         true},
        {"align items start, center, end and a stretched self",
         node(S().flex().w(300).h(100).items(AlignItems::Center), B(0, 0, 300, 100),
              {node(S().w(50).h(20), B(0, 40, 50, 20)), node(S().w(50).h(20).self(AlignItems::Start), B(50, 0, 50, 20)),
               node(S().w(50).h(20).self(AlignItems::End), B(100, 80, 50, 20)),
               node(S().w(50).self(AlignItems::Stretch), B(150, 0, 50, 100))}),
         {1000, 1000},
         true},
        {"padding and border shrink the content box",
         node(S().flex().w(300).h(100).p(10, 20, 10, 5).border(1, 2, 3, 4), B(0, 0, 300, 100),
              {node(S().grow(1), B(9, 11, 269, 76))}),
         {1000, 1000},
         true},
        {"margins push items apart and negative margins pull them together",
         node(S().flex().w(300).h(100), B(0, 0, 300, 100),
              {node(S().w(50).h(20).m(5, 10, 0, 10), B(10, 5, 50, 20)),
               node(S().w(50).h(20).m(0, 0, 0, -20), B(50, 0, 50, 20))}),
         {1000, 1000},
         true},
        {"stretch subtracts cross margins",
         node(S().flex().w(300).h(100), B(0, 0, 300, 100), {node(S().w(50).m(10, 0, 30, 0), B(0, 10, 50, 60))}),
         {1000, 1000},
         true},
        {"fractions, percents and rems resolve against the content box",
         node(S().flex().w(400).h(100).p(0, 0, 0, 0), B(0, 0, 400, 100),
              {node(S().w(relative(0.25f)).h(percent(50)), B(0, 0, 100, 50)),
               node(S().w(rems(2)).h(full()), B(100, 0, 32, 100))}),
         {1000, 1000},
         true},
        {"wrap breaks lines at the width and gaps both ways",
         node(S().flex().w(120).h(100).wrap().gap_x(10).gap_y(5).items(AlignItems::Start).content(Distribute::Start),
              B(0, 0, 120, 100),
              {node(S().w(50).h(20), B(0, 0, 50, 20)), node(S().w(50).h(30), B(60, 0, 50, 30)),
               node(S().w(50).h(20), B(0, 35, 50, 20))}),
         {1000, 1000},
         true},
        {"wrapped lines stretch over the container by default",
         node(S().flex().w(100).h(100).wrap(), B(0, 0, 100, 100),
              {node(S().w(60).h(10), B(0, 0, 60, 10)), node(S().w(60), B(0, 55, 60, 45))}),
         {1000, 1000},
         true},
        {"align-content center and end",
         node(S().flex().w(100).h(100).wrap().content(Distribute::Center), B(0, 0, 100, 100),
              {node(S().w(60).h(10), B(0, 40, 60, 10)), node(S().w(60).h(10), B(0, 50, 60, 10))}),
         {1000, 1000},
         true},
        {"wrap-reverse stacks lines from the bottom",
         node(S().flex().w(100).h(100).wrap(FlexWrap::WrapReverse).content(Distribute::Start).items(AlignItems::Start),
              B(0, 0, 100, 100), {node(S().w(60).h(10), B(0, 90, 60, 10)), node(S().w(60).h(20), B(0, 70, 60, 20))}),
         {1000, 1000},
         true},
        {"automatic width fits the content, no wider than offered",
         node(S().flex().col().items(AlignItems::Start).w(500).h(100), B(0, 0, 500, 100),
              {node(S().flex(), B(0, 0, 70, 10),
                    {node(S().w(30).h(10), B(0, 0, 30, 10)), node(S().w(40).h(10), B(30, 0, 40, 10))}),
               node(S().flex(), B(0, 10, 500, 10),
                    {node(S().w(300).h(10), B(0, 0, 250, 10)), node(S().w(300).h(10), B(250, 0, 250, 10))})}),
         {1000, 1000}},
        {"text with a zero basis stays at its longest word",
         node(S().flex().w(100).h(50), B(0, 0, 100, 50),
              {text(S().basis(px(0)).grow(1), {4, 40, 10}, B(0, 0, 40, 50)),
               text(S().basis(px(0)).grow(1), {1, 80, 10}, B(40, 0, 80, 50))}),
         {1000, 1000},
         true},
        {"min width 0 lets text shrink below its words",
         node(S().flex().w(100).h(50).items(AlignItems::Start), B(0, 0, 100, 50),
              {text(S().basis(px(0)).grow(1).min_w(px(0)), {4, 40, 10}, B(0, 0, 50, 40)),
               text(S().basis(px(0)).grow(1).min_w(px(0)), {1, 80, 10}, B(50, 0, 50, 10))}),
         {1000, 1000},
         true},
        {"a scroll container's automatic minimum is zero",
         node(S().flex().w(100).h(50), B(0, 0, 100, 50),
              {node(S().flex().basis(px(0)).grow(1).scroll(), B(0, 0, 100, 50),
                    {node(S().w(400).h(10).shrink(0), B(0, 0, 400, 10))})}),
         {1000, 1000},
         true},
        {"wrapping text sets the row's height",
         node(S().flex().w(100).items(AlignItems::Start), B(0, 0, 100, 20),
              {text(S().grow(1), {5, 30, 10}, B(0, 0, 100, 20))}),
         {1000, 1000},
         true},
        {"display none takes no room",
         node(S().flex().w(300).h(10), B(0, 0, 300, 10),
              {node(S().w(50), B(0, 0, 50, 10)), node(S().w(50).none(), B(0, 0, 0, 0)),
               node(S().w(50), B(50, 0, 50, 10))}),
         {1000, 1000}},
        {"absolute children ignore flow and follow their insets",
         node(S().flex().w(300).h(100).p(10, 10, 10, 10).border(1, 1, 1, 1), B(0, 0, 300, 100),
              {node(S().w(50), B(11, 11, 50, 78)),
               node(S().abs().inset(px(0), px(0), Length{}, Length{}).w(20).h(20), B(279, 1, 20, 20)),
               node(S().abs().inset(px(5), px(5), px(5), px(5)), B(6, 6, 288, 88))}),
         {1000, 1000},
         true},
        {"an absolute child without insets sits at the content-box corner",
         node(S().flex().w(300).h(100).p(10, 10, 10, 10).border(1, 1, 1, 1), B(0, 0, 300, 100),
              {node(S().abs().w(relative(0.5f)).h(10), B(11, 11, 149, 10))})},
    };
    for (const Case& c : cases) run_case(c);
}

// The row rules turned by 90 degrees. Centring two items of 50 in 300 leaves 200, so the first
// starts at 100, and aligning to the end puts widths of 20 and 30 at x = 80 and 70. Under a
// maximum height of 50, two items of 40 are 30 too tall and lose 15 each. In the nested case the
// growing item gets 100 - 10 - 30 = 60.
TEST(FlexLayout, ColumnTable) {
    const Case cases[] = {
        {"children stack and stretch across",
         node(S().col().w(100).h(300), B(0, 0, 100, 300),
              {node(S().h(50), B(0, 0, 100, 50)), node(S().h(70).w(30), B(0, 50, 30, 70))}),
         {1000, 1000},
         false,
         true},
        {"grow fills the height, gap between",
         node(S().col().w(100).h(300).gap_y(10), B(0, 0, 100, 300),
              {node(S().h(40), B(0, 0, 100, 40)), node(S().grow(1), B(0, 50, 100, 250))}),
         {1000, 1000},
         false,
         true},
        {"justify center and items end",
         node(S().col().w(100).h(300).justify(Distribute::Center).items(AlignItems::End), B(0, 0, 100, 300),
              {node(S().w(20).h(50), B(80, 100, 20, 50)), node(S().w(30).h(50), B(70, 150, 30, 50))}),
         {1000, 1000},
         false,
         true},
        {"automatic height is the content's",
         node(S().col().w(100), B(0, 0, 100, 70).offset({}),
              {node(S().h(30), B(0, 0, 100, 30)), node(S().h(40), B(0, 30, 100, 40))}),
         {1000, 1000}},
        {"max height clamps the automatic height and items shrink",
         node(S().col().w(100).max_h(px(50)), B(0, 0, 100, 50),
              {node(S().h(40).min_h(px(0)), B(0, 0, 100, 25)), node(S().h(40).min_h(px(0)), B(0, 25, 100, 25))}),
         {1000, 1000}},
        {"nested row in a column",
         node(S().col().w(200).h(100).p(5, 5, 5, 5), B(0, 0, 200, 100),
              {node(S().flex().h(30), B(5, 5, 190, 30),
                    {node(S().w(40), B(0, 0, 40, 30)), node(S().grow(1), B(40, 0, 150, 30))}),
               node(S().grow(1), B(5, 35, 190, 60))}),
         {1000, 1000},
         false,
         true},
    };
    for (const Case& c : cases) run_case(c);
}

// Columns split what the gaps leave: (320 - 2 * 10) / 3 = 100, so they start at 0, 110 and 220. A
// row is as tall as its tallest cell, and a cell without a height stretches to it, as the third
// one does to 20. With two counted rows each gets (100 - 10) / 2 = 45, even though the last cell
// is empty. Three words of 20 fit two to a 50 px column, which makes two lines and a row of 20.
TEST(GridLayout, EqualColumnsTable) {
    const Case cases[] = {
        {"three columns with gaps, row-major",
         node(S().grid(3).w(320).gap(10), B(0, 0, 320, 50),
              {node(S().h(20), B(0, 0, 100, 20)), node(S().h(10), B(110, 0, 100, 10)), node(S(), B(220, 0, 100, 20)),
               node(S().h(20), B(0, 30, 100, 20))})},
        {"items with a width keep it; center alignment inside the row",
         node(S().grid(2).w(200).items(AlignItems::Center), B(0, 0, 200, 40),
              {node(S().w(30).h(40), B(0, 0, 30, 40)), node(S().h(10), B(100, 15, 100, 10))})},
        {"counted rows share a known height",
         node(S().grid(2, 2).w(100).h(100).gap(10), B(0, 0, 100, 100),
              {node(S(), B(0, 0, 45, 45)), node(S(), B(55, 0, 45, 45)), node(S(), B(0, 55, 45, 45))})},
        {"wrapping text measured at the column width",
         node(S().grid(2).w(100), B(0, 0, 100, 20),
              {text(S(), {3, 20, 10}, B(0, 0, 50, 20)), text(S(), {2, 20, 10}, B(50, 0, 50, 20))})},
        {"padding, and a hidden child takes no cell",
         node(S().grid(2).w(100).p(5, 5, 5, 5), B(0, 0, 100, 30),
              {node(S().h(20), B(5, 5, 45, 20)), node(S().none(), B(0, 0, 0, 0)), node(S().h(10), B(50, 5, 45, 10))})},
    };
    for (const Case& c : cases) run_case(c);
}

// Adjoining margins add up: the second child starts at 10 + 20 + 5 + 5 = 40, where collapsed
// margins would give 35. Its right margin narrows it from 180 to 160, and the block ends at 40 +
// 30 + 10 = 80. In the text case two words of 40 fit in 100, so three words take two lines and the
// block is 10 + 20 high.
TEST(BlockLayout, Table) {
    const Case cases[] = {
        {"children stack and fill the width; margins do not collapse",
         node(S().w(200).p(10, 10, 10, 10), B(0, 0, 200, 80),
              {node(S().h(20).m(0, 0, 5, 0), B(10, 10, 180, 20)), node(S().h(30).m(5, 20, 0, 0), B(10, 40, 160, 30))})},
        {"a width of its own, and text wraps at the block width",
         node(S().w(100), B(0, 0, 100, 30),
              {node(S().w(50).h(10), B(0, 0, 50, 10)), text(S(), {3, 40, 10}, B(0, 10, 100, 20))})},
        {"a block root fills the viewport's width; percentages inside resolve against it",
         node(S(), B(0, 0, 640, 10), {node(S().w(relative(0.5f)).h(10), B(0, 0, 320, 10))}),
         {640, 480}},
        {"a size_full root fills the viewport",
         node(S().w(full()).h(full()), B(0, 0, 640, 480), {node(S().h(10), B(0, 0, 640, 10))}),
         {640, 480}},
    };
    for (const Case& c : cases) run_case(c);
}

// The box keeps its 100 x 100 while content_size reports what there is to scroll: the wider
// child's 500, and 300 + 20 plus the bottom padding of 10, which makes 330. shrink(0) matters
// here, since children allowed to shrink could be squeezed towards the box's height.
TEST(Layout, ContentSizeCoversOverflowingChildren) {
    LayoutTree tree;
    LayoutId a = tree.add(S().h(300).shrink(0));
    LayoutId b = tree.add(S().w(500).h(20).shrink(0));
    LayoutId scroller = tree.add(S().col().w(100).h(100).p(0, 0, 10, 0).scroll(), std::vector{a, b});
    tree.compute(scroller, {AvailableSpace::definite(800), AvailableSpace::definite(600)}, 16);
    EXPECT_EQ(tree.layout(scroller).bounds.size, (Size{100, 100}));
    EXPECT_EQ(tree.layout(scroller).content_size, (Size{500, 330}));
}

TEST(Layout, MeasurementsGrowLinearlyWithNestingDepth) {
    // Without the cache every level multiplies the measurements of the leaf.
    auto calls = [](int depth) {
        // A new tree for each depth keeps the two call counts apart.
        LayoutTree tree;
        LayoutId inner = tree.add_measured(S(), measure_words({3, 10, 10}));
        for (int i = 0; i < depth; ++i) {
            std::vector<LayoutId> kids{inner};
            // Alternates rows and columns, so that each level lays out its child along the other
            // axis from its parent.
            inner = tree.add(i % 2 ? S().col() : S().flex(), kids);
        }
        tree.compute(inner, {AvailableSpace::definite(800), AvailableSpace::definite(600)}, 16);
        // Three words of 10 px: the containers fit their content instead of filling the 800 px
        // offered.
        EXPECT_EQ(tree.layout(inner).bounds.size.width, 30);
        return tree.measure_calls();
    };
    size_t shallow = calls(10);
    size_t deep = calls(20);
    // Doubling the depth may at most triple the calls, which leaves room for a constant cost per
    // level. If each level merely doubled the work, ten more levels would multiply it by 1024.
    EXPECT_LE(deep, shallow * 3);
}

}  // namespace
}  // namespace ui
