#include "src/term/session/shell.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/escape.h"
#include "common/read_file.h"
#include "common/unique_fd.h"
#include "common/utf8.h"
#include "src/embedded/app_assets.h"
#include "src/settings/settings.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::shell {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::shell";

constexpr std::array<std::string_view, 4> kPaths = {
    "zsh/.zshenv",
    "bash/nuvoterminal.bash",
    "fish/vendor_conf.d/nuvoterminal.fish",
    "pwsh/nuvoterminal.ps1",
};

// Joins the integration folder with a relative name, as the text that goes into arguments and environment values.
std::string joined(const std::filesystem::path& folder, std::string_view name) { return (folder / name).string(); }

std::string lower(std::string s) {
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// The file stem, lower-cased, as UTF-8; empty when the path names no file.
std::string shell_name(std::string_view path) {
    const std::filesystem::path p{std::string(path)};
    if (!p.has_filename()) return {};
    return lower(common::utf8::lossy(p.stem().string()));
}

enum class Read { Same, Differs, Failed };

// Scripts are a few KiB; anything far larger in their place is not ours.
constexpr std::size_t kMaxScriptBytes = 1 << 20;

// Whether the file at `path` holds exactly `text`. A missing or non-UTF-8
// file differs, and so does whatever is no plain file of ours: a FIFO, a
// device or an oversized file is read without waiting and then replaced.
Read compare(const std::filesystem::path& path, std::string_view text, std::error_code& error) {
    const auto content = common::read_file(path, kMaxScriptBytes);
    if (!content) {
        const std::error_code e = content.error();
        if (e == std::errc::no_such_file_or_directory || e == std::errc::not_a_directory ||
            e == std::errc::resource_unavailable_try_again || e == std::errc::file_too_large) {
            return Read::Differs;
        }
        error = e;
        return Read::Failed;
    }
    if (!common::utf8::valid(*content)) return Read::Differs;
    return *content == text ? Read::Same : Read::Differs;
}

// Writes `text` to a fresh file beside `path` and renames it over whatever is
// there, so a shell starting meanwhile reads the old script or the new one,
// and a FIFO in the script's place is replaced rather than waited on.
std::error_code replace(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path tmp = path;
    tmp += fmt::format(".{}.tmp", ::getpid());
    ::unlink(tmp.c_str());
    std::error_code error;
    {
        common::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!fd) return std::error_code(errno, std::system_category());
        std::size_t done = 0;
        while (done < text.size() && !error) {
            const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
            if (n < 0 && errno != EINTR) error = std::error_code(errno, std::system_category());
            if (n > 0) done += static_cast<std::size_t>(n);
        }
        if (!error && ::close(fd.release()) != 0) error = std::error_code(errno, std::system_category());
    }
    if (!error && ::rename(tmp.c_str(), path.c_str()) != 0) error = std::error_code(errno, std::system_category());
    if (error) ::unlink(tmp.c_str());
    return error;
}

}  // namespace

std::span<const Script> scripts() {
    static const std::array<Script, 4> table = [] {
        std::array<Script, 4> t{};
        const auto& bundle = nuvoterminal::embedded::bundle();
        for (std::size_t i = 0; i < kPaths.size(); ++i) {
            const auto file = bundle.get(fmt::format("shell-integration/{}", kPaths[i]));
            // The build embeds every script; a missing one is a broken build, not a run-time condition.
            if (!file) std::abort();
            t[i] = Script{kPaths[i], file->text()};
        }
        return t;
    }();
    return table;
}

std::optional<std::filesystem::path> integration_folder() {
    std::filesystem::path base;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return std::nullopt;
        base = std::filesystem::path(home) / ".local" / "share";
    }
    return base / "NUVOTerminal" / "shell-integration";
}

ui::Result<void> install(const std::filesystem::path& folder) {
    for (const Script& script : scripts()) {
        const std::filesystem::path path = folder / script.path;
        std::error_code error;
        switch (compare(path, script.text, error)) {
            case Read::Same: continue;
            case Read::Failed:
                return ui::fail(ui::Error::os(error.value())
                                    .context(fmt::format("shell integration: cannot read {}", path.string())));
            case Read::Differs: break;
        }
        const std::filesystem::path parent = path.parent_path();
        if (parent.empty()) return ui::fail("shell integration: a script has no folder");
        std::filesystem::create_directories(parent, error);
        if (error) {
            return ui::fail(ui::Error::os(error.value())
                                .context(fmt::format("shell integration: cannot create {}", parent.string())));
        }
        if (const std::error_code e = replace(path, script.text)) {
            return ui::fail(
                ui::Error::os(e.value()).context(fmt::format("shell integration: cannot write {}", path.string())));
        }
        ui::log::info(kTarget, "shell integration: wrote {}", path.string());
    }
    return {};
}

