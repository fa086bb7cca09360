/*
 * Centres a 1 px line in a strip 0.375 rem thick, so there is more to grab than is drawn.
 */
#include "components/layout/split.h"

#include "components/theme/theme.h"

namespace nuvo_component::layout::split {

ui::Div handle(const ui::ElementId& id, bool vertical, ui::Hsla line, const ui::App& app) {
    ui::Hsla accent = theme::ActiveTheme::theme(app).palette.accent;
    // The hover follows the "resize" group, which the strip below carries, so the line lights up
    // wherever the pointer is on the strip.
    ui::Div l = std::move(ui::div().bg(line).group_hover("resize", [accent](ui::StyleRefinement& s) { s.bg(accent); }));
    ui::Div strip = ui::div();
    strip.id(id).group("resize").flex_none().flex().items_center().justify_center();
    if (vertical) {
        strip.w(ui::rems(0.375f)).h_full().cursor(ui::CursorStyle::ResizeLeftRight);
        l.w(ui::px(1)).h_full();
    } else {
        strip.h(ui::rems(0.375f)).w_full().cursor(ui::CursorStyle::ResizeUpDown);
        l.h(ui::px(1)).w_full();
    }
    strip.child(std::move(l));
    return strip;
}

}  // namespace nuvo_component::layout::split
