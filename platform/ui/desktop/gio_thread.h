#pragma once
// A thread that runs GLib's main loop for D-Bus: calls to the session bus and
// the signals it sends (notification presses, portal answers, settings
// changes) happen there, never on the UI thread. Services hand results back
// to the UI thread through the App's dispatcher.

#include <functional>
#include <memory>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;

namespace ui::desktop {

class GioThread {
public:
    // The thread starts with the first job, and its session bus connects when
    // a job first asks for it: a program that never uses a desktop service
    // has neither.
    GioThread();
    ~GioThread();
    GioThread(const GioThread&) = delete;
    GioThread& operator=(const GioThread&) = delete;

    // Runs `job` on the GLib thread. Any thread.
    void invoke(std::function<void()> job);
    // The session bus; null when there is none. GLib thread only.
    GDBusConnection* session_bus();
    // Why the bus is missing, when it is. GLib thread only.
    const std::string& bus_error() const { return bus_error_; }
    GMainContext* context() const { return context_; }

private:
    void start();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    GMainContext* context_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    bool bus_tried_ = false;
    std::string bus_error_;
};

}  // namespace ui::desktop
