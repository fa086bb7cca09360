/*
 * Builds a modal dialog in one of two shapes from the same parts. Each build first takes the focus
 * and makes the frame's close callback, then the header, action row and Enter handler that depend
 * on it, and only then branches into a centered panel on a scrim or a sheet below the title strip.
 * In both shapes the key listener wraps the focus scope, which wraps the panel. Closing hides
 * nothing by itself: it gives focus back and tells the owner, who must stop rendering the dialog.
 * Building moves the children out, so a Dialog object is good for one build.
 */
#include "components/overlays/dialog.h"

#include "components/buttons/icon_button.h"
#include "components/forms/text/actions.h"
#include "components/i18n/i18n.h"
#include "components/primitives/backdrop.h"
#include "components/primitives/focus.h"
#include "components/primitives/layer.h"
#include "components/theme/theme.h"
#include "ui/app/app.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/element/anchored.h"
#include "ui/element/animation.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"

namespace nuvo_component::overlays::dialog {

namespace {

constexpr std::string_view kTarget = "nuvo_component::overlays::dialog";
// The strip at the top of a window that a sheet leaves uncovered, in rem.
constexpr float kTitleStrip = 2.375f;

// Two layers, a tight one for the edge and a wide one for depth. Only the hue comes from the
// palette: the alpha is replaced here, and dark mode needs far stronger values to show against a
// dark page.
std::vector<ui::BoxShadowStyle> panel_shadows(const theme::Theme& t) {
    const ui::Hsla c = t.palette.shadow;
    auto shadow = [&](float y, float blur, float alpha) {
        return ui::BoxShadowStyle{c.with_alpha(alpha), {0, y}, blur, 0};
    };
    if (t.mode == theme::Mode::Dark) return {shadow(4, 8, 0.30f), shadow(20, 48, 0.55f)};
    return {shadow(2, 4, 0.04f), shadow(16, 40, 0.14f)};
}

// Reduced motion keeps the animation but cuts it to 1 ms, so the code that reads its progress
// needs no second path.
ui::Animation entrance(const theme::Theme& t) {
    return {std::chrono::milliseconds(t.reduce_motion ? 1 : 200), false, ui::easing::ease_out_cubic};
}

void describe(ui::Div& panel, const std::string& title, const std::optional<std::string>& description) {
    panel.role("dialog").aria_label(title);
    if (description) panel.aria_description(*description);
}

// Escape closes (unless something inside took the key first); with an Enter
// handler, Enter is taken from the text fields inside and runs the handler
// only from `focus_first`. It wraps the focus scope, not the other way round,
// so it hears keys also while the dialog's own handle holds the focus, as it
// does in a dialog without `focus_first`.
ui::Div key_container(const CloseFn& close, std::optional<CloseFn> enter, std::optional<ui::FocusHandle> focus_first) {
    ui::Div keys;
    keys.on_key_down([close](const ui::KeyDownEvent& e, ui::Window& w, ui::App& a) {
        if (e.keystroke.key != "escape") return;
        // Keeps the same press from also reaching key handlers further out, such as those of an
        // enclosing dialog.
        w.stop_propagation();
        close(w, a);
    });
    if (enter) {
        keys.capture_action<forms::text::actions::Enter>(
            [enter = std::move(*enter), first = std::move(focus_first)](
                const forms::text::actions::Enter&, ui::DispatchControl& control, ui::Window& w, ui::App& a) {
                control.stop_propagation();
                if (first && first->is_focused(w)) enter(w, a);
            });
    }
    return keys;
}

}  // namespace

ui::AnyElement Dialog::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;

    // Focus moves into the dialog on its first frame, then on to `focus_first`,
    // and comes back there whenever the control that had it inside vanished.
    const ui::Entity<primitives::focus::Takeover> takeover =
        primitives::focus::take_focus(ui::ElementId(id_, "takeover"), window, app);
    const ui::FocusHandle handle = takeover.read(app).handle;
    if (focus_first_ && window.focus_order().focused() == handle) window.focus_order().focus(*focus_first_);

