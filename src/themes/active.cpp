/*
 * Finds the scheme the settings ask for by a linear search of the built-in list and returns a
 * copy; an unmatched id ends in ui::fatal.
 */
#include "src/themes/active.h"

#include <fmt/format.h>

#include "ui/base/fatal.h"

namespace nuvoterminal::themes {

Scheme active(const settings::Settings& settings, ui::WindowAppearance appearance, ui::App&) {
    const bool dark = appearance == ui::WindowAppearance::Dark;
    const std::string& wanted = dark && settings.dark_theme ? *settings.dark_theme : settings.theme;
    for (const auto& scheme : all()) {
        if (scheme.id == wanted) return scheme;
    }
    ui::fatal(fmt::format("settings name theme {}, which validation admits", wanted));
}

}  // namespace nuvoterminal::themes