World World::real() {
    return World{
        .env = [](std::string_view name) -> std::optional<std::string> {
            const char* v = std::getenv(std::string(name).c_str());
            if (!v || !common::utf8::valid(v)) return std::nullopt;
            return std::string(v);
        },
        .user = [] { return unix::User::find(); },
        .program_path = [](std::string_view shell) { return settings::program_path(shell); },
    };
}

std::string powershell_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // U+2018 to U+201B are E2 80 98 to E2 80 9B in UTF-8.
        if (c == '\'') {
            out += "''";
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   static_cast<unsigned char>(text[i + 2]) >= 0x98 && static_cast<unsigned char>(text[i + 2]) <= 0x9B) {
            const std::string_view quote = text.substr(i, 3);
            out += quote;
            out += quote;
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

ui::Result<pty::Launch> launch(std::string_view shell, std::string folder, const std::filesystem::path& integration) {
    return launch(shell, std::move(folder), integration, World::real());
}

ui::Result<pty::Launch> launch(std::string_view shell, std::string folder, const std::filesystem::path& integration,
                               const World& world) {
    std::string path;
    bool configured = false;
    if (!shell.empty()) {
        auto found = world.program_path(shell);
        if (!found) return std::unexpected(found.error().context("shell integration"));
        path = std::move(*found);
        configured = true;
    } else {
        auto user = world.user();
        if (!user) return std::unexpected(user.error());
        path = user->shell;
    }
    const std::string name = shell_name(path);
    // Without an installed folder the shell loads no script of ours. A
    // relative folder would be read from the session's start folder, where any
    // file of that name would run, so it counts as none.
    const bool installed = integration.is_absolute();

    pty::Launch out;
    out.folder = std::move(folder);
    if (configured) out.command = pty::Command{path, {}};
    out.reports_folder = true;
    if (name == "cmd") {
        out.quote = drop::Quote::Cmd;
    } else if (name == "pwsh" || name == "powershell") {
        out.quote = drop::Quote::PowerShell;
    } else {
        out.quote = drop::Quote::Posix;
    }

    if (!installed) {
        out.reports_folder = false;
        ui::log::info(kTarget, "shell integration: none for {}; its folder goes unreported", common::escaped(path));
    } else if (name == "zsh") {
        if (auto zdotdir = world.env("ZDOTDIR")) out.env.emplace_back("NUVO_ZSH_ZDOTDIR", *zdotdir);
        out.env.emplace_back("ZDOTDIR", joined(integration, "zsh"));
    } else if (name == "bash") {
        out.command = pty::Command{path, {"--rcfile", joined(integration, "bash/nuvoterminal.bash")}};
        out.env.emplace_back("NUVO_BASH_LOGIN", "1");
    } else if (name == "fish") {
        const auto old = world.env("XDG_DATA_DIRS");
        const std::string dirs = old && !old->empty() ? *old : std::string("/usr/local/share:/usr/share");
        out.env.emplace_back("XDG_DATA_DIRS", fmt::format("{}:{}", integration.string(), dirs));
        out.env.emplace_back("NUVO_FISH_XDG_DATA_DIRS", old.value_or(""));
    } else if (name == "pwsh" || name == "powershell") {
        const std::string script = powershell_quoted(joined(integration, "pwsh/nuvoterminal.ps1"));
        out.command = pty::Command{
            path,
            {"-NoLogo", "-NoExit", "-ExecutionPolicy", "Bypass", "-Command",
             "try { . '" + script +
                 "' } catch { [Console]::Error.WriteLine(\"NUVOTerminal: shell integration failed: $_\"); exit 1 }"}};
    } else {
        out.reports_folder = false;
        ui::log::info(kTarget, "shell integration: none for {}; its folder goes unreported", common::escaped(path));
    }
    ui::log::info(kTarget, "shell integration: {} as {}", common::escaped(path), common::escaped(name));
    return out;
}

}  // namespace nuvoterminal::term::shell
