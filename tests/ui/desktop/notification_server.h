#pragma once
// A private session bus (a dbus-daemon of the test's own, its address put in
// DBUS_SESSION_BUS_ADDRESS) with a small notification server on it that owns
// org.freedesktop.Notifications, records every call as text, announces the
// capabilities it is given and can press a notification (ActionInvoked) as a
// desktop would.
#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "private_bus.h"
#include "support/dbus_peer.h"
#include "ui/desktop/gio_thread.h"

namespace ui::desktop::testing {

inline constexpr const char* kNotificationsIntrospection = R"(
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

// The notification server on the bus of the current DBUS_SESSION_BUS_ADDRESS,
// on a GLib thread of its own. It numbers notifications from 10, keeps the id
// when asked to replace, and records "notify TITLE|BODY replaces R -> ID" and
// "close ID". It answers GetCapabilities with `capabilities`, or with an error
// when there are none, as a server too old to know the call does.
class NotificationServer {
public:
    explicit NotificationServer(
        std::optional<std::vector<std::string>> capabilities = std::vector<std::string>{"actions", "body"})
        : capabilities_(std::move(capabilities)),
          peer_(kNotificationsIntrospection, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                &NotificationServer::method, this) {}
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    // Whether it owns the name (the bus was there and nobody else had it).
    bool owned() const { return peer_.owned(); }
    std::string bus_error() const { return peer_.bus_error(); }

    // The sender named by each Notify, in order.
    std::vector<std::string> senders() {
        std::lock_guard lock(mutex_);
        return senders_;
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // How many times a client asked for the capabilities.
    int capability_asks() {
        std::lock_guard lock(mutex_);
        return capability_asks_;
    }
    // The server's id of the last notification shown with `title`, or 0.
    uint32_t id_of(const std::string& title) {
        std::lock_guard lock(mutex_);
        for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
            if (it->first == title) return it->second;
        }
        return 0;
    }
    // The desktop's press on notification `id`, sent by the server.
    void press(uint32_t id, const char* action = "default") { emit_action(peer_.gio(), peer_.bus(), id, action); }
    // The same signal sent by another peer on the bus, which owns no
    // notification and must not be believed.
    void press_from_elsewhere(uint32_t id) {
        GioThread stranger;
        std::mutex m;
        std::condition_variable cv;
        bool sent = false;
        stranger.invoke([&] {
            if (GDBusConnection* bus = stranger.session_bus()) {
                g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications",
                                              "org.freedesktop.Notifications", "ActionInvoked",
                                              g_variant_new("(us)", id, "default"), nullptr);
                g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            }
            std::lock_guard lock(m);
            sent = true;
            cv.notify_one();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return sent; });
    }

private:
    static void emit_action(GioThread& gio, GDBusConnection* bus, uint32_t id, std::string action) {
        gio.invoke([bus, id, action = std::move(action)] {
            g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications",
                                          "org.freedesktop.Notifications", "ActionInvoked",
                                          g_variant_new("(us)", id, action.c_str()), nullptr);
        });
    }

    static void method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant* params,
                       GDBusMethodInvocation* invocation, gpointer p) {
        auto* s = static_cast<NotificationServer*>(p);
        std::lock_guard lock(s->mutex_);
        if (std::string_view(name) == "Notify") {
            const gchar *app, *icon, *title, *body;
            guint32 replaces;
            g_variant_get_child(params, 0, "&s", &app);
            g_variant_get_child(params, 1, "u", &replaces);
            g_variant_get_child(params, 2, "&s", &icon);
            g_variant_get_child(params, 3, "&s", &title);
            g_variant_get_child(params, 4, "&s", &body);
            uint32_t id = replaces ? replaces : s->next_id_++;
            s->calls_.push_back(fmt::format("notify {}|{} replaces {} -> {}", title, body, replaces, id));
            s->shown_.emplace_back(title, id);
            s->senders_.emplace_back(app);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
        } else if (std::string_view(name) == "GetCapabilities") {
            ++s->capability_asks_;
            if (!s->capabilities_) {
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                           "no such method");
                return;
            }
            GVariantBuilder names;
            g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
            for (const auto& c : *s->capabilities_) g_variant_builder_add(&names, "s", c.c_str());
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &names));
        } else {
            guint32 id;
            g_variant_get(params, "(u)", &id);
            s->calls_.push_back(fmt::format("close {}", id));
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    const std::optional<std::vector<std::string>> capabilities_;
    std::mutex mutex_;
    int capability_asks_ = 0;
    std::vector<std::string> calls_;
    std::vector<std::string> senders_;
    std::vector<std::pair<std::string, uint32_t>> shown_;
    uint32_t next_id_ = 10;
    // Last, so that its thread ends before what the calls write to goes.
    test_support::DbusPeer peer_;
};

}  // namespace ui::desktop::testing
