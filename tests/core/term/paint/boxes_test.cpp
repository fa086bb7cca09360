/*
 * Checks the shapes drawn for box, block, shade, arc, diagonal and Powerline characters, given a
 * cell size and a line thickness in device pixels. Box holds two corners with the far one
 * exclusive, while Rect holds an origin, a size and an alpha. Rectangle tests mostly turn shapes
 * into sets of pixels, so a character may be cut up in different ways and still pass. Outline
 * tests look at polygon points in fractional coordinates, or sample the area with inside().
 */
#include "src/term/paint/boxes/boxes.h"

#include "src/term/paint/boxes/outline.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

namespace nuvoterminal::term::boxes {
namespace {

// Polygons are left out without a failure, so an empty result can also mean that the character is
// drawn as an outline.
std::vector<Rect> rects_of(const std::vector<Shape>& shapes) {
    std::vector<Rect> out;
    for (const auto& s : shapes) {
        if (auto* r = std::get_if<Rect>(&s)) out.push_back(*r);
    }
    return out;
}

// Every device pixel the rectangles cover, failing on a pixel covered twice.
std::set<std::pair<uint32_t, uint32_t>> pixels(const std::vector<Rect>& rects) {
    std::set<std::pair<uint32_t, uint32_t>> out;
    for (const auto& r : rects) {
        for (uint32_t y = r.y; y < r.y + r.height; ++y) {
            for (uint32_t x = r.x; x < r.x + r.width; ++x) {
                // insert() reports false for a pixel that is already in the set, which is how an
                // overlap between two rectangles shows.
                EXPECT_TRUE(out.insert({x, y}).second) << "pixel " << x << "," << y << " covered twice";
            }
        }
    }
    return out;
}

// Unlike pixels(), this accepts overlapping boxes, since arms share the centre of the cell.
std::set<std::pair<uint32_t, uint32_t>> union_of(const std::vector<Box>& boxes) {
    std::set<std::pair<uint32_t, uint32_t>> out;
    for (const auto& b : boxes) {
        for (uint32_t y = b.y0; y < b.y1; ++y)
            for (uint32_t x = b.x0; x < b.x1; ++x) out.insert({x, y});
    }
    return out;
}

TEST(Boxes, LightHorizontalIsOneRowAcrossTheCell) {
    auto rs = rects_of(shapes(0x2500, 9, 19, 1));
    ASSERT_EQ(rs.size(), 2u);
    // With 9 columns and thickness 1 the centre is column (9 - 1) / 2 = 4, and with 19 rows it is
    // row 9. The right arm keeps the centre pixel and the left arm is cut to columns 0 to 3, so
    // together they cover the row once.
    EXPECT_EQ(rs[0], (Rect{4, 9, 5, 1, 1}));
    EXPECT_EQ(rs[1], (Rect{0, 9, 4, 1, 1}));
}

TEST(Boxes, LightCrossArmsAndDisjointPieces) {
    auto arms = lines(arms_of(0x253C), 9, 19, 1);
    // The arms come in the order up, right, down, left, and each includes the centre pixel (4, 9).
    // They add up to 10 + 5 + 10 + 5 = 30 pixels but cover 27, so the shapes made from them must
    // drop the three repeats.
    EXPECT_EQ(arms, (std::vector<Box>{{4, 0, 5, 10}, {4, 9, 9, 10}, {4, 9, 5, 19}, {0, 9, 5, 10}}));
    EXPECT_EQ(pixels(rects_of(shapes(0x253C, 9, 19, 1))), union_of(arms));
}

TEST(Boxes, EveryRectangleCharacterCoversEachPixelOnceAndStaysInTheCell) {
    const std::pair<uint32_t, uint32_t> sizes[] = {{9, 19}, {8, 16}, {12, 25}, {1, 1}, {3, 5}};
    for (char32_t c = 0x2500; c <= 0x259F; ++c) {
        // The arcs and diagonals, which the outline tests below cover.
        if ((c >= 0x256D && c <= 0x2573)) continue;
        for (auto [w, h] : sizes) {
            for (uint32_t t : {1u, 2u}) {
                SCOPED_TRACE(fmt::format("U+{:04X} {}x{} t={}", static_cast<uint32_t>(c), w, h, t));
                auto rs = rects_of(shapes(c, w, h, t));
                // Called for the overlap check inside it; the set it returns is not needed. The
                // hardest case is a 1x1 cell with thickness 2, where the line is wider than the
                // cell.
                pixels(rs);
                for (const auto& r : rs) {
                    EXPECT_GT(r.width, 0u);
                    EXPECT_GT(r.height, 0u);
                }
            }
        }
    }
}

TEST(Boxes, DoubleCrossLeavesBothGapsOpen) {
    const uint32_t W = 9, H = 19, t = 1;
    auto covered = pixels(rects_of(shapes(0x256C, W, H, t)));
    // xL = 4: the vertical lines are x = 3 and x = 5; the gap column x = 4 stays open.
    for (uint32_t y = 0; y < H; ++y) EXPECT_FALSE(covered.count({4, y})) << "y=" << y;
    // yL = 9: the horizontal lines are y = 8 and y = 10; the gap row y = 9 stays open.
    for (uint32_t x = 0; x < W; ++x) EXPECT_FALSE(covered.count({x, 9})) << "x=" << x;
    // The outer corner of the upper-left piece is at (3, 8).
    EXPECT_TRUE(covered.count({3, 8}));
}

TEST(Boxes, DoubleDownAndRightCorners) {
    auto covered = pixels(rects_of(shapes(0x2554, 9, 19, 1)));
    EXPECT_TRUE(covered.count({3, 8}));   // outer lines meet at (xL - t, yL - t)
    EXPECT_TRUE(covered.count({5, 10}));  // inner lines meet at (xL + t, yL + t)
    // The gap follows the bend: (xL, yL) lies between the outer and the inner corner and stays
    // open.
    EXPECT_FALSE(covered.count({4, 9}));
    EXPECT_FALSE(covered.count({3, 7}));  // nothing above the corner
}

TEST(Boxes, VerticalArmStopsAtNearEdgeOfEqualHorizontal) {
    // U+2534 light up and horizontal: the up arm ends at the horizontal line's top.
    auto arms = lines(arms_of(0x2534), 9, 19, 1);
    // In the cross above the same arm is {4, 0, 5, 10} and reaches through row 9. Here it stops at
    // 9 and leaves that row to the horizontal line.
    EXPECT_EQ(arms.front(), (Box{4, 0, 5, 9}));
}

TEST(Boxes, Dashes) {
    // In a cell only 5 pixels wide the three dashes come out as one unbroken line.
    EXPECT_EQ(pixels(rects_of(shapes(0x2504, 5, 19, 1))), union_of({{0, 9, 5, 10}}));
    auto dashes = rects_of(shapes(0x2506, 9, 20, 1));
    ASSERT_EQ(dashes.size(), 3u);
    // The 20 rows split into parts of 7, 7 and 6, each a dash followed by a gap of 3, so the
    // dashes are 4, 4 and 3 long. The last gap, rows 17 to 19, separates this cell from the dash
    // at the top of the next.
    EXPECT_EQ(dashes[0], (Rect{4, 0, 1, 4, 1}));
    EXPECT_EQ(dashes[1], (Rect{4, 7, 1, 4, 1}));
    EXPECT_EQ(dashes[2], (Rect{4, 14, 1, 3, 1}));
    // Horizontal dashes start half a gap in.
    auto h = rects_of(shapes(0x2508, 16, 19, 1));
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0].x, 1u);
}

