#pragma once
// The theme grids of the Appearance page: one card per built-in theme, each
// with a miniature terminal in its colours. The main grid shows and writes
// `theme`, the dark grid `dark_theme`; a card is selected while the setting
// names its theme, so a refused pick leaves the old card selected.

#include <optional>
#include <string>

#include "src/settings/settings.h"
#include "src/settings/window/controls.h"
#include "ui/element/div.h"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace nuvoterminal::settings::window {

// The grid of `theme` cards, or of `dark_theme` ones when `dark`, under an
// optional label. Its ids are "theme-grid" and "theme-{id}" (or
// "dark_theme-grid" and "dark_theme-{id}").
ui::Div theme_grid(std::optional<std::string> label, bool dark, const Settings& settings, ui::Window& window,
                   const ui::App& cx, const Write& write);

}  // namespace nuvoterminal::settings::window
