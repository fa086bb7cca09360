#include "src/files/files.h"

#include "common/escape.h"
#include "ui/base/log.h"
#include "ui/element/div.h"

namespace nuvoterminal::files {

void Files::show(const std::filesystem::path& folder, ui::Context<Files>& cx) {
    if (folder == root_) return;
    // Follows every change of the shown session's folder, so only at debug.
    ui::log::debug(kTarget, "files: the tree shows {}", common::escaped(folder.string()));
    *this = Files(folder, generation_ + 1);
    cx.notify();
}

ui::AnyElement Files::render(ui::Window& window, ui::Context<Files>& cx) {
    (void)window, (void)cx;
    return ui::AnyElement(ui::div().size_full());
}

}  // namespace nuvoterminal::files
