#pragma once
// A stand-in service on the session bus that DBUS_SESSION_BUS_ADDRESS names
// (a private bus of the test's own): on a GLib thread of its own it serves one
// object, described by introspection XML, and asks for a well-known name, as a
// desktop service does. The set-up is finished when the constructor returns.
//
// Header-only: only the test binaries that link GIO include it.

#include <gio/gio.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "ui/desktop/gio_thread.h"

namespace test_support {

class DbusPeer {
public:
    // Serves the first interface of `introspection` at `path`, each call going
    // to `method` with `user_data`, and asks for `name`.
    DbusPeer(const char* introspection, const char* path, const char* name, GDBusInterfaceMethodCallFunc method,
             void* user_data)
        : vtable_{method, nullptr, nullptr, {}}, gio_(std::make_unique<ui::desktop::GioThread>()) {
        std::mutex m;
        std::condition_variable cv;
        bool ready = false;
        gio_->invoke([&] {
            bus_ = gio_->session_bus();
            if (bus_) {
                GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(introspection, nullptr);
                g_dbus_connection_register_object(bus_, path, info->interfaces[0], &vtable_, user_data, nullptr,
                                                  nullptr);
                g_dbus_node_info_unref(info);
                GVariant* r =
                    g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
                if (r) {
                    guint32 result = 0;
                    g_variant_get(r, "(u)", &result);
                    owned_ = result == 1;
                    g_variant_unref(r);
                }
            }
            std::lock_guard lock(m);
            ready = true;
            cv.notify_one();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return ready; });
    }
    DbusPeer(const DbusPeer&) = delete;
    DbusPeer& operator=(const DbusPeer&) = delete;

    // Whether it owns the name (the bus was there and nobody else had it).
    bool owned() const { return owned_; }
    std::string bus_error() const { return gio_->bus_error(); }
    // The peer's own connection; null when there is no bus. For the GLib thread.
    GDBusConnection* bus() const { return bus_; }
    ui::desktop::GioThread& gio() const { return *gio_; }

private:
    // Outlives the thread, and with it the connection it is registered on.
    GDBusInterfaceVTable vtable_;
    std::unique_ptr<ui::desktop::GioThread> gio_;
    GDBusConnection* bus_ = nullptr;
    bool owned_ = false;
};

}  // namespace test_support
