// One frame of the main window as start-up builds it, with 50 sessions in the
// sessions column (each a list row with its folder, close button and, for
// the sessions whose program reports a status, an orb): the CPU time of
// Window::draw (the workspace's render, layout, prepaint and paint into the
// scene). Goal: under 4 ms per frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "components/assets/assets.h"
#include "src/main/run.h"
#include "src/settings/store.h"
#include "src/term/paint/frame.h"
#include "src/term/session/pty.h"
#include "src/workspace/workspace.h"
#include "ui/app/test_app.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/element/window.h"

namespace {

namespace fs = std::filesystem;
namespace nt = nuvoterminal;

constexpr int kSessions = 50;

// A private home with a settings file; removed at the end.
struct Home {
    Home() {
        std::string pattern = (fs::temp_directory_path() / "nuvo-ws-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        ::setenv("HOME", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path / "data").c_str(), 1);
        fs::create_directories(settings().parent_path());
        std::ofstream(settings()) << R"({"shell": "/bin/sh", "check_updates": false, "window_width": 1400,)"
                                  << R"( "window_height": 900})";
    }
    ~Home() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path settings() const { return path / "config" / "NUVOTerminal" / "settings.json"; }
    fs::path path;
};

void BM_WorkspaceFrame(benchmark::State& state) {
    Home home;
    {
        ui::headless::TestApp t(std::make_shared<nuvo_component::Assets>());
        ui::headless::HeadlessWindowPlatform platform;
        platform.set_asset_source(std::make_shared<nuvo_component::Assets>());
        nt::main::RunOptions options;
        options.start.settings_path = home.settings().string();
        options.home = [h = home.path.string()] { return std::optional<std::string>(h); };
        if (!nt::main::launch(t.app(), platform, options)) {
            state.SkipWithError("the program did not start");
            return;
        }
        auto window = t.app().window(t.app().windows_with_root<nt::workspace::Workspace>().front());
        auto ws = *ui::Entity<nt::workspace::Workspace>::from_any(*t.app().window_root(window->id()));
        const auto& settings = nt::settings::store::SettingsStore::get(t.app()).settings();
        for (int i = 1; i < kSessions; ++i) {
            // Every fifth session reports working: its orb ripples.
            std::vector<std::string> args{"-c",
                                          i % 5 == 0 ? "printf '\\033]7501;state=working\\007'; exec cat" : "exec cat"};
            nt::term::pty::Launch launch{.folder = home.path.string(),
                                         .command = nt::term::pty::Command{"/bin/sh", std::move(args)}};
            auto spawned = nt::term::pty::spawn(launch, 80, 24, 8, 16, nt::term::frame::emulator_options(settings));
            if (!spawned) {
                state.SkipWithError("no session could be started");
                return;
            }
            ws.update(t.app(), [&](nt::workspace::Workspace& w, ui::Context<nt::workspace::Workspace>& cx) {
                w.add(std::move(*spawned), launch, *window, cx);
            });
        }
        // Lets the programs start and report before the frames are timed.
        for (int i = 0; i < 50; ++i) {
            t.run_until_parked();
            if (window->needs_draw()) window->draw();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (auto _ : state) {
            window->refresh();
            window->draw();
            benchmark::DoNotOptimize(window->scene().size());
        }
        state.counters["sessions"] = double(ws.read(t.app()).sessions().size());
        state.counters["primitives"] = double(window->scene().size());
        for (auto id : t.app().window_ids()) t.app().remove_window(id);
        t.run_until_parked();
    }
}
BENCHMARK(BM_WorkspaceFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
