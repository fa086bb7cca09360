// ShellIntegration::init: the start-up step that installs the scripts and publishes their folder.
#include "src/term/session/shell.h"

#include "ui/app/app.h"

namespace nuvoterminal::term::shell {

ui::Result<void> ShellIntegration::init(ui::App& app) {
    auto folder = integration_folder();
    if (!folder) return ui::fail("shell integration: the platform names no data folder");
    if (auto installed = install(*folder); !installed) return installed;
    app.set_global(ShellIntegration{std::move(*folder)});
    return {};
}

}  // namespace nuvoterminal::term::shell
