#pragma once
// A whole application on the headless platform: the kit's files, a window
// platform with a real text system, and a temporary home with its own config
// and data folders, so start-up runs end to end without touching the user's.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "components/assets/assets.h"
#include "src/main/run.h"
#include "src/settings/store.h"
#include "src/term/paint/frame.h"
#include "src/term/session/pty.h"
#include "src/term/session/shell.h"
#include "src/workspace/workspace.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/app/test_app.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/element/window.h"
#include "vt/point.h"

namespace nuvoterminal::testing {

namespace fs = std::filesystem;

using test_support::ScopedEnv;

// A named pipe a session's program reads (say `cat PATH`), so that a test
// speaks through the program's output without typing into the session.
class Feed {
public:
    explicit Feed(fs::path path) : path_(std::move(path)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
        // Open for reading too, so that neither this open nor the program's waits for the other.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd_, 0) << path_;
    }
    ~Feed() {
        end();
        ::unlink(path_.c_str());
    }
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    const fs::path& path() const { return path_; }
    void write(std::string_view bytes) {
        while (fd_ >= 0 && !bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // Ends the program's input: its next read finds the end.
    void end() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    fs::path path_;
    int fd_ = -1;
};

// Key events as a keyboard sends them: letters, digits, space and enter.
inline void type_keys(ui::headless::HeadlessWindow& w, std::string_view text) {
    for (char c : text) {
        ui::Keystroke k;
        if (c == '\n') {
            k.key = "enter";
        } else if (c == ' ') {
            k.key = "space";
            k.key_char = " ";
        } else {
            k.key = std::string(1, c);
            k.key_char = std::string(1, c);
        }
        w.simulate_input(ui::KeyDownEvent{.keystroke = k});
        w.simulate_input(ui::KeyUpEvent{.keystroke = k});
    }
}

class Desktop {
public:
    // `settings`: the settings file's text; none leaves the file absent (defaults).
    explicit Desktop(std::optional<std::string> settings = std::nullopt)
        : home_("nuvo-firstlight"),
          home_env_("HOME", home_.path().string()),
          data_env_("XDG_DATA_HOME", (home_ / "data").string()),
          config_env_("XDG_CONFIG_HOME", (home_ / "config").string()),
          path_env_("PATH", offline_path()),
          t_(std::make_shared<nuvo_component::Assets>()) {
        platform_.set_asset_source(std::make_shared<nuvo_component::Assets>());
        if (settings) {
            fs::create_directories(settings_path().parent_path());
            std::ofstream(settings_path()) << *settings;
        }
        options.start.settings_path = settings_path().string();
        options.home = [home = home_.path().string()] { return std::optional<std::string>(home); };
    }
    ~Desktop() {
        // Windows (and their sessions) go before the home folder does.
        for (auto id : t_.app().window_ids()) t_.app().remove_window(id);
        t_.run_until_parked();
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    ui::App& app() { return t_.app(); }
    ui::headless::TestApp& test_app() { return t_; }
    ui::headless::HeadlessWindowPlatform& platform() { return platform_; }
    const fs::path& home() const { return home_.path(); }
    fs::path settings_path() const { return home_ / "config" / "NUVOTerminal" / "settings.json"; }

    std::shared_ptr<ui::Window> main_window() {
        auto ids = t_.app().windows_with_root<workspace::Workspace>();
        if (ids.empty()) return nullptr;
        return t_.app().window(ids.front());
    }
    ui::headless::HeadlessWindow* headless(ui::Window& window) {
        return dynamic_cast<ui::headless::HeadlessWindow*>(window.platform_window());
    }
    ui::Entity<workspace::Workspace> workspace(ui::Window& window) {
        return *ui::Entity<workspace::Workspace>::from_any(*t_.app().window_root(window.id()));
    }

    // Runs the UI thread's work and draws the frame it asked for. The clock
    // stands still here, so a control's animation, once begun, asks for frames
    // for ever: waiting for no frame to be due would wait out run_until's limit.
    void settle() {
        t_.run_until_parked();
        if (auto w = main_window(); w && w->needs_draw()) {
            w->draw();
            t_.run_until_parked();
        }
    }

    // Runs the UI thread's work and draws due frames, until `done` or 20 s pass.
    template <class F>
    bool run_until(F done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            t_.run_until_parked();
            if (auto w = main_window(); w && w->needs_draw()) {
                w->draw();
                t_.run_until_parked();
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Adds a session running `program` without running the loop, so a test can watch it from its first event.
    ui::Entity<term::TerminalView> start_session(const std::string& program, std::vector<std::string> args,
                                                 const std::string& folder = "/") {
        auto window = main_window();
        term::pty::Launch launch{.folder = folder, .command = term::pty::Command{program, std::move(args)}};
        auto spawned =
            term::pty::spawn(launch, 80, 24, 8, 16,
                             term::frame::emulator_options(settings::store::SettingsStore::get(app()).settings()));
        EXPECT_TRUE(spawned);
        terms_.emplace_back(spawned->pty.pid(), spawned->pty.term());
        auto ws = workspace(*window);
        ws.update(app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.add(std::move(*spawned), launch, *window, cx);
        });
        // Taken before the loop runs: a program that ends at once closes its session while parking.
        return ws.read(app()).sessions().back().view;
    }

    // Starts `program` with `args` on a new session appended to the main window's workspace.
    ui::Entity<term::TerminalView> add_session(const std::string& program, std::vector<std::string> args,
                                               const std::string& folder = "/") {
        auto view = start_session(program, std::move(args), folder);
        t_.run_until_parked();
        return view;
    }

    // Replaces the window's sessions by one running the settings' shell the way
    // the workspace starts it (in the home folder, with shell integration),
    // shown and focused.
    ui::Entity<term::TerminalView> only_shell() {
        auto window = main_window();
        const auto& settings = settings::store::SettingsStore::get(app()).settings();
        const auto* integration = app().try_global<term::shell::ShellIntegration>();
        auto launch = term::shell::launch(settings.shell, home_.path().string(),
                                          integration ? integration->folder : std::filesystem::path());
        EXPECT_TRUE(launch);
        auto spawned = term::pty::spawn(*launch, 80, 24, 8, 16, term::frame::emulator_options(settings));
        EXPECT_TRUE(spawned);
        terms_.emplace_back(spawned->pty.pid(), spawned->pty.term());
        auto ws = workspace(*window);
        ws.update(app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.add(std::move(*spawned), *launch, *window, cx);
            w.select(w.sessions().size() - 1, *window, cx);
            while (w.sessions().size() > 1) w.close(0, *window, cx);
        });
        t_.run_until_parked();
        return ws.read(app()).sessions().back().view;
    }

    // The emulator of a session this desktop started, as the program left it.
    term::pty::SharedTerm term(const ui::Entity<term::TerminalView>& view) {
        const uint32_t pid = view.read(app()).pid();
        for (const auto& [p, t] : terms_) {
            if (p == pid) return t;
        }
        // A test asking for a session it did not start is a broken test.
        std::fprintf(stderr, "no session of pid %u was started by the test\n", pid);
        std::abort();
    }

    // The screen's text, lines joined by line feeds.
    std::string screen(const ui::Entity<term::TerminalView>& view) {
        auto term = this->term(view)->lock();
        vt::Point start{vt::Line{0}, vt::Column{0}};
        vt::Point end{vt::Line{static_cast<int32_t>(term->screen_lines()) - 1}, vt::Column{term->columns() - 1}};
        return term->text_between(start, end, false);
    }

    main::RunOptions options;

private:
    // PATH with the offline curl first, so the release check at start-up stays off the network.
    static std::string offline_path() {
        const char* path = ::getenv("PATH");
        return std::string(NUVO_OFFLINE_CURL_DIR) + (path ? std::string(":") + path : std::string());
    }
    // Removed last, once the windows and their sessions are gone.
    test_support::TempDir home_;
    ScopedEnv home_env_;
    ScopedEnv data_env_;
    ScopedEnv config_env_;
    ScopedEnv path_env_;
    ui::headless::TestApp t_;
    ui::headless::HeadlessWindowPlatform platform_;
    std::vector<std::pair<uint32_t, term::pty::SharedTerm>> terms_;
};

}  // namespace nuvoterminal::testing