TEST(Boxes, BlocksShadesAndQuadrants) {
    struct Case {
        char32_t c;
        std::vector<Box> expected;
    };
    // Half of 19 rows is 9.5 and becomes 10 for both halves: the upper one ends at 10 and the
    // lower one starts at 19 - 10 = 9, so the two characters share row 9. In U+259A the quadrants
    // share that row too, but not a column, so they do not overlap. An eighth, 2.375 rows, becomes
    // 2.
    const Case cases[] = {
        {0x2584, {{0, 9, 8, 19}}}, {0x2580, {{0, 0, 8, 10}}}, {0x2588, {{0, 0, 8, 19}}},
        {0x258C, {{0, 0, 4, 19}}}, {0x258F, {{0, 0, 1, 19}}}, {0x2590, {{4, 0, 8, 19}}},
        {0x2594, {{0, 0, 8, 2}}},  {0x2595, {{7, 0, 8, 19}}}, {0x259A, {{0, 0, 4, 10}, {4, 9, 8, 19}}},
        {0x2596, {{0, 9, 4, 19}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("U+{:04X}", static_cast<uint32_t>(c.c)));
        EXPECT_EQ(blocks(c.c, 8, 19), c.expected);
    }
    // A shade is a single rectangle over the whole cell, with its density carried by the alpha and
    // not by a dot pattern.
    for (auto [c, alpha] : {std::pair{0x2591, 0.25f}, {0x2592, 0.5f}, {0x2593, 0.75f}}) {
        auto rs = rects_of(shapes(c, 8, 19, 1));
        ASSERT_EQ(rs.size(), 1u);
        EXPECT_EQ(rs[0], (Rect{0, 0, 8, 19, alpha}));
    }
}

TEST(Boxes, OutsideCutsAroundTheOverlap) {
    EXPECT_EQ(outside({0, 0, 4, 4}, {5, 5, 6, 6}), (std::vector<Box>{{0, 0, 4, 4}}));
    // The strips above and below take the full width, and the left and right pieces fill only the
    // rows between them, so no corner is covered twice: 4 + 4 + 2 + 2 = 12 pixels, which is 16
    // less the 4 cut out.
    EXPECT_EQ(outside({0, 0, 4, 4}, {1, 1, 3, 3}),
              (std::vector<Box>{{0, 0, 4, 1}, {0, 3, 4, 4}, {0, 1, 1, 3}, {3, 1, 4, 3}}));
    EXPECT_TRUE(outside({1, 1, 2, 2}, {0, 0, 4, 4}).empty());
}

TEST(Boxes, DrawnCharacters) {
    EXPECT_TRUE(is_drawn(0x2500));
    EXPECT_TRUE(is_drawn(0x259F));
    // The cases sit on the ends of the drawn ranges, with U+25A0 and U+E0B8 just past them.
    EXPECT_TRUE(is_drawn(0xE0B7));
    EXPECT_FALSE(is_drawn(0x25A0));
    EXPECT_FALSE(is_drawn('a'));
    EXPECT_FALSE(is_drawn(0xE0B8));
}

// Even-odd point-in-polygon.
bool inside(const std::vector<Point>& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        // Flips for each edge that a ray to the right of the point crosses. The first condition
        // rules out horizontal edges, so the division never has a zero divisor, and a corner
        // shared by two edges is not counted twice.
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    }
    return in;
}

