#pragma once
// The road from a running application to an open, active main window: start-up,
// the home folder, the first session's launch, the main window, activation.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/app.h"
#include "ui/base/error.h"

namespace ui {
class App;
class WindowPlatform;
}  // namespace ui

namespace nuvoterminal::main {

// The log filter when NUVO_LOG is unset: the program's own lines from info up,
// and the warnings and errors of every target (a link that does not open, a
// notification the desktop refused), which say why something asked for did
// not happen.
inline constexpr std::string_view kLogFilter = "warn,nuvoterminal=info";

struct RunOptions {
    app::StartOptions start;
    // The user's home folder; the platform's answer unless a test gives its own.
    std::function<std::optional<std::string>()> home;
};

ui::Result<void> run(ui::App& cx, ui::WindowPlatform& platform, const RunOptions& options = {});

// The run callback: starts the kit, then `run`; a failure of `run` logs one
// error line under "nuvoterminal" and returns false (the process ends with
// status 1). A kit that cannot start stops the program ("Nuvo failed to start").
bool launch(ui::App& cx, ui::WindowPlatform& platform, const RunOptions& options = {});

}  // namespace nuvoterminal::main
