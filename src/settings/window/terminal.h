#pragma once
// The two pieces of the Terminal page built from state outside the settings:
// the Updates row (the release check's state, "Download" and "Check now") and
// the shortcuts of the main window as the key map holds them now.

#include <string>
#include <string_view>
#include <vector>

#include "components/settings/shortcuts.h"
#include "ui/element/element.h"
#include "ui/element/window_id.h"

namespace ui {
class App;
}

namespace nuvoterminal::settings::window::terminal {

inline constexpr const char* kTarget = "nuvoterminal::settings::window::terminal";

// The "Updates" settings row for the state of the `Updates` global.
ui::AnyElement updates_row(const ui::App& cx);

// The Updates row's description of the state of the `Updates` global.
std::string updates_text(const ui::App& cx);

// The "Download" button's work: hands the release page to the system's opener
// (as one argument; no shell sees it) when it is an address the opener may
// take, else refuses it in the log. A page not opened is said in `window`,
// the button's.
void open_release(const std::string& page, ui::WindowId window, ui::App& cx);

// The 27 entries of the shortcut table, in display order.
std::vector<nuvo_component::settings::shortcuts::ShortcutEntry> shortcut_table();

// A row per binding of each entry that applies in the main window (no key
// context, "Workspace", or "Workspace" then "Terminal"), in the key map's order.
std::vector<nuvo_component::settings::shortcuts::Shortcut> shortcuts(const ui::App& cx);

}  // namespace nuvoterminal::settings::window::terminal
