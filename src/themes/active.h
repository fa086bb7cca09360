#pragma once
// The theme the settings ask for under the window's light or dark appearance.

#include "src/settings/settings.h"
#include "src/themes/builtin/themes.h"
#include "ui/base/platform_window.h"

namespace ui {
class App;
}

namespace nuvoterminal::themes {

// `dark_theme` while the appearance is dark and one is set, else `theme`. An id
// no built-in theme has stops the program; validation keeps stored settings
// from holding one.
Scheme active(const settings::Settings& settings, ui::WindowAppearance appearance, ui::App& cx);

}  // namespace nuvoterminal::themes
