/*
 * Builds the message row of a dialog and a two-button confirmation on top of `dialog::Dialog`.
 * `ConfirmDialog::build` moves its title, message and callbacks into a new dialog, adds the
 * message through `said`, and hands over two factories that turn the dialog's close function into
 * a button. Both buttons call that close function; the confirming one then runs the owner's
 * callback.
 */
#include "components/overlays/dialogs.h"

#include <array>

#include "components/buttons/button.h"
#include "components/i18n/i18n.h"
#include "components/primitives/focus.h"
#include "components/primitives/icon.h"
#include "components/theme/theme.h"
#include "ui/base/log.h"

namespace nuvo_component::overlays::dialogs {

namespace {

constexpr std::string_view kTarget = "nuvo_component::overlays::dialogs";
// The badge's side in rem by the theme's size step.
constexpr std::array<float, 3> kBadgeSide = {1.75f, 2.0f, 2.25f};

using buttons::button::Button;
using buttons::button::GroupPosition;
using buttons::button::Tone;

}  // namespace

ui::Div said(const ui::ElementId& id, std::optional<Severity> severity, std::string message, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    ui::Div row;
    row.id(ui::ElementId(id, "said")).role("label").aria_label(message).flex_row().items_start().gap(ui::rems(0.75f));
    if (severity) {
        const feedback::messages::SeverityLook look = feedback::messages::look(*severity, t.palette);
        // The size step is clamped to the last entry, so a step of 5 reads index 2 and gives 2.25
        // rem. `flex_none` keeps a long message from squeezing the circle.
        row.child(ui::div()
                      .size(ui::rems(kBadgeSide[std::min<size_t>(t.size_step, kBadgeSide.size() - 1)]))
                      .flex()
                      .flex_none()
                      .items_center()
                      .justify_center()
                      .rounded(ui::px(9999))
                      .bg(look.tint)
                      .child(primitives::icon::Icon(look.icon).size(2).color(look.color)));
    }
    // The message is moved here, so this must stay after `aria_label(message)` above, which still
    // needs the text. At a text scale of 1 the size is 12 / 16 = 0.75 rem.
    row.child(ui::div()
                  .pt(ui::rems(0.375f))
                  .text_size(ui::rems(12 * t.text_scale / 16))
                  .text_color(t.palette.text_muted)
                  .child(std::move(message)));
    return row;
}

// Moves the title, message, confirm label and both callbacks out, so one object is good for one
// build. `id_` is copied instead, because the ids of the row, the buttons and their focus handles
// all derive from it.
ui::AnyElement ConfirmDialog::build(ui::Window& window, ui::App& app) {
    dialog::Dialog d(id_, std::move(title_), std::move(on_close_));
    d.child(said(id_, std::nullopt, std::move(message_), app));
    // Nothing has the focus when the question opens, so Enter answers nothing;
    // Tab reaches the two buttons, and Space or Enter presses the one reached.
    const ui::FocusHandle cancel_focus =
        primitives::focus::tab_stop(ui::ElementId(id_, "cancel-focus"), true, window, app);
    const ui::FocusHandle confirm_focus =
        primitives::focus::tab_stop(ui::ElementId(id_, "confirm-focus"), true, window, app);
    // A factory receives just the close function, so the translated label and the focus handle,
    // which need the app or the window, are fetched beforehand and captured.
    d.action(
        [id = id_, cancel = *i18n::text(app, "dialog.cancel"), cancel_focus](const CloseFn& close) -> ui::AnyElement {
            return Button(ui::ElementId(id, "cancel"), cancel)
                .focus_handle(cancel_focus)
                .tone(Tone::Ghost)
                .size(buttons::button::Size::Medium)
                .position(GroupPosition::Alone)
                .on_click([close](const ui::ClickEvent&, ui::Window& w, ui::App& a) { close(w, a); });
        });
    d.action([id = id_, label = std::move(confirm_label_), tone = destructive_ ? Tone::Danger : Tone::Primary,
              on_confirm = std::move(on_confirm_), confirm_focus](const CloseFn& close) -> ui::AnyElement {
        return Button(ui::ElementId(id, "confirm"), label)
            .focus_handle(confirm_focus)
            .tone(tone)
            .size(buttons::button::Size::Medium)
            .position(GroupPosition::Alone)
            .on_click([id, close, on_confirm](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                ui::log::info(kTarget, "confirm dialog {}: confirmed", id);
                close(w, a);
                // Without a callback set, confirming just closes the dialog.
                if (on_confirm) on_confirm(w, a);
            });
    });
    return d;
}

}  // namespace nuvo_component::overlays::dialogs
