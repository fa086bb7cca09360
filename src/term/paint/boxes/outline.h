#pragma once
// Rounded corners, diagonals and powerline separators as filled polygons:
// sampled cubic Bézier curves and lines stroked into outlines with mitred joints.

#include "src/term/paint/boxes/boxes.h"

#include <vector>

namespace nuvoterminal::term::boxes::outline {

std::vector<Shape> arc(char32_t c, uint32_t W, uint32_t H, uint32_t t);
std::vector<Shape> diagonals(char32_t c, uint32_t W, uint32_t H, uint32_t t);
std::vector<Shape> powerline(char32_t c, uint32_t W, uint32_t H, uint32_t t);

// The right-bulging half circle of the round powerline separators.
std::vector<Point> half_circle(uint32_t W, uint32_t H, float w);
// The outline polygon of a line of half width w along the polyline.
std::vector<Point> stroke(const std::vector<Point>& polyline, float w);
// The polygon's part where a*x + b*y - c >= 0.
std::vector<Point> clip(const std::vector<Point>& polygon, float a, float b, float c);
// The polyline without points closer than 0.001 to the previous kept one.
std::vector<Point> distinct(const std::vector<Point>& polyline);

}  // namespace nuvoterminal::term::boxes::outline