    // Holds copies of all it needs, since handlers may call it after this Dialog object is gone.
    // Focus goes back before the owner is called, so a focus change made in on_close comes last.
    // An empty on_close is allowed.
    const CloseFn close = [id = id_, takeover, on_close = on_close_](ui::Window& w, ui::App& a) {
        ui::log::info(kTarget, "dialog {}: closed", id);
        primitives::focus::give_back(takeover, w, a);
        if (on_close) on_close(w, a);
    };

    ui::Div header;
    header.flex_col().gap(ui::rems(0.25f)).flex_none();
    header.child(ui::div()
                     .text_size(ui::rems(16 * t.text_scale / 16))
                     .font_weight(ui::FontWeight{600})
                     .text_color(p.text)
                     .child(title_));
    if (description_) {
        header.child(
            ui::div().text_size(ui::rems(12 * t.text_scale / 16)).text_color(p.text_muted).child(*description_));
    }

    std::optional<ui::Div> action_row;
    if (!actions_.empty()) {
        ui::Div row;
        row.flex_row().flex_none().justify_end().gap(ui::rems(0.5f));
        // Every builder gets the same close callback, and the elements appear in the order the
        // actions were added.
        for (const ActionBuilder& build_action : actions_) row.child(build_action(close));
        action_row = std::move(row);
    }

    std::optional<CloseFn> enter;
    if (on_enter_) {
        // Enter is taken from every field but runs the handler only from focus_first, so without
        // that field the handler could never run.
        if (!focus_first_) ui::fatal("a dialog that takes Enter names its field with focus_first");
        enter = on_enter_(close);
    }

    const float progress = ui::animation_progress(window, app, ui::ElementId(id_, "in"), entrance(t));
    ui::Div keys = key_container(close, std::move(enter), focus_first_);
    primitives::focus::FocusScope scope(handle);
    // Tab must not leave the dialog for the page behind it.
    scope.trap();

    // The floating shape. It returns from inside this block, so the header, children and action
    // row are moved into one shape only.
    if (!fill_window_) {
        ui::Div panel;
        // The height limit leaves a title strip's height free above and below: in a window 800 px
        // high with a rem of 16 px, 800 - 2 * 38 = 724 px.
        panel.id(id_)
            .flex_col()
            .gap(ui::rems(1.25f))
            .w(ui::rems(27.5f))
            .max_h(ui::px(window.viewport_size().height - 2 * kTitleStrip * window.rem_size()))
            .p(ui::rems(1.5f))
            .rounded(ui::px(12 * t.radius_scale))
            .bg(p.surface_raised)
            .border(1)
            .border_color(p.border)
            .shadow(panel_shadows(t));
        describe(panel, title_, description_);
        panel.child(std::move(header));
        if (!children_.empty()) {
            // Only the body scrolls, so a long one leaves the title and actions in view. The zero
            // minimum height here and on the columns around the panel matters: a flex item
            // otherwise refuses to shrink below its content, and the panel would outgrow the
            // window instead of scrolling.
            panel.child(ui::div()
                            .id(ui::ElementId(id_, "body"))
                            .min_h(ui::px(0))
                            .overflow_y_scroll()
                            .child(ui::div().flex_col().gap(ui::rems(1.25f)).children(std::move(children_))));
        }
        if (action_row) panel.child(std::move(*action_row));

        ui::Div entering;
        // Fades in while the top padding shrinks from 4 px to 0; at progress 0.25 it is 3 px.
        entering.flex_col().min_h(ui::px(0)).opacity(progress).pt(ui::px((1 - progress) * 4)).child(std::move(panel));
        scope.container().flex_col().min_h(ui::px(0));
        scope.child(std::move(entering));
        keys.flex_col().min_h(ui::px(0)).child(std::move(scope));

        primitives::backdrop::Backdrop backdrop(ui::ElementId(id_, "scrim"),
                                                primitives::backdrop::BackdropPlacement::Center);
        backdrop.child(std::move(keys));
        // The flag is copied because the handler runs after this build; when it is off, a press on
        // the scrim does nothing.
        backdrop.on_dismiss([close, allowed = close_on_scrim_](const ui::MouseDownEvent&, ui::Window& w, ui::App& a) {
            if (allowed) close(w, a);
        });
        return backdrop;
    }

