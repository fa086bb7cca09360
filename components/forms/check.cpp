/*
 * Draws a check box and the row it stands in. `Checkbox::build` gathers the focus and a count of
 * state changes, `check_mark` turns them into the box, and `control_row` sets that mark beside the
 * label and adds the accessible facts and, when enabled, the input handlers. The state is only
 * read here: a click reports the wanted value, and the look changes once the owner builds the
 * control with a new state.
 */
#include "components/forms/check.h"

#include "components/i18n/i18n.h"
#include "components/motion/changes.h"
#include "components/motion/curves.h"
#include "components/primitives/focus.h"
#include "components/primitives/icon.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "ui/base/log.h"
#include "ui/element/animation.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::forms::check {

namespace {

constexpr std::string_view kTarget = "nuvo_component::forms::check";
constexpr int kCheckMs = 120;

}  // namespace

ui::Toggled toggled(CheckState state) {
    switch (state) {
        case CheckState::Unchecked: return ui::Toggled::False;
        case CheckState::Checked: return ui::Toggled::True;
        case CheckState::Mixed: return ui::Toggled::Mixed;
    }
    return ui::Toggled::False;
}

ui::AnyElement check_mark(CheckState state, bool focused, bool disabled, uint64_t changes, const ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    // Mixed counts as filled, so it shares the fill of Checked and differs only in the glyph.
    const bool filled = state != CheckState::Unchecked;
    const ui::Hsla fill = filled ? p.inverse : p.surface;
    const ui::Hsla border = focused ? p.accent : filled ? p.inverse : p.border_strong;

    ui::Div box;
    box.flex()
        .flex_none()
        .items_center()
        .justify_center()
        .size(ui::rems(1))
        .rounded(ui::rems(0.25f * t.radius_scale))
        .border(1)
        .border_color(border)
        .bg(fill);
    if (disabled) box.opacity(0.5f);

    // Stays empty for Unchecked. `icon` below dereferences it without a test, so it may be called
    // only where `glyph` is set.
    std::optional<primitives::icon::IconName> glyph;
    if (state == CheckState::Checked) glyph = primitives::icon::IconName::Check;
    if (state == CheckState::Mixed) glyph = primitives::icon::IconName::Minus;
    const ui::Hsla ink = p.on_accent;
    // Copies, not references: the animation runs this after check_mark has returned.
    const auto icon = [glyph, ink](float e) {
        // At e = 0 the glyph is transparent and 0.6 of its size, at e = 0.5 it has half the ink's
        // alpha and 0.8 of the size, at e = 1 it is complete. Only the alpha is clamped; the scale
        // follows e as given.
        return primitives::icon::Icon(*glyph)
            .size(0)
            .color(theme::with_alpha(ink, ink.a * std::clamp(e, 0.0f, 1.0f)))
            .scale(0.6f + 0.4f * e);
    };

    if (changes == 0) {
        if (glyph) box.child(primitives::icon::Icon(*glyph).size(0).color(ink));
        return box;
    }
    const int64_t n = static_cast<int64_t>(changes);
    // A change to Unchecked has no glyph to draw, so the old one vanishes at once while the fill
    // fades.
    if (glyph) {
        box.child(ui::with_animation(ui::div(), ui::ElementId(ui::ElementId("check-glyph"), n),
                                     motion::curves::control_animation(app, kCheckMs, ui::easing::ease_out_cubic),
                                     [icon](ui::Div& d, float e) { d.child(icon(e)); }));
    }
    // A change between Checked and Mixed sweeps from the empty fill as well.
    const ui::Hsla from = filled ? p.surface : p.inverse;
    // Each step overwrites the background set on `box` above. Unchecking runs from `inverse` to
    // `surface`, the other two states from `surface` to `inverse`.
    return ui::with_animation(std::move(box), ui::ElementId(ui::ElementId("check-fill"), n),
                              motion::curves::control_animation(app, kCheckMs),
                              [from, fill](ui::Div& d, float t) { d.bg(theme::mix(from, fill, t)); });
}

ui::Div control_row(ControlRow row, ui::AnyElement mark, const ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    ui::Div root;
    root.id(row.id)
        .role(std::string(row.role))
        .aria_toggled(row.toggled)
        .flex()
        .flex_row()
        .items_center()
        .min_w(ui::px(0))
        .gap(ui::rems(0.5f))
        .text_size(ui::rems(13.0f / 16 * t.text_scale))
        .text_color(row.disabled ? t.palette.text_disabled : t.palette.text);
    if (auto label = row.accessible_label ? row.accessible_label : row.label) root.aria_label(*label);
    root.child(std::move(mark));
    // A label stays on one line and, where the row is too narrow, ends in "…".
    if (row.label) root.child(ui::div().flex_1().min_w(ui::px(0)).child(typography::fit::Ellipsis(*row.label)));
    // A disabled row returns before focus tracking, the pointer and the click are attached,
    // whatever `row.click` holds. Anything meant for enabled rows only belongs after this return.
    if (row.disabled) {
        root.aria_description(*i18n::text(app, "state.unavailable"));
        return root;
    }
    root.track_focus(row.focus).cursor_pointer().on_mouse_down(
        ui::MouseButton::Left, [](const ui::MouseDownEvent&, ui::Window& w, ui::App&) { ui::prevent_default(w); });
    if (row.click) {
        root.on_click(
            [click = std::move(row.click)](const ui::ClickEvent&, ui::Window& w, ui::App& a) { click(w, a); });
    }
    return root;
}

ui::AnyElement Checkbox::build(ui::Window& window, ui::App& app) {
    ui::FocusHandle focus = primitives::focus::tab_stop(ui::ElementId(id_, "focus"), !disabled_, window, app);
    const bool focused = focus.is_focused(window);
    const uint64_t count = motion::changes(ui::ElementId(id_, "changes"), state_, window, app);
    // Unchecked and Mixed ask for true and Checked for false, so a click never asks for Mixed.
    const bool next = state_ != CheckState::Checked;
    // The click runs after this build has returned, so it holds copies and a share of the handler.
    // `next` is fixed here: two clicks before a rebuild report the same value.
    auto click = [id = id_, next, f = on_change_](ui::Window& w, ui::App& a) {
        ui::log::info(kTarget, "checkbox {}: {}", id, next ? "on" : "off");
        if (f && *f) (*f)(next, w, a);
    };
    return control_row({.id = id_,
                        .focus = focus,
                        .disabled = disabled_,
                        .role = "checkbox",
                        .toggled = toggled(state_),
                        .accessible_label = label_,
                        .label = label_,
                        .click = click},
                       check_mark(state_, focused, disabled_, count, app), app);
}

}  // namespace nuvo_component::forms::check
