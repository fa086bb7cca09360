// NUVOTerminal's entry: the logger, the application on the desktop platform
// with the kit's embedded files, the desktop's services, and the run callback.
// A start-up failure ends the process with status 1 after one error line.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "components/assets/assets.h"
#include "src/app.h"
#include "src/main/desktop.h"
#include "src/main/run.h"
#include "src/settings/store.h"
#include "src/term/session/pty.h"
#include "ui/app/app.h"
#include "ui/backend/sdl/sdl_platform.h"
#include "ui/base/dispatcher.h"
#include "ui/base/log.h"
#include "ui/base/start_marks.h"
#include "ui/desktop/file_chooser.h"
#include "ui/desktop/folders.h"

int main() {
    ui::log::init(nuvoterminal::main::kLogFilter);
    // What the log left out in windows still open is told at the very end,
    // after the sessions and the application have closed.
    struct TellLeftOut {
        ~TellLeftOut() { ui::log::flush(); }
    } tell_left_out;
    std::signal(SIGPIPE, SIG_IGN);
    ui::start::mark("main");
    // libX11 keeps the compose tables it parses for SDL's input method here.
    std::optional<std::filesystem::path> compose_cache;
    if (auto folders = ui::desktop::folders())
        compose_cache = std::filesystem::path(folders->cache) / nuvoterminal::app::kAppName / "x11-compose";
    auto platform = ui::sdl::SdlPlatform::create(std::nullopt, std::move(compose_cache));
    if (!platform) {
        ui::log::error("nuvoterminal", "{}", platform.error().alternate());
        return 1;
    }
    ui::start::mark("platform");
    auto assets = std::make_shared<nuvo_component::Assets>();
    // The renderer rasterises icons from the same files the App serves.
    (*platform)->set_asset_source(assets);
    auto app = ui::App::create(*platform, assets);
    ui::start::mark("app");
    nuvoterminal::main::RunOptions options;
    options.start.services = nuvoterminal::main::desktop_services((*platform)->gio_thread(), (*platform)->dispatcher());
    int status = 0;
    app->run([&](ui::App& cx) {
        // The kit's path fields ask the desktop's open panel.
        cx.set_global(
            ui::desktop::OpenPanels{std::make_shared<ui::desktop::DesktopOpenPanel>((*platform)->gio_thread())});
        if (!nuvoterminal::main::launch(cx, **platform, options)) {
            status = 1;
            cx.quit();
        }
    });
    // However the program ends (Quit, its last window closed, SIGINT or
    // SIGTERM), a change made just before is written before it goes, or
    // written again when its write failed. A disk that does not answer holds
    // the end for a few seconds at most; the flush logs what may be lost.
    using nuvoterminal::settings::store::SettingsStore;
    const auto until = std::chrono::steady_clock::now() + SettingsStore::kQuitWait;
    if (app->has_global<SettingsStore>()) (void)SettingsStore::flush(*app, SettingsStore::kQuitWait);
    // The App takes the windows with it, and their sessions, which hang up
    // their programs on threads of their own; the git its tasks ran is
    // stopped. The background jobs still running, on the pool or on threads
    // of their own, get what is left of the same bound.
    const std::shared_ptr<ui::Dispatcher> dispatcher = (*platform)->dispatcher();
    app.reset();
    if (const std::size_t left = dispatcher->end_background(until); left > 0) {
        ui::log::warn("nuvoterminal",
                      "app: the program ends without waiting for {} background {} still running, which a folder "
                      "that does not answer may hold",
                      left, left == 1 ? "job" : "jobs");
        // Past main, the exit would destroy the statics while those jobs may
        // still return and use them: the program ends here instead, once its
        // sessions have hung up as the exit would wait for them, and the log
        // has said its last.
        nuvoterminal::term::pty::settle_for_exit();
        ui::log::flush();
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
