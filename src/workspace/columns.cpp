/*
 * Changes which columns and which right-hand tab are shown, by way of the settings. The settings
 * store holds this state: toggle() and show_tab() ask it for an update and log the result or the
 * error. column_toggle() builds the button whose click runs toggle() with a given change.
 */
#include "src/workspace/columns.h"

#include <fmt/format.h>

#include "src/settings/store.h"
#include "src/workspace/workspace.h"
#include "ui/app/listener.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"

namespace nuvoterminal::workspace {

namespace {

const char* shown_word(bool shown) { return shown ? "shown" : "hidden"; }

}  // namespace

void Workspace::toggle(const Change& change, ui::Context<Workspace>& cx) {
    auto updated = settings::store::SettingsStore::update(cx.app(), change);
    if (!updated) {
        ui::log::error(kTarget, "app: the columns stay: {}", updated.error().alternate());
        return;
    }
    // Read again after the update, so the log tells what the settings now hold.
    const auto& s = settings::store::SettingsStore::get(cx.app()).settings();
    ui::log::info(kTarget, "app: sessions {}, right column {}", shown_word(s.show_sessions), shown_word(s.show_panel));
}

// Takes "git" or "files". Any other value is fatal, and `tab` would have no value if ui::fatal
// returned.
void show_tab(std::string_view value, ui::App& cx) {
    settings::PanelTab tab;
    if (value == "git") {
        tab = settings::PanelTab::Git;
    } else if (value == "files") {
        tab = settings::PanelTab::Files;
    } else {
        ui::fatal(fmt::format("app: no {} tab", value));
    }
    // The tab already set ends here, with no update and no log line.
    if (settings::store::SettingsStore::get(cx).settings().panel == tab) return;
    auto updated = settings::store::SettingsStore::update(cx, [tab](settings::Settings& s) { s.panel = tab; });
    if (!updated) {
        ui::log::error(kTarget, "app: the right column stays: {}", updated.error().alternate());
        return;
    }
    ui::log::info(kTarget, "app: the right column shows {:?}", tab == settings::PanelTab::Git ? "Git" : "Files");
}

// With `shown` true and "sessions" as the rest, this gives "Hide sessions".
std::string toggle_tooltip(bool shown, std::string_view rest) {
    return fmt::format("{} {}", shown ? "Hide" : "Show", rest);
}

// The workspace is held weakly, so a button does not keep it alive. The change moves into the
// click listener, which hands it to toggle().
nuvo_component::buttons::icon_button::IconButton column_toggle(ui::WeakEntity<Workspace> workspace, ui::ElementId id,
                                                               nuvo_component::primitives::icon::IconName icon,
                                                               std::string tooltip, Change change) {
    nuvo_component::buttons::icon_button::IconButton button(std::move(id), icon);
    button.tooltip(std::move(tooltip))
        .on_click(ui::listener(std::move(workspace), &Workspace::toggle, std::move(change)));
    return button;
}

}  // namespace nuvoterminal::workspace
