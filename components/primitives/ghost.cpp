/*
 * Supplies the view shown during a drag. `make` stores the label and the optional icon in an
 * entity, and `render` builds a themed card from them whenever it is called.
 */
#include "components/primitives/ghost.h"

#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "ui/app/app.h"
#include "ui/element/div.h"

namespace nuvo_component::primitives::ghost {

ui::Entity<DragGhost> DragGhost::make(std::string label, std::optional<icon::IconName> icon, ui::App& app) {
    return app.new_entity<DragGhost>([&](ui::Context<DragGhost>&) { return DragGhost{std::move(label), icon}; });
}

ui::AnyElement DragGhost::render(ui::Window&, ui::Context<DragGhost>& cx) {
    const theme::Theme& t = theme::ActiveTheme::theme(cx.app());
    const auto& p = t.palette;
    ui::Div card;
    // Radius and text size scale with the theme: a radius scale of 1 gives 6 / 16 = 0.375 rem.
    card.flex_row()
        .items_center()
        .gap(ui::rems(0.375f))
        .padding_y(ui::rems(0.25f))
        .padding_x(ui::rems(0.5f))
        .rounded(ui::rems(6 * t.radius_scale / 16))
        .bg(p.surface_raised)
        .border(1)
        .border_color(p.border)
        .shadow(tooltip::card_shadows(t))
        .text_size(ui::rems(12 * t.text_scale / 16))
        .text_color(p.text);
    if (icon) card.child(icon::Icon(*icon).size(1).color(p.text_muted));
    // The label is copied, not moved, because `render` may run again during the same drag.
    card.child(label);
    return card;
}

}  // namespace nuvo_component::primitives::ghost
