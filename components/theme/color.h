#pragma once
// Colours as the kit keeps them: hue, saturation, lightness and alpha, each a
// 32-bit float in 0..1 (hue 0..1 is one full turn). Constants are written as
// hex and converted once; blending goes through red, green and blue so that
// two hues on either side of red never swing round the whole circle.
//
// Every step here is pinned to exact 32-bit float arithmetic: palettes built
// from the same hex constants must compare equal bit for bit, and a theme fade
// must end on its target exactly.

#include <cstdint>

#include "ui/base/color.h"

namespace nuvo_component::theme {

// The UI framework's colour types; the conversions below are the kit's own,
// pinned step by step, rather than the framework's drawing conversion.
using ui::Hsla;
using ui::Rgba;

// The standard cone conversion; each channel is clamped to 0..1.
Rgba to_rgba(Hsla c);
Hsla to_hsla(Rgba c);

// #rrggbb with alpha 1.
Hsla hex_rgb(uint32_t rrggbb);
// #rrggbbaa.
Hsla hex_rgba(uint32_t rrggbbaa);

// The colour with its alpha replaced by `a` clamped to 0..1.
Hsla with_alpha(Hsla c, float a);

// Moves from `from` (t <= 0, returned bit for bit) to `to` (t >= 1, likewise);
// between them every channel, alpha included, is blended linearly in RGB.
Hsla mix(Hsla from, Hsla to, float t);

}  // namespace nuvo_component::theme
