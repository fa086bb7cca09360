#include "ui/desktop/appearance.h"

#include <gio/gio.h>

#include <atomic>

namespace ui::desktop {

namespace {
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// Read's answer wraps the value in one variant more than ReadOne's; peel them all.
std::optional<uint32_t> unwrap_u32(GVariant* v) {
    g_variant_ref(v);
    while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(v);
        g_variant_unref(v);
        v = inner;
    }
    std::optional<uint32_t> out;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(v);
    g_variant_unref(v);
    return out;
}
}  // namespace

WindowAppearance appearance_from_color_scheme(uint32_t value) {
    return value == 1 ? WindowAppearance::Dark : WindowAppearance::Light;
}

struct AppearanceWatcher::State {
    GioThread* gio = nullptr;  // owned by the service; outlives every job it runs
    std::shared_ptr<Dispatcher> ui;
    std::function<void(WindowAppearance)> changed;
    std::atomic<bool> alive{true};
    guint signal = 0;

    void report(WindowAppearance a, const std::shared_ptr<State>& self) {
        ui->dispatch_main([self, a] {
            if (self->alive) self->changed(a);
        });
    }
};

AppearanceWatcher::AppearanceWatcher(std::shared_ptr<GioThread> gio, std::shared_ptr<Dispatcher> ui,
                                     std::function<void(WindowAppearance)> changed)
    : gio_(std::move(gio)), state_(std::make_shared<State>()) {
    state_->gio = gio_.get();
    state_->ui = std::move(ui);
    state_->changed = std::move(changed);
    auto st = state_;
    gio_->invoke([st] {
        GDBusConnection* bus = st->gio->session_bus();
        if (!bus) {
            st->report(WindowAppearance::Light, st);
            return;
        }
        auto* weak = new std::weak_ptr<State>(st);
        st->signal = g_dbus_connection_signal_subscribe(
            bus, nullptr, kSettings, "SettingChanged", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer p) {
                auto self = static_cast<std::weak_ptr<State>*>(p)->lock();
                if (!self || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ssv)"))) return;
                const gchar* ns = nullptr;
                const gchar* key = nullptr;
                GVariant* value = nullptr;
                g_variant_get(params, "(&s&sv)", &ns, &key, &value);
                if (std::string_view(ns) == "org.freedesktop.appearance" && std::string_view(key) == "color-scheme") {
                    if (auto v = unwrap_u32(value)) self->report(appearance_from_color_scheme(*v), self);
                }
                g_variant_unref(value);
            },
            weak, [](gpointer p) { delete static_cast<std::weak_ptr<State>*>(p); });
        auto* holder = new std::shared_ptr<State>(st);
        g_dbus_connection_call(
            bus, kPortal, kPath, kSettings, "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* res, gpointer p) {
                std::unique_ptr<std::shared_ptr<State>> self(static_cast<std::shared_ptr<State>*>(p));
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, nullptr);
                WindowAppearance a = WindowAppearance::Light;
                if (reply) {
                    if (auto v = unwrap_u32(reply))
                        a = appearance_from_color_scheme(*v);
                    else if (g_variant_n_children(reply) == 1) {
                        GVariant* child = g_variant_get_child_value(reply, 0);
                        if (auto v2 = unwrap_u32(child)) a = appearance_from_color_scheme(*v2);
                        g_variant_unref(child);
                    }
                    g_variant_unref(reply);
                }
                (*self)->report(a, *self);
            },
            holder);
    });
}

AppearanceWatcher::~AppearanceWatcher() {
    state_->alive = false;
    auto st = state_;
    gio_->invoke([st] {
        if (st->signal)
            if (GDBusConnection* bus = st->gio->session_bus()) g_dbus_connection_signal_unsubscribe(bus, st->signal);
    });
}

}  // namespace ui::desktop
