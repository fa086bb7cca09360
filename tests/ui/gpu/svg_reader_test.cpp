#include "ui/gpu/svg_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gpu/svg_rasterizer.h"

namespace ui::svg_reader {
namespace {

using K = Segment::Kind;

std::string kinds(const std::vector<Segment>& path) {
    std::string out;
    for (const auto& s : path) out += "MLCZ"[int(s.kind)];
    return out;
}

// The last point a segment reaches.
Vec end(const Segment& s) { return s.kind == K::Cubic ? s.p[2] : s.p[0]; }

std::string doc(std::string_view body, std::string_view root = R"(viewBox="0 0 24 24")") {
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" )") + std::string(root) + ">" + std::string(body) +
           "</svg>";
}

TEST(SvgPathData, ReadsEveryCommandAbsoluteAndRelative) {
    struct Case {
        const char* data;
        const char* kinds;
        Vec last;
    } cases[] = {
        {"M1 2L3 4", "ML", {3, 4}},
        {"m1 2l3 4", "ML", {4, 6}},
        {"M1 2 3 4 5 6", "MLL", {5, 6}},  // pairs after M are lines
        {"m1 2 3 4", "ML", {4, 6}},       // ...relative after m
        {"M1 1H5V7h-1v-2", "MLLLL", {4, 5}},
        {"M0 0C1 1 2 2 3 3c1 1 2 2 3 3", "MCC", {6, 6}},
        {"M0 0C1 1 2 2 3 3S5 5 6 6s1 1 2 2", "MCCC", {8, 8}},
        {"M0 0Q1 1 2 0T4 0t2 0", "MCCC", {6, 0}},
        {"M2 2h20v20z", "MLLZ", {2, 2}},
        {"M.5.5.25.25", "ML", {0.25, 0.25}},  // numbers run together at a second point
        {"M1-2-3-4", "ML", {-3, -4}},
        {"M1e1 2E-1L+3,4", "ML", {3, 4}},
        {"M 1 , 2 L 3 , 4", "ML", {3, 4}},
        {"M0 0L1 1Z L2 2", "MLZML", {2, 2}},      // a line after a close starts a subpath where the last began
        {"M0 0a5 5 0 0 1 10 0", "MCC", {10, 0}},  // a half circle: two quarter-turn cubics
        {"M0 0a5 5 0 1010 0", "MCC", {10, 0}},    // flags written together
        {"M0 0A0 5 0 0 1 10 0", "ML", {10, 0}},   // a zero radius draws a line
        {"M0 0A5 5 0 0 1 0 0", "M", {0, 0}},      // an arc to where it starts draws nothing
        {"M0 0A1 1 0 0 1 10 0", "MCC", {10, 0}},  // radii too small grow to reach
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        auto path = read_path_data(c.data);
        EXPECT_EQ(kinds(path), c.kinds);
        ASSERT_FALSE(path.empty());
        const Segment& last = path.back().kind == K::Close ? path.front() : path.back();
        EXPECT_NEAR(end(last).x, c.last.x, 1e-9);
        EXPECT_NEAR(end(last).y, c.last.y, 1e-9);
    }
}

TEST(SvgPathData, SmoothCurvesMirrorTheLastControlPoint) {
    auto s = read_path_data("M0 0C0 10 10 10 10 0S20 -10 20 0");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].p[0], (Vec{10, -10}));
    // After a line there is nothing to mirror: the control point is the current point.
    s = read_path_data("M0 0L5 0S20 -10 20 0");
    EXPECT_EQ(s[2].p[0], (Vec{5, 0}));
    // A quadratic's control point, raised to a cubic's: two thirds along.
    s = read_path_data("M0 0Q3 3 6 0T12 0");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_NEAR(s[2].p[0].x, 6 + 2.0 / 3 * 3, 1e-9);
    EXPECT_NEAR(s[2].p[0].y, 2.0 / 3 * -3, 1e-9);
}

