#pragma once
// The twelve theme texts bundled with the program, embedded as "themes/<id>".

#include <array>
#include <string>
#include <string_view>

#include "ui/base/error.h"

namespace nuvoterminal::themes::texts {

struct Bundled {
    std::string_view id;
    std::string_view name;
};

// In the order of the built-in list, after the two kit themes.
inline constexpr std::array<Bundled, 12> kBundled = {{
    {"catppuccin-mocha", "Catppuccin Mocha"},
    {"catppuccin-macchiato", "Catppuccin Macchiato"},
    {"catppuccin-frappe", "Catppuccin Frappé"},
    {"catppuccin-latte", "Catppuccin Latte"},
    {"tokyo-night", "Tokyo Night"},
    {"dracula", "Dracula"},
    {"nord", "Nord"},
    {"gruvbox-dark", "Gruvbox Dark"},
    {"rose-pine", "Rosé Pine"},
    {"solarized-light", "Solarized Light"},
    {"one-light", "One Light"},
    {"kanagawa-wave", "Kanagawa Wave"},
}};

// The asset path of a bundled text ("themes/dracula").
std::string asset_path(std::string_view id);

// The embedded text of a bundled theme; it lives as long as the program.
ui::Result<std::string_view> text(std::string_view id);

}  // namespace nuvoterminal::themes::texts
