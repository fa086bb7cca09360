#pragma once
// The fourteen built-in terminal colour themes. Two take their colours from the
// kit's dark and light palettes; the other twelve are theme texts bundled with
// the program and parsed when the list is first used. Users cannot add themes.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/color.h"
#include "ui/base/error.h"

namespace nuvoterminal::themes {

struct Scheme {
    std::string id;    // what the settings name (`theme`, `dark_theme`)
    std::string name;  // shown in the theme grid
    ui::Hsla background;
    ui::Hsla foreground;
    ui::Hsla cursor;
    ui::Hsla cursor_text;
    ui::Hsla selection_background;
    std::array<ui::Hsla, 16> palette;
    std::optional<ui::Hsla> selection_foreground;
    bool from_kit = false;  // colours from the kit's own palettes

    friend bool operator==(const Scheme&, const Scheme&) = default;
};

// The built-in list (THEMES), in the order the settings window shows it. Built
// once, on first use, by the first caller while any others wait; a bundled text
// that does not parse is a broken build and stops the program.
const std::vector<Scheme>& all();

// Builds the list from the two kit palettes and the bundled texts that
// `text_of` gives for each id; `all` passes the embedded texts.
using TextLookup = std::function<ui::Result<std::string_view>(std::string_view id)>;
std::vector<Scheme> build(const TextLookup& text_of);

// Whether some built-in theme has exactly this id (case-sensitive, whole text).
bool known(std::string_view id);

// Reads a theme text into a scheme with the given id and name.
ui::Result<Scheme> parse(std::string_view id, std::string_view name, std::string_view text);

// "#rrggbb" (either case) as an opaque colour.
ui::Result<ui::Hsla> hex(std::string_view text);

}  // namespace nuvoterminal::themes
