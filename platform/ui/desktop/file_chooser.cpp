/*
 * Lets the user choose files or folders through the desktop portal on D-Bus, or through zenity or
 * kdialog when the portal cannot be reached. prompt_for_paths puts the question into a shared
 * Request and passes it to ask_portal by way of GioThread. The portal's choice comes back as a
 * signal; without a bus, or when the call fails, run_fallback starts a program, read_program
 * collects its output and wait_for_program judges how it ended. The pending GLib callbacks keep
 * the Request alive, and its answer method lets only the first result through. The functions at
 * the end translate options and results without touching the bus or a process.
 */
#include "ui/desktop/file_chooser.h"

#include <atomic>
#include <cstdlib>

#include "common/escape.h"
#include "ui/base/log.h"
#include "ui/desktop/gio_library.h"

namespace ui::desktop {

namespace {

constexpr const char* kChooserPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kChooserPath = "/org/freedesktop/portal/desktop";

// One open request, shared by the GLib callbacks that carry it along.
struct Request {
    Sender<OpenPanelAnswer> reply;
    OpenPanelOptions options;
    std::optional<std::string> search_path;
    // Borrowed from GioThread::session_bus; no reference is taken or released here.
    GDBusConnection* bus = nullptr;
    // Zero means not subscribed, as GLib does not hand out 0 as a subscription id.
    guint signal = 0;
    bool answered = false;
    // The fallback program, when one runs.
    GSubprocess* child = nullptr;
    std::string program;
    std::string out;
    // Set when the program is killed for printing too much, so that wait_for_program can tell this
    // from a kill by someone else.
    bool overflowed = false;

    explicit Request(Sender<OpenPanelAnswer> s) : reply(std::move(s)) {}
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request() {
        if (child) gio_lib().g_object_unref(child);
    }

