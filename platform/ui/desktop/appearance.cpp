#include "ui/desktop/appearance.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/escape.h"
#include "ui/base/log.h"

namespace ui::desktop {

namespace {
constexpr std::string_view kTarget = "ui::desktop::appearance";
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr int kTimeoutMs = 5000;  // for the first answer

// The value at `it`, through any number of variants: Read's answer wraps it
// in one variant more than ReadOne's, and the signal in one.
std::optional<uint32_t> unwrap_u32(DBusMessageIter it) {
    // A message nests variants at most 64 deep; the bound keeps a hostile one finite.
    for (int depth = 0; depth < 64 && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT; ++depth) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&it, &inner);
        it = inner;
    }
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32) return std::nullopt;
    dbus_uint32_t value = 0;
    dbus_message_iter_get_basic(&it, &value);
    return value;
}

// The string at `it`, stepping past it; null when the argument there is not one.
const char* next_string(DBusMessageIter& it) {
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return nullptr;
    const char* s = nullptr;
    dbus_message_iter_get_basic(&it, &s);
    dbus_message_iter_next(&it);
    return s;
}

struct ConnectionCloser {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
}  // namespace

WindowAppearance appearance_from_color_scheme(uint32_t value) {
    return value == 1 ? WindowAppearance::Dark : WindowAppearance::Light;
}

struct AppearanceWatcher::State {
    std::shared_ptr<Dispatcher> ui;
    std::function<void(WindowAppearance)> changed;
    std::atomic<bool> alive{true};

    static void report(const std::shared_ptr<State>& self, WindowAppearance a) {
        self->ui->dispatch_main([self, a] {
            if (self->alive) self->changed(a);
        });
    }

    // The watcher thread: connects, asks once, then reports every change
    // until `stop` is signalled.
    static void run(const std::shared_ptr<State>& self, int stop);
};

namespace {
DBusHandlerResult on_signal(DBusConnection*, DBusMessage* message, void* data) {
    const auto& self = *static_cast<const std::shared_ptr<AppearanceWatcher::State>*>(data);
    if (!dbus_message_is_signal(message, kSettings, "SettingChanged")) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    DBusMessageIter it;
    if (!dbus_message_iter_init(message, &it)) return DBUS_HANDLER_RESULT_HANDLED;
    const char* ns = next_string(it);
    const char* key = ns ? next_string(it) : nullptr;
    if (key && std::string_view(ns) == kNamespace && std::string_view(key) == kKey)
        if (auto v = unwrap_u32(it)) AppearanceWatcher::State::report(self, appearance_from_color_scheme(*v));
    return DBUS_HANDLER_RESULT_HANDLED;
}

// A private connection to the session bus: SDL may share libdbus's own. The
// address is read here at every connection, where libdbus would keep the
// first it found for the life of the process; without one, libdbus looks
// where the desktop keeps it.
Connection session_bus(DBusError* error) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return Connection(dbus_bus_get_private(DBUS_BUS_SESSION, error));
    Connection bus(dbus_connection_open_private(address, error));
    if (bus && !dbus_bus_register(bus.get(), error)) bus.reset();
    return bus;
}

// Asks the portal for the preference; the answer completes the call.
DBusPendingCall* ask(DBusConnection* bus) {
    DBusMessage* call = dbus_message_new_method_call(kPortal, kPath, kSettings, "Read");
    if (!call) return nullptr;
    const char* ns = kNamespace;
    const char* key = kKey;
    DBusPendingCall* pending = nullptr;
    if (!dbus_message_append_args(call, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID) ||
        !dbus_connection_send_with_reply(bus, call, &pending, DBUS_TIMEOUT_INFINITE))
        pending = nullptr;
    dbus_message_unref(call);
    if (pending) dbus_connection_flush(bus);
    return pending;
}

// What the portal answered; light for an error or an answer of another type.
WindowAppearance answer_of(DBusPendingCall* pending) {
    WindowAppearance a = WindowAppearance::Light;
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    DBusMessageIter it;
    if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && dbus_message_iter_init(reply, &it))
        if (auto v = unwrap_u32(it)) a = appearance_from_color_scheme(*v);
    if (reply) dbus_message_unref(reply);
    return a;
}

struct PendingDropper {
    void operator()(DBusPendingCall* p) const {
        dbus_pending_call_cancel(p);
        dbus_pending_call_unref(p);
    }
};
using Pending = std::unique_ptr<DBusPendingCall, PendingDropper>;
}  // namespace

void AppearanceWatcher::State::run(const std::shared_ptr<State>& self, int stop) {
    DBusError error;
    dbus_error_init(&error);
    Connection bus = session_bus(&error);
    if (!bus) {
        log::debug(kTarget, "appearance: no session bus ({}); light",
                   common::escaped(error.message ? error.message : ""));
        dbus_error_free(&error);
        report(self, WindowAppearance::Light);
        return;
    }
    dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
    // Listening before asking: a change between the answer and the match is not lost.
    // Only the portal's own signals are routed here, not another client's of the same shape.
    const std::string rule = std::string("type='signal',sender='") + kPortal + "',interface='" + kSettings +
                             "',member='SettingChanged',path='" + kPath + "',arg0='" + kNamespace + "'";
    dbus_bus_add_match(bus.get(), rule.c_str(), nullptr);
    dbus_connection_add_filter(bus.get(), on_signal, const_cast<std::shared_ptr<State>*>(&self), nullptr);
    Pending pending(ask(bus.get()));
    if (!pending) report(self, WindowAppearance::Light);
    // The portal may be started for the question; a portal that never answers
    // leaves the preference light.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);

    int fd = -1;
    if (!dbus_connection_get_unix_fd(bus.get(), &fd)) {
        if (pending) report(self, WindowAppearance::Light);
        return;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        while (dbus_connection_dispatch(bus.get()) == DBUS_DISPATCH_DATA_REMAINS) {}
        if (pending && dbus_pending_call_get_completed(pending.get())) {
            report(self, answer_of(pending.get()));
            pending.reset();
        }
        if (!dbus_connection_get_is_connected(bus.get())) break;
        int timeout = -1;
        if (pending) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            timeout = int(std::max<int64_t>(0, left.count()));
        }
        const int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready == 0 && pending) {
            pending.reset();
            report(self, WindowAppearance::Light);
            continue;
        }
        if (fds[1].revents) return;
        // Readable or hung up: either way this reads what there is without waiting.
        if (!dbus_connection_read_write(bus.get(), 0)) break;
    }
    if (pending) report(self, WindowAppearance::Light);
}

AppearanceWatcher::AppearanceWatcher(std::shared_ptr<Dispatcher> ui, std::function<void(WindowAppearance)> changed)
    : state_(std::make_shared<State>()), stop_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    state_->ui = std::move(ui);
    state_->changed = std::move(changed);
    if (!stop_fd_) {
        State::report(state_, WindowAppearance::Light);
        return;
    }
    thread_ = std::thread([st = state_, stop = stop_fd_.get()] {
        pthread_setname_np(pthread_self(), "appearance");
        State::run(st, stop);
    });
}

AppearanceWatcher::~AppearanceWatcher() {
    state_->alive = false;
    uint64_t one = 1;
    if (stop_fd_) (void)!write(stop_fd_.get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

}  // namespace ui::desktop
