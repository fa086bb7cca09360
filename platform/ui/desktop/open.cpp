#include "ui/desktop/open.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <optional>
#include <span>
#include <string_view>

#include "common/escape.h"
#include "ui/base/log.h"
#include "ui/desktop/gio_library.h"

namespace ui::desktop {

namespace {
constexpr std::string_view kOpenTarget = "ui::desktop::open";

void finish(const std::shared_ptr<Dispatcher>& ui, const OpenDone& done, Result<void> r) {
    if (!r) log::warn(kOpenTarget, "{}", r.error().alternate());
    if (done) ui->dispatch_main([done, r = std::move(r)]() mutable { done(std::move(r)); });
}

// Whether GIO is there to open `what` with; says why not when it is missing.
// Called on the GIO thread, so the first call's loading keeps off the UI thread.
bool loaded(const std::shared_ptr<Dispatcher>& ui, const OpenDone& done, const std::string& what) {
    if (gio_lib().loaded()) return true;
    finish(ui, done, fail("open: {} cannot be opened: {}", common::quoted(what), common::escaped(gio_lib().error)));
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
        finish(ui, done, fail("open: {} cannot be opened: {}", common::quoted(uri), common::escaped(why)));
    });
}

// Kinds of file the desktop runs, or hands to something that runs them, when
// they are opened: programs of this system and of others, Java archives and
// Java Web Start descriptors (which fetch a program and run it), AppImages and
// desktop launchers. Their subtypes count too.
constexpr std::array<const char*, 11> kRunnable = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/vnd.microsoft.portable-executable",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/vnd.appimage",
};

// Kinds of file whose handlers change the system rather than show the file:
// packages, application references and extensions of a browser or an office
// suite start an install; disk, CD, filesystem and virtual machine images are
// mounted or booted (and their files then in reach of a click). Subtypes count
// too (a source RPM is an RPM, an ISO image a raw disk image, a snap a
// squashfs). Images for game consoles' emulators are played, not mounted, and
// are not among them.
constexpr std::array<const char*, 9> kInstallers = {
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/vnd.flatpak",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak.repo",
    "application/vnd.snap",
    "application/x-ms-wim",
    "application/x-xpinstall",
    "application/vnd.openofficeorg.extension",
};
constexpr std::array<const char*, 16> kDiskImages = {
    "application/x-raw-disk-image",
    "application/x-cd-image",
    "application/x-compressed-iso",
    "application/x-discjuggler-cd-image",
    "application/vnd.efi.img",
    "application/vnd.efi.iso",
    "application/x-raw-disk-image-xz-compressed",
    "application/x-apple-diskimage",
    "application/vnd.squashfs",
    "application/x-qemu-disk",
    "application/x-qed-disk",
    "application/x-vhd-disk",
    "application/x-vhdx-disk",
    "application/x-vmdk-disk",
    "application/x-virtualbox-vdi",
    "application/ovf",
};
// A torrent's handler fetches the files it names from whoever offers them.
constexpr std::array<const char*, 1> kDownloads = {
    "application/x-bittorrent",
};

// Why a file of kind `content` is not opened, or nothing.
std::optional<std::string> refused_kind(const char* content) {
    const struct {
        std::span<const char* const> kinds;
        std::string_view why;
    } groups[] = {
        {kRunnable, "it can be run"},
        {kInstallers, "it installs software"},
        {kDiskImages, "it is a disk image"},
        {kDownloads, "it starts a download"},
    };
    for (const auto& group : groups) {
        for (const char* kind : group.kinds) {
            if (gio_lib().g_content_type_is_a(content, kind)) return fmt::format("{} ({})", group.why, content);
        }
    }
    return std::nullopt;
}

// Why the file at `path` is not opened, or nothing. It must be a folder or a
// regular file that neither has a run bit nor is of a kind that is run,
// installed, mounted or downloaded from.
std::optional<std::string> unopenable(GFileInfo* info) {
    const GFileType type = gio_lib().g_file_info_get_file_type(info);
    if (type == G_FILE_TYPE_DIRECTORY) return std::nullopt;
    if (type != G_FILE_TYPE_REGULAR) return "it is neither a file nor a folder";
    const uint32_t mode = gio_lib().g_file_info_get_attribute_uint32(info, G_FILE_ATTRIBUTE_UNIX_MODE);
    if ((mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return "it can be run";
    const char* content = gio_lib().g_file_info_get_content_type(info);
    if (!content) return std::nullopt;
    return refused_kind(content);
}

// Opens the file with the application the desktop has for its kind, handing
// it over as a file: the path is never written out and read back as a URI.
void launch_path(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string path, OpenDone done) {
    gio.invoke([ui = std::move(ui), path = std::move(path), done = std::move(done)] {
        if (!loaded(ui, done, path)) return;
        GFile* file = gio_lib().g_file_new_for_path(path.c_str());
        GError* error = nullptr;
        GFileInfo* info = gio_lib().g_file_query_info(
            file,
            G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_UNIX_MODE,
            G_FILE_QUERY_INFO_NONE, nullptr, &error);
        Result<void> result;
        if (!info) {
            result = fail("open: {} cannot be opened: {}", common::quoted(path),
                          common::escaped(error ? error->message : "no file"));
        } else if (auto why = unopenable(info)) {
            result = fail("open: {} is not opened: {}", common::quoted(path), *why);
        } else {
            const char* content = gio_lib().g_file_info_get_content_type(info);
            GAppInfo* app = content ? gio_lib().g_app_info_get_default_for_type(content, FALSE) : nullptr;
            GList files{file, nullptr, nullptr};
            if (!app) {
                result = fail("open: {} cannot be opened: no application for {}", common::quoted(path),
                              content ? content : "its kind");
            } else if (!gio_lib().g_app_info_launch(app, &files, nullptr, &error)) {
                result = fail("open: {} cannot be opened: {}", common::quoted(path),
                              common::escaped(error ? error->message : "the application did not start"));
            }
            if (app) gio_lib().g_object_unref(app);
        }
        if (error) g_error_free(error);
        if (info) gio_lib().g_object_unref(info);
        gio_lib().g_object_unref(file);
        finish(ui, done, std::move(result));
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
    const std::string scheme = uri_scheme(uri);
    if (scheme.empty()) {
        finish(ui, done, fail("open: {} is not a URL", common::quoted(uri)));
        return;
    }
    // A file URI's path is what the launcher reads, query and dot segments
    // and all; files open by their path (open_path), after it was checked.
    if (scheme == "file") {
        finish(ui, done, fail("open: {} is a file URI; files open by their path", common::quoted(uri)));
        return;
    }
    launch(gio, std::move(ui), std::move(uri), std::move(done));
}

void open_path(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string path, OpenDone done) {
    if (path.empty()) {
        finish(ui, done, fail("open: no path"));
        return;
    }
    launch_path(gio, std::move(ui), std::move(path), std::move(done));
}

}  // namespace ui::desktop
