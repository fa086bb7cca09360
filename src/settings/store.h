#pragma once
// The settings global: the current record and the path of its file. Installed
// once at start; read through `get`; changed only through `update`, which
// validates, checks fonts, hands the record to the saver's thread (saver.h)
// and then replaces the global, so the record in memory has always passed
// validation. The file is written atomically behind it, in order, the last
// change winning; nothing on the UI thread waits for the disk.
//
// A write the disk refuses is news, told once a streak with the reason to
// the application's SaveListener, and so is the write that succeeds again;
// the record is kept and written again every kRetryEvery, on the next change
// and at flush.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "src/settings/saver.h"
#include "src/settings/settings.h"
#include "ui/base/error.h"

namespace ui {
class App;
class AsyncApp;
template <class T>
class Task;
}  // namespace ui

namespace nuvoterminal::settings::store {

// Where a family stands in the record: the terminal's own font must also
// measure the width of its cells, a fallback only has to load.
enum class FontRole : uint8_t { Family, Fallback };

// How closely a family is looked at.
enum class FontCheck : uint8_t {
    // The system has the family: what the settings file must name at start. A
    // family the system lists but cannot read (its file damaged since it was
    // chosen) does not stop the start; the terminal draws with the default
    // family instead, and says so.
    Listed,
    // The terminal can draw with it: its face loads and, for font_family,
    // measures. What a change must name.
    Usable,
};

// Checks a font family for the terminal grid through the text system; fails
// with "the terminal cannot load {}" (and the reason as its cause, when the
// system has the family). The start-up passes the terminal's check; tests
// pass their own.
using LoadFont = std::function<ui::Result<void>(std::string_view family, FontRole role, FontCheck check)>;

// Where the store tells the news of its saves: the application installs it as
// a global and tells the user in its own words; without it the news is only
// logged.
struct SaveListener {
    std::function<void(const SaveNews& news, ui::App& app)> heard;
};

class SettingsStore {
public:
    // How often a record whose write failed is written again, on the app's clock.
    static constexpr std::chrono::seconds kRetryEvery{5};
    // How long the program's end waits for the last write: a disk that does
    // not answer (a network folder that hangs) must not hold the window. It
    // stays inside the grace that SIGINT and SIGTERM give the program
    // (ui/base/stop_signals.h): past that the signal kills the process before
    // it closed its windows, and a thread stuck in the kernel then keeps them
    // on screen.
    static constexpr std::chrono::seconds kQuitWait = Saver::kEndWait;

    // `write` writes one record to the file on the saver's thread: store::save
    // when none is given. What the saves come to is told to `cx`'s
    // SaveListener.
    SettingsStore(ui::App& cx, Settings settings, std::filesystem::path path, LoadFont load_font,
                  Saver::Write write = {});

    // Locates, loads and checks the file (its fonts listed, FontCheck::Listed),
    // then installs the global.
    static ui::Result<void> init(ui::App& cx, LoadFont load_font);
    // Like init, with the file's path given (tests, tools), and how a record
    // is written.
    static ui::Result<void> init_at(ui::App& cx, std::filesystem::path path, LoadFont load_font,
                                    Saver::Write write = {});

    // The installed global; a missing one stops the program.
    static const SettingsStore& get(const ui::App& cx);

    // Applies `change` to a copy of the record and installs the result: nothing
    // happens when it equals the current record; otherwise it is validated,
    // its fonts are checked again when they differ (FontCheck::Usable), it is
    // handed to the saver, and the global is replaced (observers run after the
    // current update). It returns without waiting for the file. On an error
    // the record, the file and the observers stay untouched; a save that fails
    // later is logged by the saver and told to the SaveListener.
    static ui::Result<void> update(ui::App& cx, const std::function<void(Settings&)>& change);

    // Writes again a record whose write failed, then waits until the records
    // handed to the saver so far are on disk, or their writes failed, for
    // `bound` at most (the program's end passes kQuitWait; without one it
    // waits however long the disk takes): the program's last step, so that a
    // change made just before it ends is kept. When they are not all on disk
    // it logs (warn) and returns why: the last write failed, or did not return
    // in time.
    static ui::Result<void> flush(const ui::App& cx,
                                  std::optional<std::chrono::steady_clock::duration> bound = std::nullopt);

    const Settings& settings() const { return settings_; }
    const std::filesystem::path& path() const { return path_; }

private:
    // Whether failing saves were told, and the retries while they fail; UI
    // thread.
    struct Failing;

    // How the saver's thread tells `cx` of news.
    static Saver::Wake wake(ui::App& cx);
    // Takes the saver's news and tells it to the SaveListener.
    static void heard(ui::App& cx);
    static ui::Task<void> retrying(ui::AsyncApp acx);

    Settings settings_;
    std::filesystem::path path_;
    LoadFont load_font_;
    // Shared by the copies of the global; the last one to go writes what is
    // still waiting before it ends the thread.
    std::shared_ptr<Saver> saver_;
    std::shared_ptr<Failing> failing_;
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

// Checks `font_family` and then every fallback; the first failure names its key.
ui::Result<void> fonts(const Settings& settings, const LoadFont& load_font, FontCheck check);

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