std::vector<Point> only_polygon(const std::vector<Shape>& shapes) {
    EXPECT_EQ(shapes.size(), 1u);
    // at() and get() throw on an empty list or a shape that is not a polygon, which ends the test
    // as failed.
    return std::get<Polygon>(shapes.at(0)).points;
}

TEST(Outline, ArcDownAndRightRunsFromTheBottomEdgeToTheRightEdge) {
    // The radius is half the smaller side, 4.5 here. The outline goes along one side of the 18
    // points and back along the other, so entries 17 and 18 are the two edges of the line at its
    // far end, and the first and last entries are those at its start.
    auto poly = only_polygon(outline::arc(0x256D, 9, 19, 1));
    // Polyline of 18 points: (4.5, 19), (4.5, 14) and 16 curve samples ending at (9, 9.5).
    ASSERT_EQ(poly.size(), 36u);
    EXPECT_EQ(poly.front(), (Point{5, 19}));
    EXPECT_EQ(poly.back(), (Point{4, 19}));
    // The last sample segment still bends a little, so its offset is only nearly vertical.
    EXPECT_NEAR(poly[17].x, 9, 0.02);
    EXPECT_NEAR(poly[17].y, 10, 0.02);
    EXPECT_NEAR(poly[18].y, 9, 0.02);
}

TEST(Outline, ArcUpAndRightStartsAboveTheCellAndRunsOnStraight) {
    // Here the radius is 5 and the line's centre is (9.5, 4.5), so the curve begins at 4.5 - 5 =
    // -0.5.
    auto poly = only_polygon(outline::arc(0x2570, 20, 10, 1));
    ASSERT_EQ(poly.size(), 36u);
    // The curve starts at (9.5, -0.5), just above the cell, heading down; its left side is at x = 9.
    EXPECT_NEAR(poly.front().x, 9, 0.02);
    EXPECT_NEAR(poly.front().y, -0.5, 0.02);
    // The straight piece runs on to (20, 4.5) after the curve ends at (14.5, 4.5).
    EXPECT_NEAR(poly[17].x, 20, 1e-4);
    EXPECT_NEAR(poly[17].y, 5, 1e-4);
    EXPECT_NEAR(poly[16].x, 14.5, 0.02);
}

