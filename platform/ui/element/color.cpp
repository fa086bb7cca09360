/*
 * Converts RGB input to the hue, saturation and lightness form, with the packed-integer versions
 * unpacking bytes into `from_rgba`.
 */
#include "ui/element/color.h"

namespace ui {

Hsla from_rgba(Rgba c) {
    float mx = std::max({c.r, c.g, c.b});
    float mn = std::min({c.r, c.g, c.b});
    float l = (mx + mn) / 2;
    // Greys have no hue; returning here also avoids dividing by zero.
    if (mx == mn) return {0, 0, l, c.a};
    float d = mx - mn;
    float s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
    float h;
    if (mx == c.r) {
        // Red at 1, green 0, blue 0.5 gives -0.5 + 6 = 5.5, a hue of 0.917.
        h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    } else if (mx == c.g) {
        h = (c.b - c.r) / d + 2;
    } else {
        h = (c.r - c.g) / d + 4;
    }
    return {h / 6, s, l, c.a};
}

Hsla rgb(uint32_t hex) {
    return from_rgba({((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, 1.0f});
}

Hsla rgba(uint32_t hex) {
    return from_rgba({((hex >> 24) & 0xff) / 255.0f, ((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f,
                      (hex & 0xff) / 255.0f});
}

}  // namespace ui
