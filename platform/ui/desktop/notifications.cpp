#include "ui/desktop/notifications.h"

#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/escape.h"
#include "ui/base/log.h"
#include "ui/desktop/gio_library.h"

namespace ui::desktop {

namespace {
constexpr std::string_view kNotificationsTarget = "ui::desktop::notifications";
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
// The server answers quickly or not at all; a stuck server must not pile up calls.
constexpr int kNotifyTimeoutMs = 5000;
// Shows and closes held while the capabilities are asked: far more than any
// session posts in the few seconds that takes, and no more.
constexpr std::size_t kMaxWaiting = 256;

// The body as a markup-reading server shows it literally.
std::string markup_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}
}  // namespace

// Lives on the GLib thread (every field below is touched only there) except
// the callback, which the UI thread sets and the UI thread calls.
struct Notifications::State {
    GioThread* gio = nullptr;  // owned by the service; outlives every job it runs
    std::shared_ptr<Dispatcher> ui;
    std::string app_name;
    std::map<std::string, uint32_t> server_ids;  // our id -> the server's
    std::map<uint32_t, std::string> our_ids;
    // A Notify whose reply has not come yet: a later show of the same id waits
    // for it (it must replace what the server is creating), keeping only the
    // newest; a close waits too.
    std::map<std::string, std::optional<Notification>> in_flight;
    std::map<std::string, bool> close_after;
    guint action_signal = 0;
    guint closed_signal = 0;
    bool subscribed = false;
    // Whether the server reads bodies as markup; none until it has said.
    std::optional<bool> body_markup;
    bool asking = false;
    std::vector<std::function<void()>> waiting;  // run in order once it has said
    std::mutex callback_mutex;
    std::shared_ptr<std::function<void(const std::string&)>> pressed;

    void forget(uint32_t server_id) {
        auto it = our_ids.find(server_id);
        if (it == our_ids.end()) return;
        auto s = server_ids.find(it->second);
        if (s != server_ids.end() && s->second == server_id) server_ids.erase(s);
        our_ids.erase(it);
    }

    void subscribe(GDBusConnection* bus, const std::shared_ptr<State>& self) {
        if (subscribed) return;
        subscribed = true;
        auto* weak = new std::weak_ptr<State>(self);
        // Only the server that owns the name may press our notifications; any
        // other peer on the bus can send a signal that looks the same.
        action_signal = gio_lib().g_dbus_connection_signal_subscribe(
            bus, kName, kName, "ActionInvoked", kNotificationsPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer p) {
                auto st = static_cast<std::weak_ptr<State>*>(p)->lock();
                if (!st || !g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) return;
                guint32 id = 0;
                const gchar* action = nullptr;
                g_variant_get(params, "(u&s)", &id, &action);
                auto it = st->our_ids.find(id);
                if (it == st->our_ids.end()) return;
                std::string ours = it->second;
                std::shared_ptr<std::function<void(const std::string&)>> cb;
                {
                    std::lock_guard lock(st->callback_mutex);
                    cb = st->pressed;
                }
                if (cb) st->ui->dispatch_main([cb, ours] { (*cb)(ours); });
            },
            weak, [](gpointer p) { delete static_cast<std::weak_ptr<State>*>(p); });
        auto* weak2 = new std::weak_ptr<State>(self);
        closed_signal = gio_lib().g_dbus_connection_signal_subscribe(
            bus, kName, kName, "NotificationClosed", kNotificationsPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer p) {
                auto st = static_cast<std::weak_ptr<State>*>(p)->lock();
                if (!st || !g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) return;
                guint32 id = 0, reason = 0;
                g_variant_get(params, "(uu)", &id, &reason);
                st->forget(id);
            },
            weak2, [](gpointer p) { delete static_cast<std::weak_ptr<State>*>(p); });
    }
};

namespace {
void close_now(const std::shared_ptr<Notifications::State>& st, const std::string& id) {
    auto it = st->server_ids.find(id);
    if (it == st->server_ids.end()) return;
    GDBusConnection* bus = st->gio->session_bus();
    uint32_t server_id = it->second;
    st->forget(server_id);
    if (!bus) return;
    gio_lib().g_dbus_connection_call(bus, kName, kNotificationsPath, kName, "CloseNotification",
                                     g_variant_new("(u)", server_id), nullptr, G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs,
                                     nullptr, nullptr, nullptr);
}

// The server's answer to GetCapabilities. A server that does not answer is
// taken to read markup: an escaped body shows a few entities too many, an
// unescaped one may carry a link.
void capabilities_known(const std::shared_ptr<Notifications::State>& st, GVariant* reply, GError* error) {
    bool markup = true;
    if (reply && g_variant_is_of_type(reply, G_VARIANT_TYPE("(as)"))) {
        markup = false;
        GVariantIter* names = nullptr;
        const gchar* name = nullptr;
        g_variant_get(reply, "(as)", &names);
        while (g_variant_iter_next(names, "&s", &name)) markup = markup || std::string_view(name) == "body-markup";
        g_variant_iter_free(names);
    } else {
        log::warn(kNotificationsTarget,
                  "notifications: the server did not tell its capabilities ({}); bodies go escaped",
                  common::escaped(error ? error->message : "an answer of another type"));
    }
    st->body_markup = markup;
    st->asking = false;
    auto waiting = std::exchange(st->waiting, {});
    for (auto& job : waiting) job();
}

// Runs `job` once the server's capabilities are known, asking for them the
// first time. Without a bus there is nothing to ask; `job` runs and finds that out.
void when_known(const std::shared_ptr<Notifications::State>& st, std::function<void()> job) {
    GDBusConnection* bus = st->gio->session_bus();
    if (st->body_markup || !bus) {
        job();
        return;
    }
    if (st->waiting.size() >= kMaxWaiting) {
        log::warn(kNotificationsTarget,
                  "notifications: {} already wait for the server's capabilities; one more is dropped", kMaxWaiting);
        return;
    }
    st->waiting.push_back(std::move(job));
    if (st->asking) return;
    st->asking = true;
    gio_lib().g_dbus_connection_call(
        bus, kName, kNotificationsPath, kName, "GetCapabilities", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
        kNotifyTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer p) {
            std::unique_ptr<std::shared_ptr<Notifications::State>> st(
                static_cast<std::shared_ptr<Notifications::State>*>(p));
            GError* error = nullptr;
            GVariant* reply =
                gio_lib().g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source), res, &error);
            if (error) gio_lib().g_dbus_error_strip_remote_error(error);
            capabilities_known(*st, reply, error);
            if (reply) g_variant_unref(reply);
            if (error) g_error_free(error);
        },
        new std::shared_ptr<Notifications::State>(st));
}
}  // namespace

