#pragma once
// What the program reaches of the desktop and of the window platform, as one
// application global that start-up installs: system notifications (post,
// withdraw, hear presses), opening a web address or a file with the system,
// the clipboard and the primary selection, and the platform that opens the
// application's windows. Views and modules reach them here, never through the
// application's start-up.
#include <functional>
#include <optional>
#include <string>

#include "ui/base/clipboard.h"
#include "ui/desktop/notifications.h"
#include "ui/desktop/open.h"

namespace ui {
class App;
class WindowPlatform;
}  // namespace ui

namespace nuvoterminal::services {

// The desktop's services. The entry point wires them to the desktop; tests put
// recorders in their place; a missing one does nothing.
struct Desktop {
    std::function<void(ui::desktop::Notification)> notify;
    std::function<void(const std::string& id)> withdraw;
    // A web or mail address; `done` hears on the UI thread how it went.
    std::function<void(const std::string& uri, ui::desktop::OpenDone done)> open;
    // A local file or folder by its path, never read as a URI; `done` as for `open`.
    std::function<void(const std::string& path, ui::desktop::OpenDone done)> open_path;
    // Installs the one handler of pressed notifications (called on the UI thread).
    std::function<void(std::function<void(const std::string& id)>)> on_pressed;
};

// The clipboard, and on X11 the primary selection.
struct Clipboard {
    std::function<void(const std::string& text)> write;
    // Reads the text for a paste: `done` is called once, on another thread or
    // before `read` returns, unless the read is given up through the hold it
    // returns (ui::WindowPlatform::read_clipboard).
    std::function<ui::ClipboardReading(std::function<void(ui::ClipboardRead)> done)> read;
    std::function<void(const std::string& text)> write_primary;
};

struct Services {
    // Every member callable (a no-op where none was given).
    Desktop desktop;
    // None until start-up gave a platform.
    std::optional<Clipboard> clipboard;
    // Opens the application's windows; none until start-up gave it.
    ui::WindowPlatform* windows = nullptr;
};

// Sets the global: `desktop` with no-ops for what it left out, and the
// clipboard and the windows of `platform`, which outlives the App.
void install(ui::App& cx, Desktop desktop, ui::WindowPlatform& platform);

// The installed services; before `install`, no-ops with no clipboard and no
// platform.
const Services& get(const ui::App& cx);

}  // namespace nuvoterminal::services
