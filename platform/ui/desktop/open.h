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
// A folder, or a document with the application the desktop has for its kind,
// handed over as a file. Documents are text, pictures, sound, film, PDF,
// office documents without macros, e-books and web pages; other text (source
// code, scripts, settings) goes to the application for plain text instead of
// the one for its own kind. Every other kind is refused, naming the kind, and
// so are a desktop launcher and a file with a run bit.
// An absolute or relative path; relative paths resolve against the current folder.
void open_path(GioThread& gio, std::shared_ptr<Dispatcher> ui, std::string path, OpenDone done = {});

// The scheme of a URI ("https"), or empty when the text has none.
std::string uri_scheme(std::string_view uri);

}  // namespace ui::desktop
