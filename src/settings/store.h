#pragma once
// The settings global: the current record and the path of its file. Installed
// once at start; read through `get`; changed only through `update`, which
// validates, checks fonts, saves atomically and then replaces the global, so the
// record in memory has always passed validation and, after a change, is the one
// on disk.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "src/settings/settings.h"
#include "ui/base/error.h"

namespace ui {
class App;
}

namespace nuvoterminal::settings::store {

// Loads a font family for the terminal grid through the text system; fails with
// "the terminal cannot load {}" when the system lacks that exact family. The
// start-up passes the terminal's loader; tests pass their own.
using LoadFont = std::function<ui::Result<void>(std::string_view family)>;

class SettingsStore {
public:
    SettingsStore(Settings settings, std::filesystem::path path, LoadFont load_font)
        : settings_(std::move(settings)), path_(std::move(path)), load_font_(std::move(load_font)) {}

    // Locates, loads and checks the file, then installs the global.
    static ui::Result<void> init(ui::App& cx, LoadFont load_font);
    // Like init, with the file's path given (tests, tools).
    static ui::Result<void> init_at(ui::App& cx, std::filesystem::path path, LoadFont load_font);

    // The installed global; a missing one stops the program.
    static const SettingsStore& get(const ui::App& cx);

    // Applies `change` to a copy of the record and installs the result: nothing
    // happens when it equals the current record; otherwise it is validated,
    // its fonts are loaded again when they differ, it is saved, and the global
    // is replaced (observers run after the current update). On an error the
    // record, the file and the observers stay untouched.
    static ui::Result<void> update(ui::App& cx, const std::function<void(Settings&)>& change);

    const Settings& settings() const { return settings_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Settings settings_;
    std::filesystem::path path_;
    LoadFont load_font_;
};

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; nothing when
// neither the variable nor a home folder is known.
std::optional<std::filesystem::path> config_folder();

// The settings file inside a config folder: NUVOTerminal/settings.json.
std::filesystem::path settings_path(const std::filesystem::path& config);

// The record of the file; the defaults when the file does not exist.
ui::Result<Settings> load(const std::filesystem::path& path);

// Writes the record through a temporary file beside `path`, renamed over it.
ui::Result<void> save(const std::filesystem::path& path, const Settings& settings);

// Loads `font_family` and then every fallback; the first failure names its key.
ui::Result<void> fonts(const Settings& settings, const LoadFont& load_font);

// How many saves have taken a temporary name in this process.
uint64_t saves_started();

// The temporary file the `n`th save of process `pid` writes before renaming it
// over `file`: settings.json.4242-0.tmp beside settings.json.
std::filesystem::path temporary_path(const std::filesystem::path& file, long pid, uint64_t n);

// Removes the temporary files that saves of processes no longer running left
// beside `path`, or beside the file its links end at; each removal is logged.
void sweep(const std::filesystem::path& path);

// Files above this size are refused before they are read.
inline constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

}  // namespace nuvoterminal::settings::store
