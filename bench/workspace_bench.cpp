// One frame of the main window as start-up builds it, with 50 sessions in the
// sessions column (each a list row with its folder, close button and, for
// the sessions whose program reports a status, an orb): the CPU time of
// Window::draw (the workspace's render, layout, prepaint and paint into the
// scene). Goal: under 4 ms per frame.
//
// The frame after a key in the shown terminal (its view told to draw again,
// as its pump does when the echo arrives): in a bare window (one session,
// both side columns hidden) and in a full one (20 sessions, the Git panel
// listing 400 changes). Goal: the full window's key costs about what the
// bare one's does.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "components/assets/assets.h"
#include "scratch.h"
#include "src/main/run.h"
#include "src/settings/store.h"
#include "src/term/paint/frame.h"
#include "src/term/session/pty.h"
#include "src/workspace/workspace.h"
#include "ui/app/test_app.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/element/window.h"

namespace workspace_bench {

namespace fs = std::filesystem;
namespace nt = nuvoterminal;

constexpr int kSessions = 50;

// A private home with a settings file; removed at the end.
struct Home {
    Home() {
        ::setenv("HOME", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path / "data").c_str(), 1);
        fs::create_directories(settings().parent_path());
        std::ofstream(settings()) << R"({"shell": "/bin/sh", "check_updates": false, "window_width": 1400,)"
                                  << R"( "window_height": 900})";
    }
    fs::path settings() const { return path / "config" / "NUVOTerminal" / "settings.json"; }
    bench::ScratchFolder folder{"nuvo-ws-bench-XXXXXX"};
    const fs::path& path = folder.path();
};

// The program started headless on a private home: its main window and workspace.
struct Started {
    ui::headless::TestApp t{std::make_shared<nuvo_component::Assets>()};
    ui::headless::HeadlessWindowPlatform platform;
    std::shared_ptr<ui::Window> window;
    std::optional<ui::Entity<nt::workspace::Workspace>> ws;

    explicit Started(const Home& home) {
        platform.set_asset_source(std::make_shared<nuvo_component::Assets>());
        nt::main::RunOptions options;
        options.start.settings_path = home.settings().string();
        options.home = [h = home.path.string()] { return std::optional<std::string>(h); };
        if (!nt::main::launch(t.app(), platform, options)) return;
        window = t.app().window(t.app().windows_with_root<nt::workspace::Workspace>().front());
        ws = *ui::Entity<nt::workspace::Workspace>::from_any(*t.app().window_root(window->id()));
    }
    ~Started() {
        for (auto id : t.app().window_ids()) t.app().remove_window(id);
        t.run_until_parked();
    }
    bool ok() const { return ws.has_value(); }

    // A session running `script` with /bin/sh in `folder`, shown when `select`;
    // false when it could not start.
    bool add(const fs::path& folder, std::string script, bool select) {
        const auto& settings = nt::settings::store::SettingsStore::get(t.app()).settings();
        nt::term::pty::Launch launch{.folder = folder.string(),
                                     .command = nt::term::pty::Command{"/bin/sh", {"-c", std::move(script)}}};
        auto spawned = nt::term::pty::spawn(launch, 80, 24, 8, 16, nt::term::frame::emulator_options(settings));
        if (!spawned) return false;
        ws->update(t.app(), [&](nt::workspace::Workspace& w, ui::Context<nt::workspace::Workspace>& cx) {
            w.add(std::move(*spawned), launch, *window, cx);
            if (select) w.select(w.sessions().size() - 1, *window, cx);
        });
        return true;
    }

    // Runs the app and draws what it asks for, in 10 ms steps of both clocks
    // (so that the window's animations end), for at least `least` steps and
    // then until `done` or `most` steps.
    template <class Done>
    void settle(int least, int most, Done done) {
        for (int i = 0; i < most && (i < least || !done()); ++i) {
            t.advance_clock(std::chrono::milliseconds(10));
            t.run_until_parked();
            if (window->needs_draw()) window->draw();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

void BM_WorkspaceFrame(benchmark::State& state) {
    Home home;
    Started p(home);
    if (!p.ok()) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (int i = 1; i < kSessions; ++i) {
        // Every fifth session reports working: its orb ripples.
        if (!p.add(home.path, i % 5 == 0 ? "printf '\\033]7501;state=working\\007'; exec cat" : "exec cat", false)) {
            state.SkipWithError("no session could be started");
            return;
        }
    }
    // Lets the programs start and report before the frames are timed.
    p.settle(50, 50, [] { return true; });
    for (auto _ : state) {
        p.window->refresh();
        p.window->draw();
        benchmark::DoNotOptimize(p.window->scene().size());
    }
    state.counters["sessions"] = double(p.ws->read(p.t.app()).sessions().size());
    state.counters["primitives"] = double(p.window->scene().size());
}
BENCHMARK(BM_WorkspaceFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

constexpr int kFullSessions = 20;
constexpr int kChanges = 400;

// Runs a shell script in `folder`; false when it failed.
bool sh(const std::string& script, const fs::path& folder) {
    const std::string line = "cd '" + folder.string() + "' && { " + script + "; } >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

void BM_KeyInTheTerminal(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    Home home;
    const fs::path repo = home.path / "repo";
    if (full) {
        fs::create_directories(repo);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        if (!sh("git init -q -b main && git -c user.name=b -c user.email=b@example.org commit -q --allow-empty -m "
                "start",
                repo)) {
            state.SkipWithError("git is missing");
            return;
        }
        for (int i = 0; i < kChanges; ++i) std::ofstream(repo / ("file" + std::to_string(i) + ".txt")) << i << "\n";
    }
    Started p(home);
    if (!p.ok()) {
        state.SkipWithError("the program did not start");
        return;
    }
    if (!nt::settings::store::SettingsStore::update(p.t.app(), [full](nt::settings::Settings& s) {
            s.show_sessions = full;
            s.show_panel = full;
            s.cursor_blink = false;
        })) {
        state.SkipWithError("the settings were not taken");
        return;
    }
    for (int i = 1; full && i < kFullSessions; ++i) {
        if (!p.add(repo, "exec cat", true)) {
            state.SkipWithError("no session could be started");
            return;
        }
    }
    // Lets the programs start and the Git panel read the repository.
    const auto loaded = [&] {
        if (!full) return true;
        const auto* r = p.ws->read(p.t.app()).git().read(p.t.app()).current();
        return r && r->untracked.size() + r->unstaged.size() >= std::size_t(kChanges);
    };
    p.settle(50, 500, loaded);
    if (!loaded()) {
        state.SkipWithError("the Git panel did not list the changes");
        return;
    }
    const auto& w = p.ws->read(p.t.app());
    const auto shown = w.sessions()[w.shown()].view;
    const uint64_t root_layouts = p.window->cached_view_layouts(p.ws->id().value);
    for (auto _ : state) {
        shown.update(p.t.app(), [](nt::term::TerminalView&, ui::Context<nt::term::TerminalView>& cx) { cx.notify(); });
        p.t.run_until_parked();
        p.window->draw();
        benchmark::DoNotOptimize(p.window->scene().size());
    }
    state.counters["sessions"] = double(p.ws->read(p.t.app()).sessions().size());
    state.counters["primitives"] = double(p.window->scene().size());
    // How often the workspace's own tree was rendered and laid out again in the timed frames.
    state.counters["root_layouts"] = double(p.window->cached_view_layouts(p.ws->id().value) - root_layouts);
}
BENCHMARK(BM_KeyInTheTerminal)->Arg(0)->Arg(1)->ArgName("full")->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace workspace_bench
