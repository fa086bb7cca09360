#pragma once
// The timing of the form controls' animations: their durations (cut to 1 ms
// under the theme's reduced-motion flag) and the spring that makes a thumb or
// a dot overshoot slightly before it settles.

#include <chrono>
#include <cmath>

#include "ui/element/animation.h"

namespace ui {
class App;
}

namespace nuvo_component::motion::curves {

// 1 − e^(−6.91 t)·(cos ωt + 1.1338934·sin ωt) with ω = 6.094047: a damped
// spring that passes 1 once (by about 2 %) and reads exactly 1 from t = 1 on.
inline float spring(float t) {
    if (t >= 1) return 1;
    const float w = 6.094047f;
    return 1 - std::exp(-6.91f * t) * (std::cos(w * t) + 1.1338934f * std::sin(w * t));
}

// `ms`, or 1 ms when the theme asks for reduced motion.
std::chrono::milliseconds control_duration(const ui::App& app, int ms);

// A control animation of `ms` with `easing` (linear by default).
ui::Animation control_animation(const ui::App& app, int ms, std::function<float(float)> easing = ui::easing::linear);

}  // namespace nuvo_component::motion::curves
