/*
 * Builds a square icon box from the push-button tones and measures, then forwards prepaint and
 * paint to the element made during layout. Behaviour comes from the shared button helpers, so
 * disabled and enabled looks match those of push buttons.
 */
#include "components/buttons/icon_button.h"

#include "components/primitives/focus.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"

namespace nuvo_component::buttons::icon_button {

ui::LayoutId IconButton::request_layout(ui::Window& window, ui::App& app) {
    const auto& t = theme::ActiveTheme::theme(app);
    button::ToneColors c = button::tone(tone_, t.palette);
    // In rems: Medium at size step 1 is 28 / 16 = 1.75.
    float side = button::icon_button_side(size_, t.size_step) / 16;
    ui::Div box = ui::div();
    box.id(id_)
        .role("button")
        .aria_label(tooltip_ ? *tooltip_ : std::string(primitives::icon::name(icon_)))
        .flex()
        .flex_none()
        .items_center()
        .justify_center()
        .size(ui::rems(side))
        .rounded(ui::px(6 * t.radius_scale))
        .bg(c.fill)
        .border(1)
        .border_color(c.border)
        .child(primitives::icon::Icon(icon_).size(static_cast<uint8_t>(size_)).color(c.label));
    if (tooltip_) box.tooltip(primitives::tooltip::Tooltip::text(*tooltip_));
    if (disabled_) {
        button::apply_disabled(box, app);
    } else {
        // Unlike a push button, no tab stop is made when the owner gave no handle. A disabled
        // button does not track even a given one.
        if (focus_) box.track_focus(*focus_);
        box = primitives::focus::FocusRing::focus_ring(std::move(box), app);
        // Moves the click handler out, so each element is good for one layout request.
        button::apply_interactive(box, c, std::move(on_click_));
    }
    inner_ = ui::AnyElement(std::move(box));
    return inner_.request_layout(window, app);
}

void IconButton::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void IconButton::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::buttons::icon_button
