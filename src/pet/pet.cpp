#include "src/pet/pet.h"

#include "src/settings/store.h"
#include "ui/app/app.h"
#include "ui/base/log.h"

namespace nuvoterminal::pet {

void follow(const std::weak_ptr<ui::Window>& window, ui::App& cx) {
    if (window.expired()) return;
    const bool shown = settings::store::SettingsStore::get(cx).settings().nuvo;
    ui::log::debug(kTarget, "pet: the companion {} the main window", shown ? "would follow" : "stays away from");
}

}  // namespace nuvoterminal::pet
