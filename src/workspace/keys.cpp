/*
 * Registers the session and column actions and binds their keys in the workspace's key context,
 * the same one its root sets on its dispatch node while painting.
 */
#include "src/workspace/keys.h"

#include <fmt/format.h>

#include "src/workspace/actions.h"
#include "ui/app/app.h"
#include "ui/keys/keymap.h"

namespace nuvoterminal {
UI_REGISTER_ACTION(NewSession);
UI_REGISTER_ACTION(CloseSession);
UI_REGISTER_ACTION(NextSession);
UI_REGISTER_ACTION(PreviousSession);
UI_REGISTER_ACTION(LastSession);
UI_REGISTER_ACTION(SelectSession);
UI_REGISTER_ACTION(ToggleSessions);
UI_REGISTER_ACTION(TogglePanel);
}  // namespace nuvoterminal

namespace nuvoterminal::workspace {

void bind_keys(ui::App& cx) {
    const std::string_view context = kContext;
    const char* cmd = "cmd";
    cx.bind_keys({
        ui::KeyBinding::make("cmd-b", ToggleSessions{}, context),
        ui::KeyBinding::make("cmd-alt-b", TogglePanel{}, context),
        ui::KeyBinding::make("cmd-t", NewSession{}, context),
        ui::KeyBinding::make("cmd-w", CloseSession{}, context),
        ui::KeyBinding::make("ctrl-tab", NextSession{}, context),
        ui::KeyBinding::make("ctrl-shift-tab", PreviousSession{}, context),
        ui::KeyBinding::make(fmt::format("{}-9", cmd), LastSession{}, context),
    });
    std::vector<ui::KeyBinding> places;
    // Keys count from 1 and places from 0: cmd-1 selects place 0 and cmd-8 place 7. cmd-9 is left
    // out because it goes to the last session, however many there are. With three sessions, cmd-5
    // asks for place 4, which the root's handler declines.
    for (std::size_t digit = 1; digit <= 8; ++digit) {
        places.push_back(ui::KeyBinding::make(fmt::format("{}-{}", cmd, digit), SelectSession(digit - 1), context));
    }
    cx.bind_keys(std::move(places));
}

}  // namespace nuvoterminal::workspace
