/*
 * Turns the time since an id's stored start into an eased fraction of its duration. Each call that
 * finds the run unfinished asks for the next frame, so rendering itself drives the animation.
 */
#include "ui/element/animation.h"
#include "ui/base/clock.h"
#include "ui/element/window.h"

#include <algorithm>

namespace ui {

namespace {
struct AnimationState {
    Clock::time_point start;
};
}  // namespace

float animation_progress(Window& window, App&, const ElementId& id, const Animation& animation) {
    const Clock::time_point now = window.clock().now();
    AnimationState& st = window.element_state<AnimationState>(id, [&] { return AnimationState{now}; });
    const auto total = std::chrono::duration_cast<std::chrono::nanoseconds>(animation.duration).count();
    // No usable duration means finished at once; returning here also keeps zero out of the modulo
    // and divisions below.
    if (total <= 0) return animation.easing ? animation.easing(1) : 1;
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - st.start).count();
    float t;
    if (animation.repeat) {
        // With a 200 ms period, 450 ms elapsed leaves 50, giving 0.25.
        t = static_cast<float>(elapsed % total) / static_cast<float>(total);
        window.request_animation_frame();
    } else {
        t = std::clamp(static_cast<float>(elapsed) / static_cast<float>(total), 0.0f, 1.0f);
        if (t < 1) window.request_animation_frame();
    }
    return animation.easing ? animation.easing(t) : t;
}

}  // namespace ui