    // Unsubscribing also gives up the subscription's share in the Request, which would otherwise
    // last as long as the subscription. That share may be the last but one, so a caller must hold
    // a RequestPtr of its own while this runs.
    void answer(OpenPanelAnswer a) {
        if (answered) return;
        answered = true;
        if (signal) gio_lib().g_dbus_connection_signal_unsubscribe(bus, signal);
        signal = 0;
        reply.send(std::move(a));
        reply.close();
    }
};
using RequestPtr = std::shared_ptr<Request>;

// Boxes a request for a GLib callback's user data.
gpointer box(const RequestPtr& r) { return new RequestPtr(r); }
// Frees the box and returns the reference it held, so it fits callbacks that run exactly once. The
// signal handler in ask_portal copies from its box instead, because GLib frees that one through
// the destroy function.
RequestPtr unbox(gpointer p) {
    std::unique_ptr<RequestPtr> held(static_cast<RequestPtr*>(p));
    return *held;
}

std::string request_token() {
    // Two dialogs open at once need different tokens, or both would listen on the same request
    // path.
    static std::atomic<unsigned> counter{0};
    return "nuvo" + std::to_string(counter.fetch_add(1));
}

// Takes over the error: the message is copied before the error is freed, and the caller must not
// use the pointer afterwards.
std::string error_text(GError* error, std::string_view otherwise) {
    std::string why = error ? error->message : std::string(otherwise);
    if (error) g_error_free(error);
    return why;
}

// The first executable `name` in the directories of `search_path` (PATH's form).
std::optional<std::string> find_program(const std::string& name, const std::optional<std::string>& search_path) {
    const char* env = std::getenv("PATH");
    // A search_path that is set replaces PATH entirely, even when it is empty.
    std::string_view dirs = search_path ? std::string_view(*search_path) : std::string_view(env ? env : "");
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        // An empty entry would mean the working folder: never looked in.
        if (dir.empty() || dir.front() != '/') continue;
        // Only absolute directories get this far: "/usr/bin::bin:/opt/x" is searched in /usr/bin
        // and /opt/x.
        std::string full = std::string(dir) + "/" + name;
        // Directories commonly carry the executable bit too, so one that happens to have the
        // program's name is ruled out separately.
        if (g_file_test(full.c_str(), G_FILE_TEST_IS_EXECUTABLE) && !g_file_test(full.c_str(), G_FILE_TEST_IS_DIR))
            return full;
    }
    return std::nullopt;
}

void wait_for_program(const RequestPtr& r) {
    gio_lib().g_subprocess_wait_async(
        r->child, nullptr,
        [](GObject*, GAsyncResult* res, gpointer p) {
            RequestPtr r = unbox(p);
            GError* error = nullptr;
            if (!gio_lib().g_subprocess_wait_finish(r->child, res, &error)) {
                r->answer(fail("file chooser: waiting for {} failed: {}", r->program, error_text(error, "no reason")));
                return;
            }
            // Checked before the exit status, because the forced exit would otherwise be reported
            // as a program stopped by a signal.
            if (r->overflowed) {
                r->answer(fail("file chooser: {} printed more than {} bytes", r->program, kFallbackOutputCap));
                return;
            }
            // The exit status has a meaning only for a program that exited by itself. For one
            // ended by a signal, -1 stands in, which fallback_answer recognises.
            const int status =
                gio_lib().g_subprocess_get_if_exited(r->child) ? gio_lib().g_subprocess_get_exit_status(r->child) : -1;
            r->answer(fallback_answer(r->program, status, r->out));
        },
        box(r));
}

// Reads one chunk of at most 4096 bytes, and the callback starts the next read until the stream
// ends. Waiting for the exit comes only after that, since a program blocked on a full pipe would
// not exit.
void read_program(const RequestPtr& r) {
    GInputStream* in = gio_lib().g_subprocess_get_stdout_pipe(r->child);
    gio_lib().g_input_stream_read_bytes_async(
        in, 4096, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer p) {
            RequestPtr r = unbox(p);
            GError* error = nullptr;
            GBytes* bytes =
                gio_lib().g_input_stream_read_bytes_finish(reinterpret_cast<GInputStream*>(source), res, &error);
            if (!bytes) {
                // A failed read does not settle the request: the exit status and the output
                // gathered so far still decide the answer.
                log::warn("ui::desktop", "file chooser: reading {} failed: {}", r->program,
                          error_text(error, "no reason"));
                wait_for_program(r);
                return;
            }
            gsize n = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &n));
            // Zero bytes mark the end of the stream, not an empty chunk.
            if (n == 0) {
                g_bytes_unref(bytes);
                wait_for_program(r);
                return;
            }
            // Tested before appending, so `out` does not grow past the cap. Output of exactly the
            // cap is still accepted.
            if (r->out.size() + n > kFallbackOutputCap) {
                g_bytes_unref(bytes);
                r->overflowed = true;
                gio_lib().g_subprocess_force_exit(r->child);
                wait_for_program(r);
                return;
            }
            r->out.append(data, n);
            g_bytes_unref(bytes);
            read_program(r);
        },
        box(r));
}

// Without a portal: zenity or kdialog, from an argument list.
void run_fallback(const RequestPtr& r, const std::string& why) {
    std::optional<std::string> path;
    // The order is the preference: kdialog is looked for only when zenity is not found.
    for (const char* name : {"zenity", "kdialog"}) {
        if ((path = find_program(name, r->search_path))) {
            r->program = name;
            break;
        }
    }
    if (!path) {
        r->answer(std::unexpected(OpenPanelError(
            Error(
                fmt::format("file chooser: no desktop portal ({}), and neither zenity nor kdialog is installed", why)),
            OpenPanelError::Kind::Unavailable)));
        return;
    }
    // ask_portal also comes here when it got no bus, before it has called into the library itself,
    // so the library is tested ahead of the first use.
    if (!gio_lib().loaded()) {
        r->answer(fail("file chooser: no desktop portal ({}), and {} cannot be started: {}", why, r->program,
                       common::escaped(gio_lib().error)));
        return;
    }
    log::info("ui::desktop", "file chooser: no desktop portal ({}); asking {}", why, r->program);
    std::vector<std::string> args = fallback_arguments(r->program, r->options);
    // The pointers refer to the strings in `path` and `args`, so both must stay unchanged until
    // the program has been started. No shell is involved, so a title with spaces or quotes arrives
    // as it is.
    std::vector<const char*> argv{path->c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    // g_subprocess_newv finds the end of the list by this null.
    argv.push_back(nullptr);
    GError* error = nullptr;
    r->child = gio_lib().g_subprocess_newv(
        argv.data(), GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE), &error);
    if (!r->child) {
        r->answer(fail("file chooser: {} did not start: {}", r->program, error_text(error, "no reason")));
        return;
    }
    read_program(r);
}