TEST(SvgPathData, ArcsStayOnTheirCircle) {
    // From (0, 0) to (10, 10) on a circle of radius 10: the short way clockwise
    // and the long way anticlockwise both turn about (10, 0); the long way takes
    // three quarter turns.
    for (const char* data : {"M0 0A10 10 0 0 0 10 10", "M0 0A10 10 0 1 1 10 10", "m0 0a10 10 0 1 1 10 10"}) {
        SCOPED_TRACE(data);
        auto s = read_path_data(data);
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s.size(), std::string_view(data).find("1 1") != std::string_view::npos ? 4u : 2u);
        Vec from = s[0].p[0];
        for (size_t i = 1; i < s.size(); ++i) {
            ASSERT_EQ(s[i].kind, K::Cubic);
            const Vec* c = s[i].p;
            for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                const double u = 1 - t;
                const double x =
                    u * u * u * from.x + 3 * u * u * t * c[0].x + 3 * u * t * t * c[1].x + t * t * t * c[2].x;
                const double y =
                    u * u * u * from.y + 3 * u * u * t * c[0].y + 3 * u * t * t * c[1].y + t * t * t * c[2].y;
                EXPECT_NEAR(std::hypot(x - 10, y), 10, 0.01) << t;
            }
            from = c[2];
        }
    }
}

TEST(SvgPathData, StopsAtTheFirstErrorKeepingWhatCameBefore) {
    struct Case {
        const char* data;
        const char* kinds;
    } cases[] = {
        {"", ""},
        {"L1 1", ""},            // must begin with a move
        {"M1 1L2", "M"},         // a missing number drops the segment
        {"M1 1L2 2X3 3", "ML"},  // an unknown command
        {"M1 1Z 4 4", "MZ"},     // numbers after a close
        {"M1 1L2 2 3", "ML"},
        {"M0 0A5 5 0 2 1 9 9", "M"},  // a flag must be 0 or 1
        {"M1e999 0", ""},             // out of range
        {"M1 1L.e5 3", "M"},
        {"M1 1L- 3", "M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(kinds(read_path_data(c.data)), c.kinds);
    }
}

TEST(SvgDocument, ReadsShapesWithTheirInheritedPaint) {
    auto picture = read(doc(R"(<g stroke="#000" stroke-width="3" stroke-linecap="round" fill="none">
        <path d="M1 1h5"/><circle cx="12" cy="12" r="4" fill="currentColor" stroke-linejoin="bevel"/>
      </g><rect x="1" y="2" width="4" height="5" rx="1"/><!-- a comment --><line x1="0" y1="0" x2="3" y2="4"/>)",
                            R"(viewBox="0 0 24 24" width="48" height="48")"));
    ASSERT_TRUE(picture) << picture.error().alternate();
    EXPECT_EQ(picture->size, (Vec{48, 48}));
    EXPECT_EQ(picture->view_size, (Vec{24, 24}));
    ASSERT_EQ(picture->shapes.size(), 4u);
    const Paint& path = picture->shapes[0].paint;
    EXPECT_TRUE(path.stroke);
    EXPECT_FALSE(path.fill);
    EXPECT_EQ(path.stroke_width, 3);
    EXPECT_EQ(path.cap, Cap::Round);
    EXPECT_EQ(path.join, Join::Miter);
    const Paint& circle = picture->shapes[1].paint;
    EXPECT_TRUE(circle.fill);
    EXPECT_EQ(circle.join, Join::Bevel);
    EXPECT_EQ(kinds(picture->shapes[1].outline), "MCCCCZ");
    // Outside the group: the defaults, filled and not stroked.
    EXPECT_TRUE(picture->shapes[2].paint.fill);
    EXPECT_FALSE(picture->shapes[2].paint.stroke);
    EXPECT_EQ(kinds(picture->shapes[2].outline), "MLCLCLCLCZ");
    EXPECT_EQ(kinds(picture->shapes[3].outline), "ML");
}

