#pragma once
// Opening a URL or a file with the desktop's default application, through
// GIO's launcher: the target is handed over as one argument, never through a
// shell. The launch runs on the GLib thread; a failure is reported to `done`
// (on the UI thread) and logged.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "ui/base/dispatcher.h"
#include "ui/base/error.h"
#include "ui/desktop/gio_thread.h"

namespace ui::desktop {

// Why something was not opened: `error` tells all of it, as the log has it;
// the rest is there to tell the user in words of their own.
struct OpenFailure {
    enum class Why : uint8_t {
        Failed,         // the desktop could not open it (no such file, no GIO, the launch failed)
        NoApplication,  // the desktop has no application for its kind
        NotDocument,    // a file of a kind that is not opened
        CanRun,         // a file with a run bit, of a kind other than a document
        Launcher,       // a desktop launcher
        UnknownKind,    // a file of a kind the desktop does not know
        NotFile,        // neither a file nor a folder
    };
    Why why;
    Error error;
    // The file's kind ("application/zip") and the desktop's words for it
    // ("Zip archive"), where they are known.
    std::string kind;
    std::string described;
    // What the desktop said of a failure (Why::Failed), where it said anything.
    std::string reason;
};

using Opened = std::expected<void, OpenFailure>;
using OpenDone = std::function<void(Opened)>;

// `uri` must carry a scheme ("https://…", "mailto:…"); files open by their path instead.
void open_uri(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string uri, OpenDone done = {});
// A folder, or a document with the application the desktop has for its kind,
// handed over as a file. Documents are text, pictures, sound, film, PDF,
// office documents without macros, e-books and web pages, and open whatever
// their mode says (on a FAT or NTFS disk every file has a run bit); other text
// (source code, scripts, settings) goes to the application for plain text
// instead of the one for its own kind, unless it has a run bit. Every other
// kind is refused, naming the kind, and so is a desktop launcher.
// An absolute or relative path; relative paths resolve against the current folder.
// The look at the file runs on a thread of its own, as long as its folder
// takes to answer; the launch runs on `gio`'s thread if it is still there then.
void open_path(const std::shared_ptr<GioThread>& gio, std::shared_ptr<Dispatcher> ui, std::string path,
               OpenDone done = {});

}  // namespace ui::desktop
