#pragma once
// Keystroke texts ("secondary-shift-k") turned into the labels a user sees:
// "⇧ ⌘ K" in the macOS look, "Ctrl Shift K" elsewhere, "Super" for the
// platform modifier on the other desktops (Linux).

#include <cstdint>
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

}  // namespace nuvo_component::typography::keys