    // From here on the sheet shape, the only one with a close button of its own.
    buttons::icon_button::IconButton close_button(ui::ElementId(id_, "close"), primitives::icon::IconName::X);
    close_button.tooltip(*i18n::text(app, "dialog.close"))
        .tone(buttons::button::Tone::Ghost)
        .size(buttons::button::Size::Medium)
        .on_click([close](const ui::ClickEvent&, ui::Window& w, ui::App& a) { close(w, a); });

    ui::Div panel;
    // The relative offset moves the panel up its last 16 px without affecting layout; at progress
    // 0.5 it sits 8 px low.
    panel.id(id_).relative().top(ui::px((1 - progress) * 16)).opacity(progress).flex_col().size_full().bg(p.background);
    describe(panel, title_, description_);
    panel.child(ui::div()
                    .flex_row()
                    .items_center()
                    .justify_between()
                    .gap(ui::rems(1))
                    .padding_y(ui::rems(1))
                    .padding_x(ui::rems(1.5f))
                    .border_b(1)
                    .border_color(p.border)
                    .child(std::move(header))
                    .child(std::move(close_button)));
    // Starts from a basis of 0 and grows into the height the header and actions leave. Unlike in
    // the floating shape it is added even without children, which keeps the action row at the
    // bottom edge.
    panel.child(ui::div()
                    .id(ui::ElementId(id_, "body"))
                    .flex_grow(1)
                    .flex_shrink(1)
                    .flex_basis(ui::relative(0))
                    .min_h(ui::px(0))
                    .overflow_y_scroll()
                    .p(ui::rems(1.5f))
                    .children(std::move(children_)));
    if (action_row) {
        panel.child(ui::div()
                        .padding_y(ui::rems(1))
                        .padding_x(ui::rems(1.5f))
                        .border_t(1)
                        .border_color(p.border)
                        .child(std::move(*action_row)));
    }
    scope.size_full().child(std::move(panel));
    keys.size_full().child(std::move(scope));

    // The sheet takes the pointer over its whole area: nothing of the page
    // below it hovers or takes a press. The title strip above it stays in
    // view but not live: a press there does what a scrim does (closes, when
    // allowed), never an action of the page under it.
    const ui::Size viewport = window.viewport_size();
    // With a rem of 16 px the strip is 38 px high, leaving the sheet 762 px of an 800 px window.
    const float strip = kTitleStrip * window.rem_size();
    ui::Div above;
    above.id(ui::ElementId(id_, "strip"))
        .flex_none()
        .w(ui::px(viewport.width))
        .h(ui::px(strip))
        .block_mouse()
        .on_mouse_down(ui::MouseButton::Left,
                       [close, allowed = close_on_scrim_](const ui::MouseDownEvent&, ui::Window& w, ui::App& a) {
                           if (allowed) close(w, a);
                       });
    ui::Div sheet;
    sheet.flex_none().w(ui::px(viewport.width)).h(ui::px(viewport.height - strip)).block_mouse().child(std::move(keys));
    ui::Div window_area;
    window_area.flex_col()
        .w(ui::px(viewport.width))
        .h(ui::px(viewport.height))
        .child(std::move(above))
        .child(std::move(sheet));
    // Anchored at the window's corner, because the strip and the sheet are sized from the viewport
    // and together cover it exactly, wherever the owner placed the dialog.
    return primitives::layer::raise(ui::ElementId(id_, "raised"),
                                    ui::anchored().position({0, 0}).child(std::move(window_area)))
        .priority(1);
}

}  // namespace nuvo_component::overlays::dialog
