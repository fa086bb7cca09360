/*
 * Lays out one radio card per built-in scheme for either the `theme` or the `dark_theme` setting.
 * The `dark` flag picks the key, the value shown as selected and the member written, and these
 * have to agree. Choosing a card only calls `write`; the selection drawn comes from the settings
 * passed in.
 */
#include "src/settings/window/themes.h"

#include <fmt/format.h>

#include "components/forms/card.h"
#include "components/layout/grid.h"
#include "components/theme/theme.h"
#include "src/themes/builtin/themes.h"
#include "src/themes/preview.h"
#include "ui/element/window_basics.h"

namespace nuvoterminal::settings::window {

ui::Div theme_grid(std::optional<std::string> label, bool dark, const Settings& settings, ui::Window& window,
                   const ui::App& cx, const Write& write) {
    const auto& kit = nuvo_component::theme::ActiveTheme::theme(cx);
    const std::string key = dark ? "dark_theme" : "theme";
    // `theme` always has a value, while `dark_theme` may have none. An empty optional equals no
    // scheme id, so then no card is selected.
    const std::optional<std::string> shown = dark ? settings.dark_theme : std::optional<std::string>(settings.theme);

    ui::Div column;
    column.flex_col()
        .gap(ui::rems(0.5f))
        .pt(ui::rems(0.75f))
        .pb(ui::rems(0.75f))
        .border_b(1)
        .border_color(kit.palette.border);
    if (label) column.child(ui::div().text_size(ui::rems(kit.text_scale * 12 / 16)).child(std::move(*label)));

    const float rem = ui::rem_size(window);
    // The grid takes plain numbers, so the rem size is multiplied in: at 16 they are 160 and 12.
    nuvo_component::layout::grid::SimpleGrid grid(fmt::format("{}-grid", key), 10 * rem, 0.75f * rem);
    for (const themes::Scheme& scheme : themes::all()) {
        // The key in the id keeps the same scheme's cards apart when both grids are shown.
        nuvo_component::forms::card::RadioCard card(fmt::format("{}-{}", key, scheme.id), scheme.name,
                                                    shown == scheme.id);
        card.extra(themes::preview::miniature(scheme, cx))
            .on_select([write, key, id = scheme.id, dark](ui::Window&, ui::App& app) {
                write(
                    fmt::format("{} is {}", key, id),
                    [dark, id](Settings& s) {
                        if (dark) {
                            s.dark_theme = id;
                        } else {
                            s.theme = id;
                        }
                    },
                    app);
            });
        grid.child(std::move(card));
    }
    column.child(std::move(grid));
    return column;
}

}  // namespace nuvoterminal::settings::window
