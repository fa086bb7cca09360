#pragma once
// The side columns' switches: showing or hiding the sessions column and the
// right column, and the right column's tab. All of them live in the settings,
// so they are changed only through the settings store; the workspace follows
// through its settings observer.
#include <functional>
#include <string>
#include <string_view>

#include "components/buttons/icon_button.h"
#include "src/settings/settings.h"
#include "ui/app/app.h"

namespace nuvoterminal::workspace {

class Workspace;

using Change = std::function<void(settings::Settings&)>;

// Stores the right column's tab: "git" or "files"; anything else stops the program.
void show_tab(std::string_view value, ui::App& cx);

// The icon button that applies `change` through `Workspace::toggle`.
nuvo_component::buttons::icon_button::IconButton column_toggle(ui::WeakEntity<Workspace> workspace, ui::ElementId id,
                                                               nuvo_component::primitives::icon::IconName icon,
                                                               std::string tooltip, Change change);

// "Hide sessions" / "Show Git and Files": the first word follows the flag.
std::string toggle_tooltip(bool shown, std::string_view rest);

}  // namespace nuvoterminal::workspace
