/*
 * Draws on/off faces from push-button measures and reports the opposite state when one is clicked.
 * ToggleButton wraps the owner's callback in a click handler and passes it to toggle_face, where
 * the presence of a handler is what makes a face enabled. No state is kept here: the face changes
 * only when the owner builds it again with a new value.
 */
#include "components/buttons/group.h"

#include <fmt/format.h>

#include "components/primitives/focus.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::buttons::group {

namespace {
constexpr std::string_view kTarget = "nuvo_component::buttons::group";
}

ui::Div toggle_face(ui::ElementId id, const ToggleItem& item, bool on, Size size, ClickFn on_click, ui::Window& window,
                    ui::App& app) {
    // A face with neither would be an empty square, so this stops the program before anything is
    // built.
    if (!item.label_text && !item.icon_name) ui::fatal(fmt::format("toggle {} needs a label or an icon", item.name));
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    const ui::Hsla fg = on ? p.text : p.text_muted;
    const float height = button::button_height(size, t.size_step);
    // The visible label wins, then the tooltip, then the internal name, so an icon-only toggle is
    // still announced as something.
    const std::string& accessible = item.label_text     ? *item.label_text
                                    : item.tooltip_text ? *item.tooltip_text
                                                        : item.name;

    // Made before the id is moved into the face and before the handler is moved into the click
    // callback; both are read here. A face without a handler passes false, which keeps it from
    // being a tab stop.
    const ui::FocusHandle focus = primitives::focus::tab_stop(ui::ElementId(id, "focus"), bool(on_click), window, app);
    ui::Div face;
    face.id(std::move(id))
        .role("button")
        .aria_label(accessible)
        .aria_toggled(on ? ui::Toggled::True : ui::Toggled::False)
        .flex()
        .flex_none()
        .items_center()
        .justify_center()
        .content_center()
        .gap(ui::rems(0.375f))
        .h(ui::rems(height / 16))
        .min_w(ui::rems(height / 16))
        .rounded(ui::px(6 * t.radius_scale))
        .border(1)
        .border_color(ui::Hsla{0, 0, 0, 0})
        .text_size(ui::rems(button::button_text_size(size) * t.text_scale / 16))
        .font_weight(ui::FontWeight{500})
        .text_color(fg);
    // An icon-only face takes no padding and falls back on its minimum width, which equals its
    // height and makes it square.
    if (item.label_text) face.padding_x(ui::rems(button::button_padding(size, t.size_step) / 16));
    if (on) face.bg(p.active);
    if (on_click) {
        // A face that is on already has the active fill; a hover fill would replace it and make
        // the toggle look off under the pointer.
        if (!on) {
            const ui::Hsla hover = p.hover;
            face.hover([hover](ui::StyleRefinement& s) { s.bg(hover); });
        }
        face.track_focus(focus).cursor_pointer().on_mouse_down(
            ui::MouseButton::Left, [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); });
        face = primitives::focus::FocusRing::focus_ring(std::move(face), app);
        face.on_click([f = std::move(on_click)](const ui::ClickEvent&, ui::Window& w, ui::App& a) { f(w, a); });
    } else {
        button::apply_disabled(face, app);
    }
    if (item.icon_name) face.child(primitives::icon::Icon(*item.icon_name).size(static_cast<uint8_t>(size)).color(fg));
    if (item.label_text) face.child(*item.label_text);
    if (item.tooltip_text) face.tooltip(primitives::tooltip::Tooltip::text(*item.tooltip_text));
    return face;
}

ui::AnyElement ToggleButton::build(ui::Window& window, ui::App& app) {
    ClickFn click;
    if (!disabled_) {
        // The next state is fixed when the face is built: one shown as off always reports true.
        // The handler is set even without an owner callback, so such a toggle still looks enabled
        // and logs its clicks.
        click = [name = item_.name, f = std::move(on_toggle_), next = !on_](ui::Window& w, ui::App& a) {
            ui::log::info(kTarget, "toggle {}: {}", name, next);
            if (f) f(next, w, a);
        };
    }
    return toggle_face(id_, item_, on_, size_, std::move(click), window, app);
}

}  // namespace nuvo_component::buttons::group
