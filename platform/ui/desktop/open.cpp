#include "ui/desktop/open.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/escape.h"
#include "common/uri.h"
#include "ui/base/apart_threads.h"
#include "ui/base/log.h"
#include "ui/desktop/gio_library.h"

namespace ui::desktop {

namespace {
constexpr std::string_view kOpenTarget = "ui::desktop::open";

void finish(const std::shared_ptr<Dispatcher>& ui, const OpenDone& done, Opened r) {
    if (!r) log::warn(kOpenTarget, "{}", r.error().error.alternate());
    if (done) ui->dispatch_main([done, r = std::move(r)]() mutable { done(std::move(r)); });
}

// A failure the desktop reported: `reason` in its own words.
std::unexpected<OpenFailure> failed(const std::string& what, std::string reason) {
    return std::unexpected(OpenFailure{
        .why = OpenFailure::Why::Failed,
        .error = Error(fmt::format("open: {} cannot be opened: {}", common::quoted(what), common::escaped(reason))),
        .reason = std::move(reason),
    });
}

// What this opener is not given to open (no URL, no path): the caller's slip,
// of which the desktop has nothing to say.
std::unexpected<OpenFailure> refused(std::string message) {
    return std::unexpected(OpenFailure{.why = OpenFailure::Why::Failed, .error = Error(std::move(message))});
}

// Whether GIO is there to open `what` with; says why not when it is missing.
// Called off the UI thread, so the first call's loading keeps off it.
bool loaded(const std::shared_ptr<Dispatcher>& ui, const OpenDone& done, const std::string& what) {
    if (gio_lib().loaded()) return true;
    finish(ui, done, failed(what, gio_lib().error));
    return false;
}

void launch(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string uri, OpenDone done) {
    gio.invoke([ui = std::move(ui), uri = std::move(uri), done = std::move(done)] {
        if (!loaded(ui, done, uri)) return;
        GError* error = nullptr;
        if (gio_lib().g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
            finish(ui, done, {});
            return;
        }
        std::string why = error ? error->message : "no application";
        if (error) g_error_free(error);
        finish(ui, done, failed(uri, std::move(why)));
    });
}

// Documents: the kinds whose own application shows them. Pictures, sound and
// film count by their family; everything else by its exact kind, without its
// subtypes: a script is a kind of plain text, a Java archive a kind of Zip,
// and neither is a document. An SVG picture may hold scripts, as a web page
// may; the applications that show either (a picture viewer, a browser) do not
// run them outside the page's own sandbox. An EPS picture is drawn by a
// PostScript interpreter in its safe mode; PostScript that is no picture is
// text like any other program.
constexpr auto kMediaFamilies = std::to_array<std::string_view>({"image/", "audio/", "video/"});
constexpr auto kDocuments = std::to_array<std::string_view>({
    // Plain text, and web pages for the browser.
    "text/plain",
    "text/html",
    "application/xhtml+xml",
    "application/pdf",
    // OpenDocument's documents, templates and flat XML forms; not its
    // database, which connects to a database and runs the scripts it holds.
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.text-template",
    "application/vnd.oasis.opendocument.text-master",
    "application/vnd.oasis.opendocument.text-web",
    "application/vnd.oasis.opendocument.text-flat-xml",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.spreadsheet-template",
    "application/vnd.oasis.opendocument.spreadsheet-flat-xml",
    "application/vnd.oasis.opendocument.presentation",
    "application/vnd.oasis.opendocument.presentation-template",
    "application/vnd.oasis.opendocument.presentation-flat-xml",
    "application/vnd.oasis.opendocument.graphics",
    "application/vnd.oasis.opendocument.graphics-template",
    "application/vnd.oasis.opendocument.graphics-flat-xml",
    "application/vnd.oasis.opendocument.formula",
    "application/vnd.oasis.opendocument.formula-template",
    "application/vnd.oasis.opendocument.chart",
    "application/vnd.oasis.opendocument.chart-template",
    "application/vnd.oasis.opendocument.image",
    // Office Open XML without macros; the macro-enabled kinds (.docm, .xlsm,
    // .pptm, their templates and add-ins) exist to carry programs and are not
    // among them.
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
    "application/vnd.openxmlformats-officedocument.presentationml.template",
    // The older office formats.
    "application/msword",
    "application/vnd.ms-excel",
    "application/vnd.ms-powerpoint",
    "application/rtf",
    // E-books (DjVu is in the picture family).
    "application/epub+zip",
    "application/x-mobipocket-ebook",
    "application/vnd.amazon.mobi8-ebook",
    "application/x-fictionbook+xml",
});

// Text of any other kind (source code, scripts, settings, data, registry and
// remote-session files) opens as what it is made of: the application the
// desktop has for plain text is given it, never the one for its own kind,
// which may be an interpreter, a registry editor or a remote-session client.
constexpr const char* kPlainText = "text/plain";
// A launcher is text too, but it is written to run the program it names.
constexpr const char* kLauncher = "application/x-desktop";

// The bytes of no kind the desktop knows.
constexpr std::string_view kUnknown = "application/octet-stream";

// Why a file is not opened, before it is told which file: the log's words and the failure's kind.
struct Refusal {
    OpenFailure::Why why;
    std::string said;
    std::string kind;
};

bool runs(uint32_t mode) { return (mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0; }

// The kind whose application opens a file of kind `content` and `mode`, or why
// the file is not opened. A document opens whatever its mode: the kinds that
// run code are none of them, and a disk without modes gives every file a run bit.
std::expected<std::string, Refusal> opening_kind(std::string_view content, uint32_t mode) {
    if (std::ranges::find(kDocuments, content) != kDocuments.end()) return std::string(content);
    for (std::string_view family : kMediaFamilies) {
        if (content.starts_with(family)) return std::string(content);
    }
    const std::string kind(content);
    const std::string named = common::escaped(kind);
    if (gio_lib().g_content_type_is_a(kind.c_str(), kLauncher)) {
        return std::unexpected(Refusal{OpenFailure::Why::Launcher, fmt::format("it can be run ({})", named), kind});
    }
    if (gio_lib().g_content_type_is_a(kind.c_str(), kPlainText)) {
        if (!runs(mode)) return kPlainText;
        return std::unexpected(Refusal{OpenFailure::Why::CanRun, fmt::format("it can be run ({})", named), kind});
    }
    const auto why = content == kUnknown ? OpenFailure::Why::UnknownKind : OpenFailure::Why::NotDocument;
    return std::unexpected(Refusal{why, fmt::format("it is not a document ({})", named), kind});
}

// The kind whose application opens the file described by `info`: a folder's,
// or a document's, or plain text's. Anything else is refused.
std::expected<std::string, Refusal> opening_kind(GFileInfo* info) {
    const GFileType type = gio_lib().g_file_info_get_file_type(info);
    const char* content = gio_lib().g_file_info_get_content_type(info);
    if (type == G_FILE_TYPE_DIRECTORY) return content ? content : "inode/directory";
    if (type != G_FILE_TYPE_REGULAR) {
        return std::unexpected(Refusal{OpenFailure::Why::NotFile, "it is neither a file nor a folder", {}});
    }
    if (!content) return std::unexpected(Refusal{OpenFailure::Why::UnknownKind, "its kind is unknown", {}});
    return opening_kind(std::string_view(content),
                        gio_lib().g_file_info_get_attribute_uint32(info, G_FILE_ATTRIBUTE_UNIX_MODE));
}

// The desktop's words for a kind ("Zip archive"); empty when it has none.
std::string described(const std::string& kind) {
    if (kind.empty()) return {};
    char* words = gio_lib().g_content_type_get_description(kind.c_str());
    std::string out = words ? words : "";
    g_free(words);
    return out;
}

// The kind to open a file as, or why it is not opened.
using Looked = std::expected<std::string, OpenFailure>;

// Looks at the file at `path`: what it is, and so which kind's application
// opens it. It waits as long as the file's folder takes to answer.
Looked look(const std::string& path) {
    GFile* file = gio_lib().g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    GFileInfo* info = gio_lib().g_file_query_info(
        file, G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_UNIX_MODE,
        G_FILE_QUERY_INFO_NONE, nullptr, &error);
    Looked result;
    if (!info) {
        result = failed(path, error ? error->message : "no file");
    } else if (auto kind = opening_kind(info); !kind) {
        Refusal& refused = kind.error();
        result = std::unexpected(OpenFailure{
            .why = refused.why,
            .error = Error(fmt::format("open: {} is not opened: {}", common::quoted(path), refused.said)),
            .kind = refused.kind,
            .described = described(refused.kind),
        });
    } else {
        const char* content = gio_lib().g_file_info_get_content_type(info);
        if (content && *kind != content) {
            log::info(kOpenTarget, "open: {} opens as {} ({})", common::quoted(path), *kind, common::escaped(content));
        }
        result = std::move(*kind);
    }
    if (error) g_error_free(error);
    if (info) gio_lib().g_object_unref(info);
    gio_lib().g_object_unref(file);
    return result;
}

// Hands the file to the application the desktop has for `kind`, as a file:
// the path is never written out and read back as a URI. On the GLib thread.
void launch_as(const std::shared_ptr<Dispatcher>& ui, const std::string& path, const std::string& kind,
               const OpenDone& done) {
    GAppInfo* app = gio_lib().g_app_info_get_default_for_type(kind.c_str(), FALSE);
    if (!app) {
        finish(ui, done,
               std::unexpected(OpenFailure{
                   .why = OpenFailure::Why::NoApplication,
                   .error = Error(fmt::format("open: {} cannot be opened: no application for {}", common::quoted(path),
                                              common::escaped(kind))),
                   .kind = kind,
                   .described = described(kind),
               }));
        return;
    }
    GFile* file = gio_lib().g_file_new_for_path(path.c_str());
    GList files{file, nullptr, nullptr};
    GError* error = nullptr;
    Opened result;
    if (!gio_lib().g_app_info_launch(app, &files, nullptr, &error)) {
        result = failed(path, error ? error->message : "the application did not start");
    }
    if (error) g_error_free(error);
    gio_lib().g_object_unref(file);
    gio_lib().g_object_unref(app);
    finish(ui, done, std::move(result));
}

// Opens the file with the application the desktop has for its kind. The look
// at the file runs on a thread of its own: on a folder that stopped answering
// (a network mount whose server went away) it waits as long as the folder
// does, and the GLib thread, which the desktop's notifications and portals
// share, and the program's end, which waits for that thread, must not wait
// with it. The launch then runs on the GLib thread, while it is there.
void launch_path(std::weak_ptr<GioThread> gio, std::shared_ptr<Dispatcher> ui, std::string path, OpenDone done) {
    Runnable looking = [gio = std::move(gio), ui, path, done]() mutable {
        if (!loaded(ui, done, path)) return;
        Looked kind = look(path);
        if (!kind) {
            finish(ui, done, std::unexpected(std::move(kind.error())));
            return;
        }
        const std::shared_ptr<GioThread> thread = gio.lock();
        if (!thread) {
            finish(ui, done, failed(path, "the program is ending"));
            return;
        }
        thread->invoke([ui = std::move(ui), path = std::move(path), kind = std::move(*kind), done = std::move(done)] {
            launch_as(ui, path, kind, done);
        });
    };
    if (!ui->apart().start("file look", looking)) finish(ui, done, failed(path, "no thread to look at it with"));
}
}  // namespace

void open_uri(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string uri, OpenDone done) {
    const std::string scheme = common::uri::scheme(uri);
    if (scheme.empty()) {
        finish(ui, done, refused(fmt::format("open: {} is not a URL", common::quoted(uri))));
        return;
    }
    // A file URI's path is what the launcher reads, query and dot segments
    // and all; files open by their path (open_path), after it was checked.
    if (scheme == "file") {
        finish(ui, done, refused(fmt::format("open: {} is a file URI; files open by their path", common::quoted(uri))));
        return;
    }
    launch(gio, std::move(ui), std::move(uri), std::move(done));
}

void open_path(const std::shared_ptr<GioThread>& gio, std::shared_ptr<Dispatcher> ui, std::string path, OpenDone done) {
    if (path.empty()) {
        finish(ui, done, refused("open: no path"));
        return;
    }
    launch_path(gio, std::move(ui), std::move(path), std::move(done));
}

}  // namespace ui::desktop
