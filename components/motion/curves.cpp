/*
 * Turns a requested length into the one the current theme allows, then pairs it with an easing as
 * an animation that runs once, without looping.
 */
#include "components/motion/curves.h"

#include "components/theme/theme.h"

namespace nuvo_component::motion::curves {

std::chrono::milliseconds control_duration(const ui::App& app, int ms) {
    return std::chrono::milliseconds(theme::ActiveTheme::theme(app).reduce_motion ? 1 : ms);
}

ui::Animation control_animation(const ui::App& app, int ms, std::function<float(float)> easing) {
    return ui::Animation{control_duration(app, ms), false, std::move(easing)};
}

}  // namespace nuvo_component::motion::curves
