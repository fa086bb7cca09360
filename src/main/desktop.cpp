/*
 * Wraps the desktop's notification and opening calls in a bundle of callbacks, so its users need
 * not hold the GLib thread or the dispatcher themselves. Each callback owns what it uses through
 * the shared pointers it captures.
 */
#include "src/main/desktop.h"

#include "src/app.h"
#include "ui/desktop/notifications.h"
#include "ui/desktop/open.h"

namespace nuvoterminal::main {

services::Desktop desktop_services(std::shared_ptr<ui::desktop::GioThread> gio,
                                   std::shared_ptr<ui::Dispatcher> ui_thread) {
    // One object stands behind three callbacks, so presses are asked of the same Notifications
    // that shows the messages; it lives at least as long as any of the three.
    auto notifications = std::make_shared<ui::desktop::Notifications>(gio, ui_thread, app::kAppName);
    return {
        .notify = [notifications](ui::desktop::Notification n) { notifications->show(std::move(n)); },
        .withdraw = [notifications](const std::string& id) { notifications->close(id); },
        .open = [gio, ui_thread](
                    const std::string& uri,
                    ui::desktop::OpenDone done) { ui::desktop::open_uri(*gio, ui_thread, uri, std::move(done)); },
        .open_path = [gio, ui_thread](
                         const std::string& path,
                         ui::desktop::OpenDone done) { ui::desktop::open_path(gio, ui_thread, path, std::move(done)); },
        .on_pressed =
            [notifications](std::function<void(const std::string&)> pressed) {
                notifications->on_pressed(std::move(pressed));
            },
    };
}

}  // namespace nuvoterminal::main
