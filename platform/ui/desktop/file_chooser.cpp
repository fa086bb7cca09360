#include "ui/desktop/file_chooser.h"

#include <gio/gio.h>

#include <atomic>

#include "ui/base/log.h"

namespace ui::desktop {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";

struct Pending {
    std::shared_ptr<Dispatcher> ui;
    ChooseDone done;
    GDBusConnection* bus = nullptr;
    guint signal = 0;
    bool answered = false;

    void answer(Result<std::vector<std::string>> r) {
        if (answered) return;
        answered = true;
        if (signal) g_dbus_connection_signal_unsubscribe(bus, signal);
        signal = 0;
        if (done) ui->dispatch_main([d = std::move(done), r = std::move(r)]() mutable { d(std::move(r)); });
    }
};

std::string request_token() {
    static std::atomic<unsigned> counter{0};
    return "nuvo" + std::to_string(counter.fetch_add(1));
}

}  // namespace

std::vector<std::string> paths_from_uris(const std::vector<std::string>& uris) {
    std::vector<std::string> out;
    for (const auto& u : uris) {
        gchar* path = g_filename_from_uri(u.c_str(), nullptr, nullptr);
        if (!path) continue;
        out.emplace_back(path);
        g_free(path);
    }
    return out;
}

void choose_files(GioThread& gio, std::shared_ptr<Dispatcher> ui, FileChooserOptions options, ChooseDone done) {
    GioThread* g = &gio;
    gio.invoke([g, ui = std::move(ui), options = std::move(options), done = std::move(done)]() mutable {
        auto pending = std::make_shared<Pending>();
        pending->ui = std::move(ui);
        pending->done = std::move(done);
        GDBusConnection* bus = g->session_bus();
        if (!bus) {
            pending->answer(fail("file chooser: no session bus: {}", g->bus_error()));
            return;
        }
        pending->bus = bus;
        // The portal answers on a request object whose path it derives from our
        // unique name and a token of ours; listen there before asking.
        std::string sender = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) + 1 : "";
        for (auto& c : sender)
            if (c == '.') c = '_';
        std::string token = request_token();
        std::string request_path = std::string(kPath) + "/request/" + sender + "/" + token;
        auto* holder = new std::shared_ptr<Pending>(pending);
        pending->signal = g_dbus_connection_signal_subscribe(
            bus, kPortal, "org.freedesktop.portal.Request", "Response", request_path.c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer p) {
                auto pend = *static_cast<std::shared_ptr<Pending>*>(p);
                if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ua{sv})"))) {
                    pend->answer(fail("file chooser: the portal answered in an unknown form"));
                    return;
                }
                guint32 response = 2;
                GVariant* results = nullptr;
                g_variant_get(params, "(u@a{sv})", &response, &results);
                std::vector<std::string> uris;
                if (response == 0) {
                    GVariant* list = g_variant_lookup_value(results, "uris", G_VARIANT_TYPE("as"));
                    if (list) {
                        GVariantIter it;
                        const gchar* u = nullptr;
                        g_variant_iter_init(&it, list);
                        while (g_variant_iter_next(&it, "&s", &u)) uris.emplace_back(u);
                        g_variant_unref(list);
                    }
                }
                g_variant_unref(results);
                pend->answer(paths_from_uris(uris));
            },
            holder, [](gpointer p) { delete static_cast<std::shared_ptr<Pending>*>(p); });

        GVariantBuilder opts;
        g_variant_builder_init(&opts, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&opts, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&opts, "{sv}", "multiple", g_variant_new_boolean(options.multiple));
        g_variant_builder_add(&opts, "{sv}", "directory", g_variant_new_boolean(options.directories));
        g_variant_builder_add(&opts, "{sv}", "modal", g_variant_new_boolean(TRUE));
        if (!options.accept_label.empty())
            g_variant_builder_add(&opts, "{sv}", "accept_label", g_variant_new_string(options.accept_label.c_str()));
        auto* call_holder = new std::shared_ptr<Pending>(pending);
        g_dbus_connection_call(
            bus, kPortal, kPath, "org.freedesktop.portal.FileChooser", "OpenFile",
            g_variant_new("(ssa{sv})", "", options.title.c_str(), &opts), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
            -1, nullptr,
            [](GObject* source, GAsyncResult* res, gpointer p) {
                std::unique_ptr<std::shared_ptr<Pending>> pend(static_cast<std::shared_ptr<Pending>*>(p));
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
                if (!reply) {
                    std::string why = error ? error->message : "no answer";
                    if (error) g_error_free(error);
                    (*pend)->answer(fail("file chooser: the portal is not available: {}", why));
                    return;
                }
                g_variant_unref(reply);
            },
            call_holder);
    });
}

}  // namespace ui::desktop
