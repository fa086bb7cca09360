#include "ui/desktop/gio_thread.h"

#include <mutex>
#include <thread>

#include "ui/desktop/gio_library.h"

namespace ui::desktop {

struct GioThread::Impl {
    GMainLoop* loop = nullptr;
    std::once_flag started;
    std::thread thread;
};

GioThread::GioThread() : impl_(std::make_unique<Impl>()) {
    context_ = g_main_context_new();
    impl_->loop = g_main_loop_new(context_, FALSE);
}

void GioThread::start() {
    // Jobs are queued on the context as sources (see invoke), so they wait for
    // the loop whether or not it runs yet: nobody waits for the thread to start.
    impl_->thread = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(impl_->loop);
        if (bus_) {
            gio_lib().g_object_unref(bus_);
            bus_ = nullptr;
        }
        // Let pending callbacks of the closing connection run before the context goes.
        for (int i = 0; i < 100 && g_main_context_iteration(context_, FALSE); ++i) {}
        g_main_context_pop_thread_default(context_);
    });
}

GioThread::~GioThread() {
    // Settles the start once and for all: no job may start the thread after this.
    std::call_once(impl_->started, [] {});
    if (impl_->thread.joinable()) {
        // Quitting through the queue: a loop told to quit before it runs would run on.
        GMainLoop* loop = impl_->loop;
        invoke([loop] { g_main_loop_quit(loop); });
        impl_->thread.join();
    }
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(context_);
}

void GioThread::invoke(std::function<void()> job) {
    std::call_once(impl_->started, [this] { start(); });
    auto* boxed = new std::function<void()>(std::move(job));
    // A source rather than g_main_context_invoke: that runs the job on the
    // calling thread whenever the context is free, which it is until the loop
    // has started.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
    g_source_attach(source, context_);
    g_source_unref(source);
}

GDBusConnection* GioThread::session_bus() {
    if (bus_tried_) return bus_;
    bus_tried_ = true;
    if (!gio_lib().loaded()) {
        bus_error_ = "GIO cannot be loaded: " + gio_lib().error;
        return nullptr;
    }
    GError* error = nullptr;
    // A private connection: the App's bus traffic does not depend on whoever
    // else shares GLib's singleton in the process.
    gchar* address = gio_lib().g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
        bus_ = gio_lib().g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    if (!bus_) {
        bus_error_ = error ? error->message : "no session bus";
        if (error) g_error_free(error);
    } else {
        gio_lib().g_dbus_connection_set_exit_on_close(bus_, FALSE);
    }
    return bus_;
}

}  // namespace ui::desktop