TEST(SvgDocument, ComposesTransformsAndResolvesClipPaths) {
    auto picture =
        read(doc(R"svg(<g transform="translate(10 0)"><path clip-path="url(#c)" transform="scale(2)" d="M0 0h1"/></g>
        <clipPath id="c" transform="translate(0,5)"><circle r="3"/><rect width="1" height="1"/></clipPath>)svg"));
    ASSERT_TRUE(picture) << picture.error().alternate();
    ASSERT_EQ(picture->shapes.size(), 1u);
    EXPECT_EQ(picture->shapes[0].transform, (Matrix{2, 0, 0, 2, 10, 0}));
    ASSERT_EQ(picture->shapes[0].clip, 0);
    ASSERT_EQ(picture->clips.size(), 1u);
    ASSERT_EQ(picture->clips[0].shapes.size(), 2u);
    EXPECT_EQ(picture->clips[0].shapes[0].transform, (Matrix{1, 0, 0, 1, 0, 5}));

    auto turned = read(doc(R"svg(<path transform="rotate(90 1 1)" d="M2 1h1"/>)svg"));
    ASSERT_TRUE(turned);
    const Vec p = turned->shapes[0].transform.apply({2, 1});
    EXPECT_NEAR(p.x, 1, 1e-9);
    EXPECT_NEAR(p.y, 2, 1e-9);
}

TEST(SvgDocument, DropsShapesWithNothingToDraw) {
    auto picture =
        read(doc(R"(<circle r="0"/><ellipse rx="2"/><rect width="-1" height="3"/><path d=""/><path d="L1 1"/>)"));
    ASSERT_TRUE(picture) << picture.error().alternate();
    EXPECT_TRUE(picture->shapes.empty());
}

TEST(SvgDocument, RefusesWhatItDoesNotDraw) {
    const std::string refused[] = {
        "",
        "<svg",
        "<svg viewBox='0 0 24 24'>",  // never closed
        "<html/>",
        "<svg/>",  // no size
        doc("<text>hi</text>"),
        doc("<path d='M0 0h1'>words</path>"),
        doc("<path d='M0 0h1' style='fill:red'/>"),
        doc("<path d='M0 0h1' fill='url(#gradient)'/>"),
        doc("<path d='M0 0h1' stroke-width='10%'/>"),
        doc("<path d='M0 0h1' stroke-linejoin='arcs'/>"),
        doc("<path d='M0 0h1' transform='spin(3)'/>"),
        doc("<path d='M0 0h1' title='&amp;'/>"),
        doc("<path clip-path='url(#nowhere)' d='M0 0h1'/>"),
        doc("<clipPath><rect width='1' height='1'/></clipPath>"),  // no id
        doc("<clipPath id='a'><g/></clipPath>"),
        doc("<g clip-path='url(#a)'/>"),
        doc("<g></path>"),
        doc("<svg viewBox='0 0 1 1'/>"),
        doc("<use href='#a'/>"),
        "<!DOCTYPE svg><svg viewBox='0 0 1 1'/>",
        doc("", "viewBox='0 0 0 24'"),
        doc("", "viewBox='0 0 24 24' preserveAspectRatio='none'"),
        doc("") + "<svg viewBox='0 0 1 1'/>",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(read(text));
    }
    // Nesting and size are bounded.
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<g>";
    for (int i = 0; i < 40; ++i) deep += "</g>";
    EXPECT_FALSE(read(doc(deep)));
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "<path d='M0 0h1'/>";
    EXPECT_FALSE(read(doc(many)));
}

TEST(SvgDocument, TakesItsSizeFromWidthAndHeightWithoutAViewBox) {
    auto picture = read(R"(<?xml version="1.0"?><svg width="10px" height="20"><rect width="10" height="20"/></svg>)");
    ASSERT_TRUE(picture) << picture.error().alternate();
    EXPECT_EQ(picture->view_size, (Vec{10, 20}));
    EXPECT_EQ(picture->size, (Vec{10, 20}));
}

// What the reader gives is what gets drawn: a square filling the left half of
// a wide view box, fitted into a square mask with the view box centred.
TEST(SvgRasterizer, FitsTheViewBoxIntoTheMaskCentred) {
    const std::string svg = doc(R"(<rect x="0" y="0" width="10" height="10"/>)", R"(viewBox="0 0 20 10")");
    auto mask = rasterize_svg(std::as_bytes(std::span(svg)), 20, 20);
    ASSERT_TRUE(mask) << mask.error().alternate();
    auto at = [&](int x, int y) { return int(mask->pixels[size_t(y) * 20 + size_t(x)]); };
    EXPECT_EQ(at(5, 10), 255);  // inside the square: rows 5 to 15, columns 0 to 10
    EXPECT_EQ(at(15, 10), 0);   // right half of the view box: empty
    EXPECT_EQ(at(5, 2), 0);     // above the centred view box
    EXPECT_EQ(at(5, 17), 0);
    // A clip cuts the square to its left half; the stroke of a line draws where there is no fill.
    const std::string clipped = doc(R"svg(<clipPath id="h"><rect width="5" height="10"/></clipPath>
        <rect clip-path="url(#h)" width="10" height="10"/><line x1="15" y1="0" x2="15" y2="10" stroke="#000" stroke-width="2"/>)svg",
                                    R"(viewBox="0 0 20 10")");
    mask = rasterize_svg(std::as_bytes(std::span(clipped)), 20, 10);
    ASSERT_TRUE(mask) << mask.error().alternate();
    EXPECT_EQ(at(2, 5), 255);
    EXPECT_EQ(at(7, 5), 0);
    EXPECT_EQ(at(15, 5), 255);
    EXPECT_EQ(at(12, 5), 0);
}

}  // namespace
}  // namespace ui::svg_reader
