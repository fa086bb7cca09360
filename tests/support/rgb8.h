#pragma once
// Colours as 8-bit straight RGB, the form a drawn window's pixels compare in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ui/backend/headless/egl_context.h"
#include "ui/base/color.h"

namespace test_support {

struct Rgb8 {
    int r, g, b;
};

inline Rgb8 rgb8(ui::Hsla colour) {
    ui::Rgba c = colour.to_rgba();
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
}

// The renderer leaves premultiplied pixels; colours compare straight.
inline Rgb8 straight(ui::headless::RgbaImage::Pixel p) {
    if (p.a == 0) return {0, 0, 0};
    auto un = [&](uint8_t v) { return int(std::lround(v * 255.0 / p.a)); };
    return {un(p.r), un(p.g), un(p.b)};
}

// The sum of the channels' differences.
inline int distance(Rgb8 a, Rgb8 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

inline ::testing::AssertionResult near(Rgb8 got, Rgb8 want, int tolerance = 6) {
    if (distance(got, want) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

}  // namespace test_support
