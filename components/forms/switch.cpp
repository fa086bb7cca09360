/*
 * Draws a switch in the state it is given and reports the opposite state on a click. Switch::build
 * makes the thumb and track, wraps both in animations once the value has changed, and hands the
 * result to check::control_row with the focus handle and click handler.
 */
#include "components/forms/switch.h"

#include "components/motion/changes.h"
#include "components/motion/curves.h"
#include "components/primitives/focus.h"
#include "components/theme/theme.h"
#include "ui/base/log.h"
#include "ui/element/animation.h"

namespace nuvo_component::forms::switches {

namespace {

constexpr std::string_view kTarget = "nuvo_component::forms::switch";
constexpr int kSwitchMs = 200;
constexpr float kTravelRems = 0.875f;

}  // namespace

float thumb_travel(bool on, bool animated, float t) {
    if (!animated) return on ? kTravelRems : 0;
    // A change starts at the opposite side, so a spring value of 0.25 gives 0.21875 rem on the way
    // to on and 0.65625 rem on the way to off.
    const float a = on ? 0 : 1, b = on ? 1 : 0;
    return kTravelRems * (a + (b - a) * motion::curves::spring(t));
}

ui::AnyElement Switch::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    ui::FocusHandle focus = primitives::focus::tab_stop(ui::ElementId(id_, "focus"), !disabled_, window, app);
    const bool focused = focus.is_focused(window);
    const uint64_t count = motion::changes(ui::ElementId(id_, "changes"), on_, window, app);

    const ui::Hsla track_fill = on_ ? p.inverse : p.border_strong;
    const ui::Hsla thumb_fill = on_ ? p.on_accent : p.text_muted;
    // A change to the present value came from the opposite one, so these are the colours the
    // animations start from.
    const ui::Hsla other_track = on_ ? p.border_strong : p.inverse;
    const ui::Hsla other_thumb = on_ ? p.text_muted : p.on_accent;
    const bool light = t.mode == theme::Mode::Light;

    ui::Div thumb;
    thumb.h(ui::full())
        .w(ui::rems(0.75f))
        .flex_none()
        .rounded(ui::px(9999))
        .bg(thumb_fill)
        .ml(ui::rems(thumb_travel(on_, false, 1)))
        .shadow({{theme::with_alpha(p.shadow, light ? 0.06f : 0.40f), {0, 1}, 2, 0}});
    ui::Div track;
    // The border is there with or without focus, only clear without it, so that gaining focus does
    // not shift the layout.
    track.flex()
        .flex_row()
        .flex_none()
        .items_center()
        .w(ui::rems(2))
        .h(ui::rems(1.125f))
        .p(ui::rems(0.125f))
        .rounded(ui::px(9999))
        .border(1)
        .border_color(focused ? p.accent : ui::Hsla{0, 0, 0, 0})
        .bg(track_fill);
    if (disabled_) track.opacity(0.5f);

    ui::AnyElement mark;
    // Zero means no change has been counted, so a switch that first appears on is drawn at rest
    // instead of sliding there.
    if (count == 0) {
        track.child(std::move(thumb));
        mark = std::move(track);
    } else {
        const int64_t n = static_cast<int64_t>(count);
        const bool on = on_;
        // The count in the ids gives each change an animation of its own. The thumb has to join
        // the track before the track is moved into the second animation.
        track.child(ui::with_animation(
            std::move(thumb), ui::ElementId(ui::ElementId("switch-thumb"), n),
            motion::curves::control_animation(app, kSwitchMs), [on, other_thumb, thumb_fill](ui::Div& d, float k) {
                d.ml(ui::rems(thumb_travel(on, true, k))).bg(theme::mix(other_thumb, thumb_fill, k));
            }));
        mark = ui::with_animation(
            std::move(track), ui::ElementId(ui::ElementId("switch-fill"), n),
            motion::curves::control_animation(app, kSwitchMs),
            [other_track, track_fill](ui::Div& d, float k) { d.bg(theme::mix(other_track, track_fill, k)); });
    }

    const bool next = !on_;
    auto click = [id = id_, next, f = on_change_](ui::Window& w, ui::App& a) {
        ui::log::info(kTarget, "switch {}: {}", id, next ? "on" : "off");
        if (f && *f) (*f)(next, w, a);
    };
    return check::control_row({.id = id_,
                               .focus = focus,
                               .disabled = disabled_,
                               .role = "switch",
                               .toggled = on_ ? ui::Toggled::True : ui::Toggled::False,
                               .accessible_label = accessible_label_,
                               .label = label_,
                               .click = click},
                              std::move(mark), app);
}

}  // namespace nuvo_component::forms::switches
