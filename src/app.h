#pragma once
// Start-up and the main window: `start` makes everything that must exist before
// the first window (fonts, settings, shell integration, key bindings, the chrome
// and its settings observer); `open` starts the first session and opens the main
// window around a Workspace; `keep_size` stores the window size once resizing
// has settled.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/services/services.h"
#include "src/term/session/launch.h"
#include "ui/base/error.h"
#include "ui/base/geometry.h"
#include "ui/base/task.h"
#include "ui/desktop/notifications.h"

namespace ui {
class App;
class TextSystem;
class Window;
class WindowPlatform;
}  // namespace ui

namespace nuvoterminal::workspace {
class Workspace;
}
namespace nuvoterminal::settings::store {
struct SaveNews;
}

namespace nuvoterminal::app {

inline constexpr const char* kBundleId = "com.brindlewick.nuvoterminal";
inline constexpr const char* kAppName = "NUVOTerminal";

// The four terminal faces in registration order, as paths of the app's bundle.
inline constexpr const char* kTerminalFonts[] = {
    "terminal-fonts/JetBrainsMono-Bold.ttf",
    "terminal-fonts/JetBrainsMono-Italic.ttf",
    "terminal-fonts/JetBrainsMono-BoldItalic.ttf",
    "terminal-fonts/JetBrainsMonoNerdFontMono-Regular.ttf",
};
// Both must be among the text system's families once the faces are registered.
inline constexpr const char* kRequiredFamilies[] = {"JetBrains Mono", "JetBrainsMono Nerd Font Mono"};

struct StartOptions {
    // Where the settings file lives; none means the platform's own place
    // (tests point it at a file of their own).
    std::optional<std::string> settings_path;
    // The desktop's services; start-up installs them with the platform's
    // clipboard (services::install).
    nuvoterminal::services::Desktop services;
};

// Everything that must exist before the first window: fonts, settings, the
// update state, shell integration, key bindings, menus, the application's
// identity, the handlers of pressed notifications and closed windows, and the
// window chrome with its settings observer.
ui::Result<void> start(ui::App& cx, ui::WindowPlatform& platform, const StartOptions& options = {});

// The notification-response handler: the update check first, then each
// window's Workspace in the framework's order, else one info line.
void notification_pressed(ui::App& cx, std::string_view id);

// The notice of the settings' saves while they fail, and its titles.
inline constexpr const char* kSaveNotice = "settings-save";
inline constexpr const char* kNotSaved = "Settings could not be saved";
inline constexpr const char* kSaved = "Settings saved";

// Says the settings store's news of its saves (start-up makes this the
// store's SaveListener) in the window where the user is: the settings window
// while it is open, else the main window. A streak of refused writes stands
// until a write succeeds again, with why in plain words; that write is said
// for a while.
void tell_saves(const settings::store::SaveNews& news, ui::App& cx);

// The main window's bounds for a kept size on a display's work area (none:
// no primary display). Logs one info line per clamped side.
struct Placement {
    ui::Size size;
    ui::Point origin;
};
Placement place(ui::Size kept, std::optional<ui::Bounds> work_area);

// Starts the first session and opens the main window with a Workspace as root.
ui::Result<std::shared_ptr<ui::Window>> open(term::pty::Launch launch, ui::App& cx, ui::WindowPlatform& platform);

// The pending store of one window's size; replacing the task cancels the old one.
struct KeptSize {
    std::optional<ui::Task<void>> pending;
};
void keep_size(const std::shared_ptr<KeptSize>& slot, ui::Window& window, ui::App& cx);

// Rounds halves away from zero, as every kept pixel count does.
float round_px(float v);

}  // namespace nuvoterminal::app
