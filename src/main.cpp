// NUVOTerminal's entry: the logger, the application on the desktop platform
// with the kit's embedded files, the desktop's services, and the run callback.
// A start-up failure ends the process with status 1 after one error line.
#include <csignal>
#include <memory>

#include "components/assets/assets.h"
#include "src/main/run.h"
#include "ui/app/app.h"
#include "ui/app/log.h"
#include "ui/backend/sdl/sdl_platform.h"
#include "ui/desktop/notifications.h"
#include "ui/desktop/open.h"

namespace {

// System notifications over D-Bus and opening with the desktop's handler,
// both on the platform's GLib thread.
nuvoterminal::app::Services desktop_services(ui::sdl::SdlPlatform& platform) {
    auto gio = platform.gio_thread();
    auto ui_thread = platform.dispatcher();
    auto notifications = std::make_shared<ui::desktop::Notifications>(gio, ui_thread);
    return {
        .notify = [notifications](ui::desktop::Notification n) { notifications->show(std::move(n)); },
        .withdraw = [notifications](const std::string& id) { notifications->close(id); },
        .open = [gio, ui_thread](const std::string& uri) { ui::desktop::open_uri(*gio, ui_thread, uri); },
        .on_pressed =
            [notifications](std::function<void(const std::string&)> pressed) {
                notifications->on_pressed(std::move(pressed));
            },
    };
}

}  // namespace

int main() {
    ui::log::init();
    std::signal(SIGPIPE, SIG_IGN);
    auto platform = ui::sdl::SdlPlatform::create();
    if (!platform) {
        ui::log::error("nuvoterminal", "{}", platform.error().alternate());
        return 1;
    }
    auto assets = std::make_shared<nuvo_component::Assets>();
    // The renderer rasterises icons from the same files the App serves.
    (*platform)->set_asset_source(assets);
    auto app = ui::App::create(*platform, assets);
    nuvoterminal::main::RunOptions options;
    options.start.services = desktop_services(**platform);
    int status = 0;
    app->run([&](ui::App& cx) {
        if (!nuvoterminal::main::launch(cx, **platform, options)) {
            status = 1;
            cx.quit();
        }
    });
    return status;
}
