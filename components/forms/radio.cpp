/*
 * Draws a ring and, while selected, a dot inside it that either stands still or grows in,
 * depending on the change count passed by the caller. No state is kept here.
 */
#include "components/forms/radio.h"

#include "components/motion/curves.h"
#include "components/theme/theme.h"
#include "ui/element/animation.h"
#include "ui/element/div.h"

namespace nuvo_component::forms::radio {

namespace {
constexpr float kDotRems = 0.375f;
constexpr int kDotMs = 200;
}  // namespace

ui::AnyElement radio_mark(bool selected, bool focused, bool disabled, uint64_t changes, const ui::App& app) {
    const auto& p = theme::ActiveTheme::theme(app).palette;
    ui::Div ring;
    ring.flex()
        .flex_none()
        .items_center()
        .justify_center()
        .size(ui::rems(1))
        .rounded(ui::px(9999))
        .border(1)
        .border_color(focused    ? p.accent
                      : selected ? p.inverse
                                 : p.border_strong)
        .bg(p.surface);
    if (disabled) ring.opacity(0.5f);
    if (!selected) return ring;
    ui::Div dot;
    dot.flex_none().size(ui::rems(kDotRems)).rounded(ui::px(9999)).bg(p.inverse);
    // Zero means no change yet, so a mark that starts out selected appears at full size.
    if (changes == 0) {
        ring.child(std::move(dot));
    } else {
        ring.child(
            ui::with_animation(std::move(dot), ui::ElementId(ui::ElementId("radio-dot"), static_cast<int64_t>(changes)),
                               motion::curves::control_animation(app, kDotMs),
                               [](ui::Div& d, float t) { d.size(ui::rems(kDotRems * motion::curves::spring(t))); }));
    }
    return ring;
}

}  // namespace nuvo_component::forms::radio
