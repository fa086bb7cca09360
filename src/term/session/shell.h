#pragma once
// The launch rules: which program a session runs, which shell-integration
// script that shell loads, and the environment pairs and arguments that make
// it load the script. At start the same module writes the scripts into a
// folder of our own and publishes that folder as the ShellIntegration global.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/term/session/launch.h"
#include "src/term/session/unix.h"
#include "ui/base/error.h"

namespace ui {
class App;
}

namespace nuvoterminal::term::shell {

// The folder of the installed scripts; set once at start, read by every launch.
struct ShellIntegration {
    std::filesystem::path folder;

    // Computes the folder, installs the scripts and sets the global. On an
    // error the global stays unset, and sessions launch without integration.
    static ui::Result<void> init(ui::App& app);
};

struct Script {
    std::string_view path;  // relative to the integration folder
    std::string_view text;
};

// The four scripts in install order: zsh, bash, fish, PowerShell.
std::span<const Script> scripts();

// $XDG_DATA_HOME/NUVOTerminal/shell-integration, or ~/.local/share/... when
// XDG_DATA_HOME is unset, empty or relative; none without either.
std::optional<std::filesystem::path> integration_folder();

// Writes each script whose file is missing or differs from the text.
ui::Result<void> install(const std::filesystem::path& folder);

// What the launch rules read of the world; tests give their own.
struct World {
    // The terminal's own environment: a variable's value when it is set and UTF-8.
    std::function<std::optional<std::string>(std::string_view name)> env;
    std::function<ui::Result<unix::User>()> user;
    std::function<ui::Result<std::string>(std::string_view shell)> program_path;

    static World real();
};

// The launch of `shell` (empty: the user's login shell) in `folder`. An empty
// (or relative) `integration` means no scripts are installed: the shell starts
// as it would without us and reports no folder.
ui::Result<pty::Launch> launch(std::string_view shell, std::string folder, const std::filesystem::path& integration);
ui::Result<pty::Launch> launch(std::string_view shell, std::string folder, const std::filesystem::path& integration,
                               const World& world);

// PowerShell's single-quoted text: every quote character it reads as one
// (' and U+2018 to U+201B) written twice.
std::string powershell_quoted(std::string_view text);

}  // namespace nuvoterminal::term::shell
