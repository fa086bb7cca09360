#pragma once
// Desktop notifications over D-Bus (org.freedesktop.Notifications). The App
// names each notification with its own string id; showing an id again
// replaces that notification, closing it withdraws it, and a press on it
// (the server's ActionInvoked) is reported with the id on the UI thread.
//
// The body is program text (a terminal program's notice, an agent's title).
// A server that announces "body-markup" reads it as markup, where a link or
// an image would let that text point the desktop at any file; so the
// server's capabilities are asked once, and for such a server `&`, `<` and
// `>` go escaped and the body shows as it was written.

#include <functional>
#include <memory>
#include <string>

#include "ui/base/dispatcher.h"
#include "ui/desktop/gio_thread.h"

namespace ui::desktop {

struct Notification {
    std::string id;
    std::string title;  // plain text for every server
    std::string body;   // plain text; escaped where the server reads markup
    std::string icon;   // icon name or file URI; empty for none
};

class Notifications {
public:
    // `app_name` is the sender the desktop shows on every notification.
    Notifications(std::shared_ptr<GioThread> gio, std::shared_ptr<Dispatcher> ui, std::string app_name);
    ~Notifications();

    // Shows or replaces. Failures (no bus, no server) are logged, never thrown.
    // The first show or close waits for the server's capabilities; what comes
    // meanwhile waits too, in order.
    void show(Notification n);
    void close(const std::string& id);
    // Called on the UI thread with the id of a pressed notification.
    void on_pressed(std::function<void(const std::string& id)> callback);

    struct State;

private:
    std::shared_ptr<GioThread> gio_;
    std::shared_ptr<State> state_;
    // Whether anything was shown or closed: until then there is nothing to
    // undo on the bus, and a quit need not start GIO's thread to find that out.
    bool used_ = false;
};

}  // namespace ui::desktop
