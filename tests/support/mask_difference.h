#pragma once
// How far apart two alpha masks of one size are: the mean and the largest
// absolute difference of their pixels, 0 to 255.

#include <algorithm>
#include <cstdlib>

#include "ui/gpu/svg_rasterizer.h"

namespace test {

struct MaskDifference {
    double mean = 0;
    int largest = 0;
};

inline MaskDifference mask_difference(const ui::AlphaMask& a, const ui::AlphaMask& b) {
    MaskDifference d;
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return {255, 255};
    if (a.pixels.empty()) return d;
    long total = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const int diff = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
        total += diff;
        d.largest = std::max(d.largest, diff);
    }
    d.mean = double(total) / double(a.pixels.size());
    return d;
}

}  // namespace test
