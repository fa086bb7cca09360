/*
 * Turns one character into filled shapes that fit a cell of a given pixel size. shapes() picks a
 * rule by code point: dashes, lines and blocks become lists of Box, which rects() frees of overlap
 * and converts, while arcs, diagonals and powerline separators go to outline. Coordinates are
 * unsigned, so a subtraction that could fall below zero must go through sub0 or be guarded by a
 * check. The functions here keep no state between calls.
 */
#include "src/term/paint/boxes/boxes.h"

#include "src/term/paint/boxes/outline.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace nuvoterminal::term::boxes {
namespace {

// Arm weights (up, right, down, left; 0 none, 1 light, 2 heavy, 3 double) of
// U+2500 to U+257F, read off the characters' Unicode names ("single" is light).
// Dashes, arcs and diagonals are drawn by other rules and have no arms.
constexpr std::array<std::array<uint8_t, 4>, 128> kArms{{
    {0, 1, 0, 1}, {0, 2, 0, 2}, {1, 0, 1, 0}, {2, 0, 2, 0},
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},  // U+2500
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    {0, 1, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {0, 2, 2, 0},  // U+2508
    {0, 0, 1, 1}, {0, 0, 1, 2}, {0, 0, 2, 1}, {0, 0, 2, 2},
    {1, 1, 0, 0}, {1, 2, 0, 0}, {2, 1, 0, 0}, {2, 2, 0, 0},  // U+2510
    {1, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 1}, {2, 0, 0, 2},
    {1, 1, 1, 0}, {1, 2, 1, 0}, {2, 1, 1, 0}, {1, 1, 2, 0},  // U+2518
    {2, 1, 2, 0}, {2, 2, 1, 0}, {1, 2, 2, 0}, {2, 2, 2, 0},
    {1, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 1, 1}, {1, 0, 2, 1},  // U+2520
    {2, 0, 2, 1}, {2, 0, 1, 2}, {1, 0, 2, 2}, {2, 0, 2, 2},
    {0, 1, 1, 1}, {0, 1, 1, 2}, {0, 2, 1, 1}, {0, 2, 1, 2},  // U+2528
    {0, 1, 2, 1}, {0, 1, 2, 2}, {0, 2, 2, 1}, {0, 2, 2, 2},
    {1, 1, 0, 1}, {1, 1, 0, 2}, {1, 2, 0, 1}, {1, 2, 0, 2},  // U+2530
    {2, 1, 0, 1}, {2, 1, 0, 2}, {2, 2, 0, 1}, {2, 2, 0, 2},
    {1, 1, 1, 1}, {1, 1, 1, 2}, {1, 2, 1, 1}, {1, 2, 1, 2},  // U+2538
    {2, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 2, 1}, {2, 1, 1, 2},
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 2, 2, 1}, {2, 2, 1, 2},  // U+2540
    {1, 2, 2, 2}, {2, 1, 2, 2}, {2, 2, 2, 1}, {2, 2, 2, 2},
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},  // U+2548
    {0, 3, 0, 3}, {3, 0, 3, 0}, {0, 3, 1, 0}, {0, 1, 3, 0},
    {0, 3, 3, 0}, {0, 0, 1, 3}, {0, 0, 3, 1}, {0, 0, 3, 3},  // U+2550
    {1, 3, 0, 0}, {3, 1, 0, 0}, {3, 3, 0, 0}, {1, 0, 0, 3},
    {3, 0, 0, 1}, {3, 0, 0, 3}, {1, 3, 1, 0}, {3, 1, 3, 0},  // U+2558
    {3, 3, 3, 0}, {1, 0, 1, 3}, {3, 0, 3, 1}, {3, 0, 3, 3},
    {0, 3, 1, 3}, {0, 1, 3, 1}, {0, 3, 3, 3}, {1, 3, 0, 3},  // U+2560
    {3, 1, 0, 1}, {3, 3, 0, 3}, {1, 3, 1, 3}, {3, 1, 3, 1},
    {3, 3, 3, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},  // U+2568
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},  // U+2570
    {0, 0, 0, 2}, {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0},
    {0, 2, 0, 1}, {1, 0, 2, 0}, {0, 1, 0, 2}, {2, 0, 1, 0},  // U+2578
}};

// Stops at 0, so a stroke wider than its cell starts at the edge instead of wrapping round to a
// huge offset.
uint32_t sub0(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }
// The start of a stroke of width b centred in a. An odd remainder leaves the spare pixel behind
// it: half(9, 2) is 3, with 3 pixels before the stroke and 4 after.
uint32_t half(uint32_t a, uint32_t b) { return sub0(a, b) / 2; }

