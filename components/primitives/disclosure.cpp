/*
 * Draws a right-pointing chevron and rotates it to show an open or closed state. `build` asks
 * `motion::changes` how often the state has changed, and that count decides between a resting
 * angle and an animated one, both computed by `turn`.
 */
#include "components/primitives/disclosure.h"

#include <numbers>

#include <fmt/format.h>

#include "components/motion/changes.h"
#include "components/primitives/icon.h"
#include "components/theme/theme.h"
#include "ui/element/animation.h"

namespace nuvo_component::primitives::disclosure {

float turn(bool open, float progress) {
    const float quarter = std::numbers::pi_v<float> / 2;
    // Closing at progress 0.25 gives 0.75 × π/2, about 1.18 radians.
    return (open ? progress : 1 - progress) * quarter;
}

ui::AnyElement Disclosure::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    icon::Icon chevron(icon::IconName::ChevronRight);
    chevron.size(size_).color(color_.value_or(t.palette.text_subtle));
    const uint64_t turns = motion::changes(ui::ElementId(id_, "turns"), open_, window, app);
    // No change seen yet: progress 1 gives the resting angle, π/2 or 0, without starting an
    // animation.
    if (turns == 0) {
        chevron.rotation(turn(open_, 1));
        return chevron;
    }
    // A fresh id per change restarts the turn from where the chevron rests.
    const ui::Animation animation{std::chrono::milliseconds(t.reduce_motion ? 1 : 120), false,
                                  ui::easing::ease_out_cubic};
    const float p = ui::animation_progress(window, app, ui::ElementId(id_, fmt::format("turn-{}", turns)), animation);
    chevron.rotation(turn(open_, p));
    return chevron;
}

}  // namespace nuvo_component::primitives::disclosure
