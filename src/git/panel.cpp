#include "src/git/panel.h"

#include "common/escape.h"
#include "ui/base/log.h"
#include "ui/element/div.h"

namespace nuvoterminal::git::panel {

GitPanel GitPanel::make(std::filesystem::path folder, ui::Window& window, ui::Context<GitPanel>& cx) {
    (void)window, (void)cx;
    return GitPanel(std::move(folder));
}

void GitPanel::show(const std::filesystem::path& folder, ui::Context<GitPanel>& cx) {
    // path::compare walks the components, so "/a//b" follows the same folder as "/a/b".
    if (folder_ == folder) return;
    // Follows every change of the shown session's folder, so only at debug.
    ui::log::debug(kTarget, "git panel: shows {}", common::escaped(folder.string()));
    folder_ = folder;
    cx.notify();
}

ui::AnyElement GitPanel::render(ui::Window& window, ui::Context<GitPanel>& cx) {
    (void)window, (void)cx;
    return ui::AnyElement(ui::div().size_full());
}

}  // namespace nuvoterminal::git::panel
