/*
 * Builds key caps styled from the active theme and sets a key sequence out as a row of cap groups.
 * `KbdCombo` composes that tree in `request_layout`, reading theme and platform afresh, and passes
 * prepaint and paint on to it, so layout must run first.
 */
#include "components/typography/inline.h"

#include "components/theme/theme.h"
#include "components/typography/keys.h"
#include "components/typography/words.h"

namespace nuvo_component::typography::inline_ {

ui::Div cap(std::string label, const ui::App& app) {
    const auto& t = theme::ActiveTheme::theme(app);
    // 11 px on a 16 px rem, times the text scale: 0.6875 rem at scale 1. The minimum width below
    // is 1.8 times this, so a one-letter cap doesn't shrink to its glyph.
    float size_rem = 11 * t.text_scale / 16;
    ui::Div d;
    d.text_size(ui::rems(size_rem))
        .font_weight(ui::FontWeight{500})
        .text_color(t.palette.text_muted)
        .min_w(ui::rems(1.8f * size_rem))
        .padding_x(ui::rems(0.25f))
        .flex()
        .justify_center()
        .rounded(ui::rems(4 * t.radius_scale / 16))
        .border_t(1)
        .border_l(1)
        .border_r(1)
        .border_b(2)
        .border_color(t.palette.border_strong)
        .bg(t.palette.surface)
        .child(std::move(label));
    return d;
}

ui::LayoutId KbdCombo::request_layout(ui::Window& window, ui::App& app) {
    const auto& t = theme::ActiveTheme::theme(app);
    const theme::Platform platform = t.platform;
    ui::Div outer;
    // Read aloud as it is spelled in menus ("Ctrl+Shift+C").
    outer.role("keys").aria_label(keys::spelled(text_, platform)).flex_row().items_center().gap(ui::rems(0.5f));
    for (const std::string& piece : words::split_white(text_)) {
        // The caps use the same labels as the spoken text, so the two agree. A piece that doesn't
        // parse stops the program, already in `spelled` above.
        auto labels = keys::keystroke_labels(keys::keystroke(piece, platform), platform);
        ui::Div group;
        group.flex_row().items_center().gap(ui::rems(0.125f));
        for (size_t i = 0; i < labels.size(); ++i) {
            group.child(cap(labels[i], app));
            // The "+" goes between caps only: Ctrl, Shift and C get two, with none after the last.
            // Keystroke groups are set apart by the wider outer gap alone.
            if (platform != theme::Platform::MacOs && i + 1 < labels.size()) {
                group.child(ui::div().text_color(t.palette.text_subtle).child("+"));
            }
        }
        outer.child(std::move(group));
    }
    inner_ = ui::AnyElement(std::move(outer));
    return inner_.request_layout(window, app);
}

void KbdCombo::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void KbdCombo::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::typography::inline_