[[noreturn]] void not_drawn(char32_t c) {
    std::fprintf(stderr, "U+%04X is not a drawn character\n", static_cast<unsigned>(c));
    std::abort();
}

// The recipe for a dashed character: count strokes along the line, thickness across it, and gap as
// the widest space between them, which dashed() may reduce.
struct Dash {
    bool horizontal;
    uint32_t count;
    uint32_t thickness;
    uint32_t gap;
};

Dash dash_of(char32_t c, uint32_t t) {
    // Triple and quadruple dashes keep gaps of at least 4 pixels, so thin lines still read as
    // dashed.
    const uint32_t g4 = std::max(t, 4u);
    switch (c) {
        case 0x2504: return {true, 3, t, g4};
        case 0x2505: return {true, 3, 2 * t, g4};
        case 0x2506: return {false, 3, t, g4};
        case 0x2507: return {false, 3, 2 * t, g4};
        case 0x2508: return {true, 4, t, g4};
        case 0x2509: return {true, 4, 2 * t, g4};
        case 0x250A: return {false, 4, t, g4};
        case 0x250B: return {false, 4, 2 * t, g4};
        case 0x254C: return {true, 2, t, t};
        case 0x254D: return {true, 2, 2 * t, 2 * t};
        case 0x254E: return {false, 2, t, 2 * t};
        default: return {false, 2, 2 * t, 2 * t};  // U+254F
    }
}

std::vector<Box> dashed(char32_t c, uint32_t W, uint32_t H, uint32_t t) {
    const Dash d = dash_of(c, t);
    const uint32_t along = d.horizontal ? W : H;
    const uint32_t across = d.horizontal ? H : W;
    // Under two pixels per dash there is no room for both stroke and gap, so the character becomes
    // a solid light line.
    if (along < 2 * d.count) {
        Arms solid = d.horizontal ? Arms{Weight::None, Weight::Light, Weight::None, Weight::Light}
                                  : Arms{Weight::Light, Weight::None, Weight::Light, Weight::None};
        return lines(solid, W, H, t);
    }
    // Gaps take at most half the length, and the pixels left over go one each to the first dashes.
    // For a width of 20, three dashes and a wanted gap of 4, the gap is 3, leaving 11 pixels for
    // dashes of 4, 4 and 3.
    const uint32_t gap = std::min(along / (2 * d.count), d.gap);
    const uint32_t rest = along - d.count * gap;
    const uint32_t dash = rest / d.count;
    const uint32_t extra = rest % d.count;
    const uint32_t a = half(across, d.thickness);
    // A horizontal line splits one gap between the two cell edges, while a vertical one leaves it
    // whole at the bottom, so the rhythm carries on into the next cell. In the example above the
    // dashes cover 1 to 5, 8 to 12 and 15 to 18; the 2 pixels left and the next cell's first make
    // 3 again.
    uint32_t p = d.horizontal ? gap / 2 : 0;
    std::vector<Box> out;
    for (uint32_t i = 0; i < d.count; ++i) {
        uint32_t length = dash + (i < extra ? 1 : 0);
        out.push_back(d.horizontal ? Box{p, a, p + length, a + d.thickness} : Box{a, p, a + d.thickness, p + length});
        p += length + gap;
    }
    return out;
}

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

}  // namespace

// Must stay in step with the ranges in shapes(), which aborts on a character it has no rule for.
bool is_drawn(char32_t c) { return in(c, 0x2500, 0x259F) || in(c, 0xE0B0, 0xE0B7); }

Arms arms_of(char32_t c) {
    if (!in(c, 0x2500, 0x257F)) return {};
    const auto& a = kArms[c - 0x2500];
    // The table's numbers are cast straight to Weight, so the order of that enum must not change.
    return {Weight(a[0]), Weight(a[1]), Weight(a[2]), Weight(a[3])};
}

std::vector<Shape> shapes(char32_t c, uint32_t W, uint32_t H, uint32_t t) {
    // A thickness of 0 would make every stroke empty.
    t = std::max(t, 1u);
    // The order of these tests matters: dashes, arcs and diagonals lie inside the line range
    // tested after them, and the shades inside the block range.
    if (in(c, 0x2504, 0x250B) || in(c, 0x254C, 0x254F)) return rects(dashed(c, W, H, t), 1);
    if (in(c, 0x256D, 0x2570)) return outline::arc(c, W, H, t);
    if (in(c, 0x2571, 0x2573)) return outline::diagonals(c, W, H, t);
    if (in(c, 0x2500, 0x257F)) return rects(lines(arms_of(c), W, H, t), 1);
    // The three shades come out as one full cell at alpha 0.25, 0.5 and 0.75.
    if (in(c, 0x2591, 0x2593)) return rects({Box{0, 0, W, H}}, 0.25f * static_cast<float>(c - 0x2590));
    if (in(c, 0x2580, 0x259F)) return rects(blocks(c, W, H), 1);
    if (in(c, 0xE0B0, 0xE0B7)) return outline::powerline(c, W, H, t);
    not_drawn(c);
}

