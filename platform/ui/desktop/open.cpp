#include "ui/desktop/open.h"

#include <gio/gio.h>

#include <cctype>

#include "common/escape.h"
#include "ui/base/log.h"

namespace ui::desktop {

namespace {
constexpr std::string_view kTarget = "ui::desktop::open";

void finish(const std::shared_ptr<Dispatcher>& ui, const OpenDone& done, Result<void> r) {
    if (!r) log::warn(kTarget, "{}", r.error().alternate());
    if (done) ui->dispatch_main([done, r = std::move(r)]() mutable { done(std::move(r)); });
}

void launch(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string uri, OpenDone done) {
    gio.invoke([ui = std::move(ui), uri = std::move(uri), done = std::move(done)] {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
            finish(ui, done, {});
            return;
        }
        std::string why = error ? error->message : "no application";
        if (error) g_error_free(error);
        finish(ui, done, fail("open: {} cannot be opened: {}", common::escaped(uri), common::escaped(why)));
    });
}
}  // namespace

std::string uri_scheme(std::string_view uri) {
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(uri[0]))) return {};
    for (size_t i = 1; i < colon; ++i) {
        char c = uri[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    }
    std::string out(uri.substr(0, colon));
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void open_uri(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string uri, OpenDone done) {
    if (uri_scheme(uri).empty()) {
        finish(ui, done, fail("open: {} is not a URL", common::escaped(uri)));
        return;
    }
    launch(gio, std::move(ui), std::move(uri), std::move(done));
}

void open_path(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string path, OpenDone done) {
    if (path.empty()) {
        finish(ui, done, fail("open: no path"));
        return;
    }
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    std::string u = uri ? uri : "";
    g_free(uri);
    g_object_unref(file);
    launch(gio, std::move(ui), std::move(u), std::move(done));
}

}  // namespace ui::desktop
