#pragma once
// Keystroke texts ("secondary-shift-k") turned into the labels a user sees:
// "⇧ ⌘ K" in the macOS look, "Ctrl Shift K" elsewhere, "Super" for the
// platform modifier on the other desktops (Linux).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/keys/keystroke.h"

namespace nuvo_component::typography::keys {

// Resolves "secondary" (cmd on look 0, ctrl otherwise) and parses the text; a
// text that does not parse stops the program (keystroke texts are built-in data).
ui::Keystroke keystroke(std::string_view text, uint8_t platform);
// The labels of a keystroke, modifiers first in a fixed order, the key last.
std::vector<std::string> keystroke_labels(const ui::Keystroke& keystroke, uint8_t platform);
// The label of one key name (exact, case-sensitive match; else its upper case).
std::string key_label(std::string_view name, uint8_t platform);

}  // namespace nuvo_component::typography::keys