// Draws each arm from its cell edge to a point near the centre, as one box or, for a double arm,
// two. Where it ends depends on the arms that cross it. With W 10, H 20 and t 2, the corner U+2514
// gets an upper arm at x 4 to 6, y 0 to 11, and a right arm at x 4 to 10, y 9 to 11, so the corner
// is filled.
std::vector<Box> lines(Arms arms, uint32_t W, uint32_t H, uint32_t t) {
    using enum Weight;
    const Weight u = arms.up, r = arms.right, d = arms.down, l = arms.left;
    const uint32_t xL = half(W, t), xH = half(W, 2 * t);
    const uint32_t yL = half(H, t), yH = half(H, 2 * t);

    // How far the vertical arms reach, decided by the horizontal arms.
    uint32_t up_end, down_start;
    if (l == Heavy || r == Heavy) {
        // Both vertical arms cover the full depth of the heavy line, so a corner with it has no
        // notch.
        up_end = yH + 2 * t;
        down_start = yH;
    } else if (u == d || l != r) {
        bool dbl = l == Double || r == Double;
        // Past a double line the arm runs on to its far stroke, so it meets both strokes.
        up_end = dbl ? yL + 2 * t : yL + t;
        down_start = dbl ? sub0(yL, t) : yL;
    } else if (l == None) {
        // No horizontal arm to meet. Both halves cover the centre band, so U+257D, light above and
        // heavy below, joins without a break.
        up_end = yL + t;
        down_start = yL;
    } else {
        // A lone vertical arm stops at the near edge of a horizontal line of equal weights.
        up_end = yL;
        down_start = yL + t;
    }

    // How far the horizontal arms reach, decided by the vertical arms.
    uint32_t right_start, left_end;
    // The same rules with the axes swapped: left_end answers to up_end, and right_start to
    // down_start.
    if (u == Heavy || d == Heavy) {
        right_start = xH;
        left_end = xH + 2 * t;
    } else if (l == r || u != d) {
        bool dbl = u == Double || d == Double;
        right_start = dbl ? sub0(xL, t) : xL;
        left_end = dbl ? xL + 2 * t : xL + t;
    } else if (u == None) {
        right_start = xL;
        left_end = xL + t;
    } else {
        right_start = xL + t;
        left_end = xL;
    }

    // A double line is two light strokes on either side of the place where a single light one
    // would run.
    const uint32_t xLo = sub0(xL, t), yLo = sub0(yL, t);
    std::vector<Box> out;
    switch (u) {
        case Light: out.push_back({xL, 0, xL + t, up_end}); break;
        case Heavy: out.push_back({xH, 0, xH + 2 * t, up_end}); break;
        case Double:
            // Each stroke turns on its own side. In U+255D the left stroke stops at yL, where it
            // meets the upper left-going stroke, and the right stroke runs on to yL + 2t to close
            // the outer corner.
            out.push_back({xLo, 0, xL, l == Double ? yL : up_end});
            out.push_back({xL + t, 0, xL + 2 * t, r == Double ? yL : up_end});
            break;
        case None: break;
    }
    switch (r) {
        case Light: out.push_back({right_start, yL, W, yL + t}); break;
        case Heavy: out.push_back({right_start, yH, W, yH + 2 * t}); break;
        case Double:
            // The upper stroke gives way to a double arm above and the lower one to a double arm
            // below, which keeps the space between the strokes open at a junction.
            out.push_back({u == Double ? xL + t : right_start, yLo, W, yL});
            out.push_back({d == Double ? xL + t : right_start, yL + t, W, yL + 2 * t});
            break;
        case None: break;
    }
    switch (d) {
        case Light: out.push_back({xL, down_start, xL + t, H}); break;
        case Heavy: out.push_back({xH, down_start, xH + 2 * t, H}); break;
        case Double:
            out.push_back({xLo, l == Double ? yL + t : down_start, xL, H});
            out.push_back({xL + t, r == Double ? yL + t : down_start, xL + 2 * t, H});
            break;
        case None: break;
    }
    switch (l) {
        case Light: out.push_back({0, yL, left_end, yL + t}); break;
        case Heavy: out.push_back({0, yH, left_end, yH + 2 * t}); break;
        case Double:
            out.push_back({0, yLo, u == Double ? xL : left_end, yL});
            out.push_back({0, yL + t, d == Double ? xL : left_end, yL + 2 * t});
            break;
        case None: break;
    }
    return out;
}

