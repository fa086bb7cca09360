#pragma once
// Box-drawing characters, block elements, shades and powerline separators are
// computed as geometry for the exact cell size rather than taken from a font, so
// lines meet across cells without gaps or overlaps whatever the font.
// All sizes are whole device pixels; origin at the cell's top left, y downwards.

#include <cstdint>
#include <variant>
#include <vector>

namespace nuvoterminal::term::boxes {

// A filled rectangle at an alpha, in device pixels.
struct Rect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float alpha = 1;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    float x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A closed polygon, filled.
struct Polygon {
    std::vector<Point> points;
};

using Shape = std::variant<Rect, Polygon>;

// A rectangle under construction: x0, y0 inclusive, x1, y1 exclusive.
struct Box {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

enum class Weight : uint8_t { None, Light, Heavy, Double };

struct Arms {
    Weight up = Weight::None, right = Weight::None, down = Weight::None, left = Weight::None;
};

// Whether `shapes` draws this character.
bool is_drawn(char32_t c);

// The shapes of one drawn character for a cell of W x H with light line thickness t.
// Passing a character that is not drawn is a programming error and stops the program.
std::vector<Shape> shapes(char32_t c, uint32_t W, uint32_t H, uint32_t t);

// The arm weights of a line character (U+2500 to U+257F); dashes, arcs and diagonals have none.
Arms arms_of(char32_t c);

std::vector<Box> lines(Arms arms, uint32_t W, uint32_t H, uint32_t t);
std::vector<Box> blocks(char32_t c, uint32_t W, uint32_t H);
// The rectangles as shapes with overlap removed, so no pixel is covered twice.
std::vector<Shape> rects(const std::vector<Box>& boxes, float alpha);
// The parts of `a` outside `b`.
std::vector<Box> outside(Box a, Box b);

}  // namespace nuvoterminal::term::boxes
