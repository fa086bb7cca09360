/*
 * Takes a running application to its first open window. launch() starts the kit and calls run(),
 * which starts the program, finds the home folder, launches a shell with it and hands that shell
 * to a new window. run() returns at the first step that fails, and launch() logs that error and
 * reports false.
 */
#include "src/main/run.h"

#include <filesystem>

#include "components/lib/init.h"
#include "src/settings/store.h"
#include "src/term/session/shell.h"
#include "ui/app/app.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/base/start_marks.h"
#include "ui/desktop/folders.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace nuvoterminal::main {

ui::Result<void> run(ui::App& cx, ui::WindowPlatform& platform, const RunOptions& options) {
    if (auto started = app::start(cx, platform, options.start); !started) return started;
    ui::start::mark("app start");
    std::optional<std::string> home;
    // A given `home` has the last word: when it answers nothing, the platform's folders are not
    // asked and run() fails.
    if (options.home) {
        home = options.home();
    } else if (auto folders = ui::desktop::folders()) {
        home = folders->home;
    }
    if (!home) return ui::fail("app: no home folder");
    const auto& settings = settings::store::SettingsStore::get(cx).settings();
    // Without the integration global the shell is launched with an empty folder path.
    const auto* integration = cx.try_global<term::shell::ShellIntegration>();
    auto first =
        term::shell::launch(settings.shell, *home, integration ? integration->folder : std::filesystem::path());
    if (!first) return std::unexpected(first.error());
    ui::start::mark("shell");
    auto window = app::open(std::move(*first), cx, platform);
    if (!window) return std::unexpected(window.error());
    ui::start::mark("window open");
    // A window without a platform window is left as it is, and run() still succeeds.
    if (auto* pw = (*window)->platform_window()) pw->activate();
    return {};
}

bool launch(ui::App& cx, ui::WindowPlatform& platform, const RunOptions& options) {
    if (auto kit = nuvo_component::init(cx, *platform.text_system()); !kit) {
        ui::fatal(fmt::format("Nuvo failed to start: {}", kit.error().alternate()));
    }
    ui::start::mark("kit");
    if (auto ran = run(cx, platform, options); !ran) {
        ui::log::error("nuvoterminal", "{}", ran.error().alternate());
        return false;
    }
    return true;
}

}  // namespace nuvoterminal::main