Notifications::Notifications(std::shared_ptr<GioThread> gio, std::shared_ptr<Dispatcher> ui, std::string app_name)
    : gio_(std::move(gio)), state_(std::make_shared<State>()) {
    state_->gio = gio_.get();
    state_->ui = std::move(ui);
    state_->app_name = std::move(app_name);
}

Notifications::~Notifications() {
    if (!used_) return;
    auto st = state_;
    gio_->invoke([st] {
        GDBusConnection* bus = st->gio->session_bus();
        if (bus && st->action_signal) gio_lib().g_dbus_connection_signal_unsubscribe(bus, st->action_signal);
        if (bus && st->closed_signal) gio_lib().g_dbus_connection_signal_unsubscribe(bus, st->closed_signal);
    });
}

void Notifications::on_pressed(std::function<void(const std::string&)> callback) {
    std::lock_guard lock(state_->callback_mutex);
    state_->pressed = std::make_shared<std::function<void(const std::string&)>>(std::move(callback));
}

namespace {
void send(const std::shared_ptr<Notifications::State>& st, Notification n);
}

void Notifications::show(Notification n) {
    used_ = true;
    auto st = state_;
    gio_->invoke([st, n = std::move(n)]() mutable {
        when_known(st, [st, n = std::move(n)]() mutable {
            if (auto it = st->in_flight.find(n.id); it != st->in_flight.end()) {
                it->second = std::move(n);
                st->close_after.erase(it->first);
                return;
            }
            send(st, std::move(n));
        });
    });
}

namespace {
void send(const std::shared_ptr<Notifications::State>& st, Notification n) {
    {
        GDBusConnection* bus = st->gio->session_bus();
        if (!bus) {
            log::warn(kNotificationsTarget, "notifications: no session bus: {}", st->gio->bus_error());
            return;
        }
        st->subscribe(bus, st);
        st->in_flight[n.id] = std::nullopt;
        uint32_t replaces = 0;
        if (auto it = st->server_ids.find(n.id); it != st->server_ids.end()) replaces = it->second;
        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        // "default" is the action of a click on the notification itself.
        g_variant_builder_add(&actions, "s", "default");
        g_variant_builder_add(&actions, "s", "Open");
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        const std::string body = st->body_markup.value_or(true) ? markup_escaped(n.body) : n.body;
        GVariant* params = g_variant_new("(susssasa{sv}i)", st->app_name.c_str(), replaces, n.icon.c_str(),
                                         n.title.c_str(), body.c_str(), &actions, &hints, -1);
        struct Call {
            std::shared_ptr<Notifications::State> st;
            std::string id;
        };
        gio_lib().g_dbus_connection_call(
            bus, kName, kNotificationsPath, kName, "Notify", params, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            kNotifyTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* res, gpointer p) {
                std::unique_ptr<Call> call(static_cast<Call*>(p));
                auto& st = call->st;
                std::optional<Notification> next;
                if (auto f = st->in_flight.find(call->id); f != st->in_flight.end()) {
                    next = std::move(f->second);
                    st->in_flight.erase(f);
                }
                GError* error = nullptr;
                GVariant* reply =
                    gio_lib().g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source), res, &error);
                if (!reply) {
                    log::warn(kNotificationsTarget, "notifications: {} was not shown: {}", call->id,
                              error ? error->message : "");
                    if (error) g_error_free(error);
                } else {
                    guint32 server_id = 0;
                    g_variant_get(reply, "(u)", &server_id);
                    g_variant_unref(reply);
                    if (auto old = st->server_ids.find(call->id);
                        old != st->server_ids.end() && old->second != server_id)
                        st->our_ids.erase(old->second);
                    st->server_ids[call->id] = server_id;
                    st->our_ids[server_id] = call->id;
                }
                if (next) {
                    send(st, std::move(*next));
                } else if (st->close_after.erase(call->id)) {
                    close_now(st, call->id);
                }
            },
            new Call{st, n.id});
    }
}
}  // namespace

void Notifications::close(const std::string& id) {
    used_ = true;
    auto st = state_;
    gio_->invoke([st, id] {
        when_known(st, [st, id] {
            if (auto f = st->in_flight.find(id); f != st->in_flight.end()) {
                f->second.reset();
                st->close_after[id] = true;
                return;
            }
            close_now(st, id);
        });
    });
}

}  // namespace ui::desktop
