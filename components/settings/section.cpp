/*
 * Assembles the two building blocks of a settings page from theme-scaled boxes. A section stacks
 * its title, optional description and rows in a column; a row sets a text column beside a control
 * and lets the control wrap below. Callers fill either object first, and build then moves the
 * rows, the control and the section's texts into the result, so each object is built once.
 */
#include "components/settings/section.h"

#include <fmt/format.h>

#include "components/theme/theme.h"
#include "ui/element/div.h"

namespace nuvo_component::settings::section {

ui::AnyElement SettingsSection::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    ui::Div box;
    box.flex_col().gap(ui::rems(0.25f));
    box.child(ui::div().font_weight(ui::FontWeight{600}).child(std::move(title_)));
    if (description_) {
        box.child(ui::div()
                      .text_size(ui::rems(12 * t.text_scale / 16))
                      .text_color(t.palette.text_muted)
                      .child(std::move(*description_)));
    }
    box.child(ui::div().flex_col().pt(ui::rems(0.5f)).children(std::move(rows_)));
    return box;
}

ui::AnyElement SettingsRow::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    ui::Div text;
    // A zero basis keeps a long label from forcing a wrap, so the 10 rem minimum decides it. With
    // 16 px rems, a 400 px row less 160 px of text and a 16 px gap keeps controls of up to 224 px
    // beside the label.
    text.flex_col()
        .flex_grow(1)
        .flex_shrink(1)
        .flex_basis(ui::relative(0))
        .min_w(ui::rems(10))
        .child(ui::div().text_size(ui::rems(12 * t.text_scale / 16)).child(label_));
    if (description_) {
        text.child(ui::div()
                       .text_size(ui::rems(11 * t.text_scale / 16))
                       .text_color(t.palette.text_muted)
                       .child(*description_));
    }

    ui::Div row;
    // The label is copied, not moved, because it serves as visible text, id and accessible name.
    // Sibling rows need different labels to get different ids.
    row.id(fmt::format("settings-row-{}", label_))
        .role("group")
        .aria_label(label_)
        .flex_row()
        .flex_wrap()
        .items_center()
        .justify_between()
        .gap_x(ui::rems(1))
        .gap_y(ui::rems(0.5f))
        .padding_y(ui::rems(0.75f))
        .border_b(1)
        .border_color(t.palette.border)
        .child(std::move(text));
    if (description_) row.aria_description(*description_);
    // The control keeps its own width, but no more than the full row once it has wrapped. A row
    // without a control shows its text alone.
    if (control_) row.child(ui::div().flex_none().min_w(ui::px(0)).max_w(ui::relative(1)).child(std::move(control_)));
    return row;
}

}  // namespace nuvo_component::settings::section