void ask_portal(const RequestPtr& r, GioThread& gio) {
    GDBusConnection* bus = gio.session_bus();
    if (!bus) {
        run_fallback(r, "no session bus: " + gio.bus_error());
        return;
    }
    r->bus = bus;
    // The portal answers on a request object whose path it derives from our
    // unique name and a token of ours; listen there before asking.
    const gchar* unique = gio_lib().g_dbus_connection_get_unique_name(bus);
    // The leading colon is skipped and dots become underscores, as an object path allows neither:
    // the unique name ":1.42" gives "1_42".
    std::string sender = unique ? unique + 1 : "";
    for (auto& c : sender)
        if (c == '.') c = '_';
    const std::string token = request_token();
    const std::string request_path = std::string(kChooserPath) + "/request/" + sender + "/" + token;
    r->signal = gio_lib().g_dbus_connection_signal_subscribe(
        bus, kChooserPortal, "org.freedesktop.portal.Request", "Response", request_path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer p) {
            RequestPtr r = *static_cast<RequestPtr*>(p);  // a copy: answering frees the box
            // g_variant_get requires a value that matches its format string, so the type is tested
            // before unpacking.
            if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ua{sv})"))) {
                r->answer(fail("file chooser: the portal answered in an unknown form"));
                return;
            }
            guint32 response = 2;
            GVariant* results = nullptr;
            // The "@" yields a reference of our own to the dictionary, which is why it is released
            // below.
            g_variant_get(params, "(u@a{sv})", &response, &results);
            std::vector<std::string> uris;
            if (response == 0) {
                if (GVariant* list = g_variant_lookup_value(results, "uris", G_VARIANT_TYPE("as"))) {
                    GVariantIter it;
                    // The "&s" format only lends the string, so it is copied into `uris` before
                    // the list is released.
                    const gchar* u = nullptr;
                    g_variant_iter_init(&it, list);
                    while (g_variant_iter_next(&it, "&s", &u)) uris.emplace_back(u);
                    g_variant_unref(list);
                }
            }
            g_variant_unref(results);
            // 0 means the user chose, 1 that the user cancelled. A cancel is sent as an empty
            // optional, which differs from a choice whose list of paths is empty.
            if (response == 0) {
                r->answer(std::optional(paths_from_uris(uris)));
            } else if (response == 1) {
                r->answer(std::optional<std::vector<std::string>>());
            } else {
                r->answer(fail("file chooser: the portal ended the dialog without a choice ({})", response));
            }
        },
        box(r), [](gpointer p) { delete static_cast<RequestPtr*>(p); });

    GVariantBuilder opts;
    g_variant_builder_init(&opts, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&opts, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&opts, "{sv}", "multiple", g_variant_new_boolean(r->options.multiple));
    g_variant_builder_add(&opts, "{sv}", "directory", g_variant_new_boolean(r->options.directories));
    g_variant_builder_add(&opts, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (!r->options.prompt.empty())
        g_variant_builder_add(&opts, "{sv}", "accept_label", g_variant_new_string(r->options.prompt.c_str()));
    const std::string title = panel_title(r->options);
    // The reply carries only the handle of the request, while the choice itself comes by the
    // signal. The default timeout of -1 therefore limits how long the portal takes to accept the
    // call, not how long the user may think.
    gio_lib().g_dbus_connection_call(
        bus, kChooserPortal, kChooserPath, "org.freedesktop.portal.FileChooser", "OpenFile",
        g_variant_new("(ssa{sv})", "", title.c_str(), &opts), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr,
        [](GObject* source, GAsyncResult* res, gpointer p) {
            RequestPtr r = unbox(p);
            GError* error = nullptr;
            GVariant* reply =
                gio_lib().g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source), res, &error);
            // The returned handle is not needed, because its path was worked out before the call.
            // The subscription stays in place and waits for the user.
            if (reply) {
                g_variant_unref(reply);
                return;
            }
            // No portal on this bus: stop listening for it and try the fallback.
            if (r->signal) gio_lib().g_dbus_connection_signal_unsubscribe(r->bus, r->signal);
            // Cleared so that a later answer from the fallback does not unsubscribe the same id
            // again.
            r->signal = 0;
            run_fallback(r, "the portal is not available: " + error_text(error, "no answer"));
        },
        box(r));
}

}  // namespace

