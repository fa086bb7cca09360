#include "src/settings/window/window.h"

#include <memory>
#include <vector>

#include "ui/app/app.h"
#include "ui/base/log.h"
#include "ui/keys/keymap.h"

namespace nuvoterminal {
UI_REGISTER_ACTION(OpenSettings);
UI_REGISTER_ACTION(CloseSettings);
}  // namespace nuvoterminal

namespace nuvoterminal::settings::window {

namespace {
// The application-level handler lives as long as the application.
struct Handlers {
    std::shared_ptr<std::vector<ui::Subscription>> kept = std::make_shared<std::vector<ui::Subscription>>();
};
}  // namespace

void bind_keys(ui::App& cx) {
    cx.bind_keys({
        ui::KeyBinding::make("cmd-,", OpenSettings{}),
        ui::KeyBinding::make("cmd-w", CloseSettings{}, "Settings"),
    });
    Handlers handlers;
    handlers.kept->push_back(cx.on_action<OpenSettings>([](const OpenSettings&, ui::App&) {
        ui::log::info(kTarget, "settings: the settings window is not part of this build yet");
    }));
    cx.set_global(std::move(handlers));
}

}  // namespace nuvoterminal::settings::window