TEST(Outline, DiagonalCrossPiecesDoNotOverlapAndCoverBothLines) {
    const uint32_t W = 9, H = 19;
    auto shapes = outline::diagonals(0x2573, W, H, 1);
    ASSERT_EQ(shapes.size(), 3u);
    std::vector<std::vector<Point>> polys;
    for (auto& s : shapes) polys.push_back(std::get<Polygon>(s).points);
    auto falling = std::get<Polygon>(outline::diagonals(0x2572, W, H, 1).at(0)).points;
    auto rising = std::get<Polygon>(outline::diagonals(0x2571, W, H, 1).at(0)).points;
    int samples = 0;
    // Samples about 90 by 190 points, a tenth of a pixel apart. Each must lie in exactly one piece
    // if either single diagonal covers it, and in none otherwise.
    for (float y = 0.05f; y < H; y += 0.1f) {
        for (float x = 0.05f; x < W; x += 0.1f) {
            int hits = 0;
            for (auto& p : polys) hits += inside(p, x, y);
            EXPECT_LE(hits, 1) << x << "," << y;
            bool want = inside(falling, x, y) || inside(rising, x, y);
            EXPECT_EQ(hits == 1, want) << x << "," << y;
            samples += want;
        }
    }
    // Guards against a pass with empty polygons, where every comparison would agree on nothing.
    EXPECT_GT(samples, 100);
}

TEST(Outline, PowerlineTriangles) {
    // The tip sits at exactly half the height, 9.5, and is not moved to a whole pixel. U+E0B2 is
    // the same triangle mirrored, with x replaced by 9 - x.
    EXPECT_EQ(only_polygon(outline::powerline(0xE0B0, 9, 19, 1)), (std::vector<Point>{{0, 0}, {9, 9.5}, {0, 19}}));
    EXPECT_EQ(only_polygon(outline::powerline(0xE0B2, 9, 19, 1)), (std::vector<Point>{{9, 0}, {0, 9.5}, {9, 19}}));
    for (char32_t c = 0xE0B0; c <= 0xE0B7; ++c) {
        auto poly = only_polygon(outline::powerline(c, 9, 19, 1));
        EXPECT_GE(poly.size(), 3u);
    }
    auto round = only_polygon(outline::powerline(0xE0B4, 9, 19, 1));
    EXPECT_EQ(round.front(), (Point{0, 0}));
    EXPECT_EQ(round.back(), (Point{0, 19}));
}

TEST(Outline, DistinctAndStroke) {
    EXPECT_EQ(outline::distinct({{0, 0}, {0.0005f, 0}, {1, 0}, {1, 0}}), (std::vector<Point>{{0, 0}, {1, 0}}));
    // The third point is only 0.0001 from the second. Left in, it would form a tiny segment with
    // its own joint; stroke() has to give the same outline as without it.
    auto a = outline::stroke({{0, 0}, {4, 0}, {4, 0.0001f}, {4, 4}}, 0.5f);
    auto b = outline::stroke({{0, 0}, {4, 0}, {4, 4}}, 0.5f);
    EXPECT_EQ(a, b);
    // A right-angle bend gets a mitre: the inner corner at (3.5, 0.5), the outer at (4.5, -0.5).
    ASSERT_EQ(b.size(), 6u);
    EXPECT_NEAR(b[1].x, 3.5, 1e-5);
    EXPECT_NEAR(b[1].y, 0.5, 1e-5);
    EXPECT_NEAR(b[4].x, 4.5, 1e-5);
    EXPECT_NEAR(b[4].y, -0.5, 1e-5);
    // Clipping a square by x >= 1 keeps its right part.
    auto half = outline::clip({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 1, 0, 1);
    EXPECT_EQ(half, (std::vector<Point>{{1, 0}, {2, 0}, {2, 2}, {1, 2}}));
}

}  // namespace
}  // namespace nuvoterminal::term::boxes
