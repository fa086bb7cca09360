/*
 * Builds the element trees of the two message widgets. Both builds read the active theme, ask look
 * for the colours and icon of their severity and set icon and text in a row; Alert adds a text
 * column and, if a handler is set, the dismiss button. They move the texts, actions and handler
 * out of the widget, so one object serves one build.
 */
#include "components/feedback/messages.h"

#include "components/buttons/icon_button.h"
#include "components/theme/theme.h"

namespace nuvo_component::feedback::messages {

using primitives::icon::Icon;
using primitives::icon::IconName;

SeverityLook look(Severity severity, const theme::palette::Palette& p) {
    switch (severity) {
        case Severity::Info: return {p.info_soft, p.info, IconName::Info};
        case Severity::Success: return {p.success_soft, p.success, IconName::CircleCheck};
        case Severity::Warning: return {p.warning_soft, p.warning, IconName::TriangleAlert};
        // Danger leaves the switch for the return below, which also gives a look to a value
        // outside the four.
        case Severity::Danger: break;
    }
    return {p.danger_soft, p.danger, IconName::CircleAlert};
}

ui::Div dismiss(ui::ElementId id, DismissFn on_click, ui::App&) {
    buttons::icon_button::IconButton button(std::move(id), IconName::X);
    button.size(buttons::button::Size::Small).tone(buttons::button::Tone::Ghost).on_click(std::move(on_click));
    // The negative margins take 0.25 rem off the height the row sees at top and bottom, 0.5 rem in
    // all.
    return std::move(ui::div().margin_y(ui::rems(-0.25f)).child(std::move(button)));
}

ui::AnyElement Alert::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const SeverityLook l = look(severity_, t.palette);

    ui::Div text;
    // A minimum width of 0 lets the column shrink below its content's width, so that long text
    // wraps instead of pushing the close button out.
    text.flex_1().min_w(ui::px(0)).flex_col().gap(ui::rems(0.25f));
    text.child(ui::div().font_weight(ui::FontWeight{500}).text_color(t.palette.text).child(std::move(title_)));
    if (description_) text.child(ui::div().text_color(t.palette.text_muted).child(std::move(*description_)));
    if (!actions_.empty()) {
        text.child(ui::div().flex_row().gap(ui::rems(0.5f)).pt(ui::rems(0.25f)).children(std::move(actions_)));
    }

    ui::Div box;
    // The id is copied because the close button's id is derived from it below. Sizes are rems over
    // a base of 16: at a text_scale of 1 the text gets 13 / 16 = 0.8125 rem.
    box.id(id_)
        .flex_row()
        .items_start()
        .p(ui::rems(0.75f))
        .gap(ui::rems(0.75f))
        .rounded(ui::rems(8 * t.radius_scale / 16))
        .bg(l.tint)
        .text_size(ui::rems(13 * t.text_scale / 16))
        .child(ui::div().mt(ui::rems(0.125f)).child(Icon(l.icon).size(2).color(l.color)))
        .child(std::move(text));
    if (on_dismiss_) box.child(dismiss(ui::ElementId(id_, "dismiss"), std::move(on_dismiss_), app));
    return box;
}

ui::AnyElement InlineMessage::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const SeverityLook l = look(severity_, t.palette);
    // Read out as it appears: an alert when something went wrong, else a status.
    const bool alert = severity_ == Severity::Danger || severity_ == Severity::Warning;
    // The label reads text_ before the last child moves it out; since C++17 chained calls run in
    // that order.
    return std::move(ui::div()
                         .role(alert ? "alert" : "status")
                         .aria_label(text_)
                         .flex_row()
                         .items_center()
                         .gap(ui::rems(0.25f))
                         .text_size(ui::rems(12 * t.text_scale / 16))
                         .text_color(l.color)
                         .child(Icon(l.icon).size(0).color(l.color))
                         .child(ui::div().flex_1().min_w(ui::px(0)).child(std::move(text_))));
}

}  // namespace nuvo_component::feedback::messages
