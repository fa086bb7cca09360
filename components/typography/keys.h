#pragma once
// Keystroke texts ("secondary-shift-k") turned into the labels a user sees:
// "⇧ ⌘ K" in the macOS look, "Ctrl Shift K" elsewhere, "Super" for the
// platform modifier on the other desktops (Linux), and into one spelled text
// ("Ctrl+Shift+K") for menus, hints and tables.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/theme/platform.h"
#include "ui/base/keystroke.h"

namespace nuvo_component::typography::keys {

// Resolves "secondary" (cmd in the macOS look, ctrl otherwise) and parses the text; a
// text that does not parse stops the program (keystroke texts are built-in data).
ui::Keystroke keystroke(std::string_view text, theme::Platform platform);
// The labels of a keystroke, modifiers first in a fixed order, the key last.
std::vector<std::string> keystroke_labels(const ui::Keystroke& keystroke, theme::Platform platform);
// The label of one key name (exact, case-sensitive match; else its upper case).
std::string key_label(std::string_view name, theme::Platform platform);

// A keystroke sequence spelled as the programs of `platform`'s desktop write
// keys: each keystroke's labels joined by "+" ("Ctrl+Shift+C", "Alt+Super+B",
// "Super+,"), side by side in the macOS look ("⇧⌘K"); the keystrokes of a
// sequence joined by one space ("Super+K Super+S"). The menus, button hints,
// the shortcuts list's search and the documentation's key table all spell
// keys through this one function, so they cannot disagree.
std::string spelled(std::span<const ui::Keystroke> keystrokes, theme::Platform platform = theme::kDesktop);
// The same for a keystroke text of built-in data ("cmd-k cmd-s"); "secondary"
// resolves for `platform`, and a text that does not parse stops the program.
std::string spelled(std::string_view text, theme::Platform platform = theme::kDesktop);

}  // namespace nuvo_component::typography::keys
