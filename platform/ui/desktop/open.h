#pragma once
// Opening a URL or a file with the desktop's default application, through
// GIO's launcher: the target is handed over as one argument, never through a
// shell. The launch runs on the GLib thread; a failure is reported to `done`
// (on the UI thread) and logged.

#include <functional>
#include <memory>
#include <string>

#include "ui/base/dispatcher.h"
#include "ui/base/error.h"
#include "ui/desktop/gio_thread.h"

namespace ui::desktop {

using OpenDone = std::function<void(Result<void>)>;

// `uri` must carry a scheme ("https://…", "mailto:…"); files open by their path instead.
void open_uri(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string uri, OpenDone done = {});
// A folder, or a file with the application for its kind, handed over as a
// file. A file that can be run is refused: one with a run bit, or of a kind
// the desktop runs (a program, a Java archive or Web Start file, an AppImage,
// a launcher); so is one whose handler installs or mounts it (a package, an
// application reference, a browser or office extension, a disk, CD,
// filesystem or virtual machine image), and a torrent, whose handler fetches
// what it names.
// An absolute or relative path; relative paths resolve against the current folder.
void open_path(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string path, OpenDone done = {});

// The scheme of a URI ("https"), or empty when the text has none.
std::string uri_scheme(std::string_view uri);

}  // namespace ui::desktop