std::vector<Box> blocks(char32_t c, uint32_t W, uint32_t H) {
    // Halves round away from zero.
    auto round = [](double v) { return static_cast<uint32_t>(std::lround(v)); };
    const double w = W, h = H;
    if (c == 0x2580) return {{0, 0, W, round(h * 0.5)}};
    // Measured up from the bottom edge: U+2583 is three eighths, so in a cell 20 high 7.5 rounds
    // to 8 and the box covers 12 to 20.
    if (in(c, 0x2581, 0x2587)) return {{0, sub0(H, round((c - 0x2580) * 0.125 * h)), W, H}};
    if (c == 0x2588) return {{0, 0, W, H}};
    // These shrink as the code point grows, from seven eighths at U+2589 to one eighth at U+258F.
    if (in(c, 0x2589, 0x258F)) return {{0, 0, round((0x2590 - c) * 0.125 * w), H}};
    if (c == 0x2590) return {{sub0(W, round(w * 0.5)), 0, W, H}};
    if (c == 0x2594) return {{0, 0, W, round(h * 0.125)}};
    if (c == 0x2595) return {{sub0(W, round(w * 0.125)), 0, W, H}};
    if (in(c, 0x2596, 0x259F)) {
        // Bit 3 upper left, bit 2 upper right, bit 1 lower left, bit 0 lower right.
        static constexpr uint8_t kQuadrants[] = {0b0010, 0b0001, 0b1000, 0b1011, 0b1001,
                                                 0b1110, 0b1101, 0b0100, 0b0110, 0b0111};
        const uint8_t mask = kQuadrants[c - 0x2596];
        // Right and lower quadrants are measured back from the far edge, so an odd size makes the
        // halves overlap: with a width of 9 they cover 0 to 5 and 4 to 9. rects() removes the
        // shared pixel.
        const uint32_t w2 = round(w / 2), h2 = round(h / 2);
        std::vector<Box> out;
        if (mask & 8) out.push_back({0, 0, w2, h2});
        if (mask & 4) out.push_back({sub0(W, w2), 0, W, h2});
        if (mask & 2) out.push_back({0, sub0(H, h2), w2, H});
        if (mask & 1) out.push_back({sub0(W, w2), sub0(H, h2), W, H});
        return out;
    }
    return {};
}

// Cuts b out of a as full-width strips above and below, then side pieces limited to the rows both
// share, so the pieces never overlap each other. Boxes that merely touch do not count as
// overlapping, as the far edges are exclusive.
std::vector<Box> outside(Box a, Box b) {
    bool overlap = b.y0 < a.y1 && a.y0 < b.y1 && b.x0 < a.x1 && a.x0 < b.x1;
    if (!overlap) return {a};
    const uint32_t top = std::max(b.y0, a.y0), bottom = std::min(b.y1, a.y1);
    const Box pieces[] = {
        {a.x0, a.y0, a.x1, top},
        {a.x0, bottom, a.x1, a.y1},
        {a.x0, top, std::max(b.x0, a.x0), bottom},
        {std::min(a.x1, b.x1), top, a.x1, bottom},
    };
    std::vector<Box> out;
    for (const Box& p : pieces) {
        if (p.x0 < p.x1 && p.y0 < p.y1) out.push_back(p);
    }
    return out;
}

// Earlier boxes keep their area and later ones lose what is already taken, so the accepted list
// stays free of overlap. In the U+2514 example the upper arm stays whole and the right arm shrinks
// to x 6 to 10.
std::vector<Shape> rects(const std::vector<Box>& boxes, float alpha) {
    std::vector<Box> accepted;
    for (const Box& box : boxes) {
        std::vector<Box> pieces{box};
        for (const Box& taken : accepted) {
            std::vector<Box> next;
            for (const Box& p : pieces) {
                auto cut = outside(p, taken);
                next.insert(next.end(), cut.begin(), cut.end());
            }
            pieces = std::move(next);
        }
        accepted.insert(accepted.end(), pieces.begin(), pieces.end());
    }
    std::vector<Shape> out;
    for (const Box& b : accepted) {
        // An empty box can get this far, since outside() returns a box that overlaps nothing
        // unchanged. U+2581 in a cell 3 high rounds to no rows at all.
        if (b.x0 >= b.x1 || b.y0 >= b.y1) continue;
        out.push_back(Rect{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, alpha});
    }
    return out;
}

}  // namespace nuvoterminal::term::boxes