Receiver<OpenPanelAnswer> DesktopOpenPanel::prompt_for_paths(OpenPanelOptions options) {
    auto [tx, rx] = channel<OpenPanelAnswer>();
    auto r = std::make_shared<Request>(std::move(tx));
    r->options = std::move(options);
    // The Request gets its own copy of the search path, so the callbacks do not have to reach back
    // into the panel.
    r->search_path = search_path_;
    GioThread* gio = gio_.get();
    gio_->invoke([r, gio] { ask_portal(r, *gio); });
    // A structured binding is not moved implicitly on return, so the move has to be written out.
    return std::move(rx);
}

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

std::string panel_title(const OpenPanelOptions& options) {
    if (!options.title.empty()) return options.title;
    return options.directories ? "Choose a folder" : "Choose a file";
}

// The program's own name is not included; run_fallback puts the full path in front. Any program
// other than kdialog gets zenity's options. With several files allowed, both are told to print one
// path a line, the form fallback_answer splits.
std::vector<std::string> fallback_arguments(std::string_view program, const OpenPanelOptions& options) {
    const std::string title = panel_title(options);
    if (program == "kdialog") {
        std::vector<std::string> args{"--title", title,
                                      options.directories ? "--getexistingdirectory" : "--getopenfilename"};
        // kdialog's folder dialog returns a single folder, so `multiple` has no effect there.
        if (options.multiple && !options.directories) {
            args.emplace_back("--multiple");
            args.emplace_back("--separate-output");
        }
        return args;
    }
    std::vector<std::string> args{"--file-selection", "--title=" + title};
    if (options.directories) args.emplace_back("--directory");
    if (options.multiple) {
        args.emplace_back("--multiple");
        // Replaces zenity's default separator, "|", which can be part of a file name.
        args.emplace_back("--separator=\n");
    }
    return args;
}

// Both programs exit with 1 when the user cancels, so that is an empty optional and not an error.
// Status 0 with "/a\n/b\n" gives the paths /a and /b.
OpenPanelAnswer fallback_answer(std::string_view program, int exit_status, std::string_view out) {
    if (exit_status == 1) return std::optional<std::vector<std::string>>();
    if (exit_status != 0) {
        if (exit_status < 0) return fail("file chooser: {} was stopped by a signal", program);
        return fail("file chooser: {} ended with status {}", program, exit_status);
    }
    std::vector<std::string> paths;
    while (!out.empty()) {
        const size_t nl = out.find('\n');
        std::string_view line = out.substr(0, nl);
        out = nl == std::string_view::npos ? std::string_view() : out.substr(nl + 1);
        // The newline that ends the output leaves no empty path behind, and blank lines are
        // dropped as well.
        if (!line.empty()) paths.emplace_back(line);
    }
    return std::optional(std::move(paths));
}

}  // namespace ui::desktop
