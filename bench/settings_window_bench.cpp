// The settings window in the program as start-up builds it on the headless
// platform (a temporary home, the real store and settings file, the kit's
// fonts):
// - BM_SettingsOpen: the settings key pressed in the main window, up to the
//   settings window's first drawn frame. Goal: under 100 ms.
// - BM_OpacityDrag: a drag of the background opacity slider over 60 steps; each
//   step is one pointer move, the write it causes (a save of the file) and the
//   frames of both windows. Goal: every step under 16 ms (the counters
//   `worst_ms` and `slow_steps_per_drag`, the steps over 16 ms).
// - BM_SettingsSave: one accepted write through the store alone, as the UI
//   thread waits for it (a tab click's save): validate, hand the record to the
//   saver's thread, replace the global. The file's write, sync and rename
//   happen on that thread, outside the time.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "components/assets/assets.h"
#include "scratch.h"
#include "src/main/run.h"
#include "src/settings/store.h"
#include "src/settings/window/window.h"
#include "src/workspace/workspace.h"
#include "ui/app/test_app.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/element/accessible.h"
#include "ui/element/window.h"

namespace settings_window_bench {

namespace fs = std::filesystem;
using nuvoterminal::SettingsWindow;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The program with its main window in a home folder of its own.
class Program {
public:
    Program() {
        ::setenv("HOME", home_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
        const fs::path settings = home_.path() / "config" / "NUVOTerminal" / "settings.json";
        fs::create_directories(settings.parent_path());
        std::ofstream(settings) << R"({"shell": "/bin/sh", "check_updates": false})";
        platform_.set_asset_source(std::make_shared<nuvo_component::Assets>());
        nuvoterminal::main::RunOptions options;
        options.start.settings_path = settings.string();
        options.home = [home = home_.path().string()] { return std::optional<std::string>(home); };
        launched_ = nuvoterminal::main::launch(app(), platform_, options);
        settle();
    }
    ~Program() {
        for (auto id : app().window_ids()) app().remove_window(id);
        t_.run_until_parked();
    }

    bool launched() const { return launched_; }
    ui::App& app() { return t_.app(); }
    ui::headless::HeadlessWindow* headless(ui::Window& w) {
        return dynamic_cast<ui::headless::HeadlessWindow*>(w.platform_window());
    }
    std::shared_ptr<ui::Window> first_with_root(bool settings) {
        auto ids = settings ? app().windows_with_root<SettingsWindow>()
                            : app().windows_with_root<nuvoterminal::workspace::Workspace>();
        return ids.empty() ? nullptr : app().window(ids.front());
    }

    // Runs the UI thread's work and draws every window that asks for a frame.
    void settle() {
        t_.run_until_parked();
        for (ui::WindowId id : app().window_ids()) {
            auto w = app().window(id);
            if (w && w->needs_draw()) w->draw();
        }
        t_.run_until_parked();
    }

    void press(ui::Window& w, std::string_view keystroke) {
        headless(w)->simulate_input(ui::KeyDownEvent{.keystroke = ui::Keystroke::parse_builtin(keystroke)});
    }

private:
    bench::ScratchFolder home_{"nuvo-bench-settings-XXXXXX"};
    ui::headless::HeadlessWindowPlatform platform_;
    ui::headless::TestApp t_{std::make_shared<nuvo_component::Assets>()};
    bool launched_ = false;
};

void BM_SettingsOpen(benchmark::State& state) {
    Program p;
    if (!p.launched()) return state.SkipWithError("the program did not start");
    auto main = p.first_with_root(false);
    double worst = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        p.press(*main, "cmd-,");
        p.settle();
        worst = std::max(worst, ms_since(start));
        state.PauseTiming();
        auto settings = p.first_with_root(true);
        if (!settings) return state.SkipWithError("the settings window did not open");
        p.app().remove_window(settings->id());
        p.settle();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_SettingsOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpacityDrag(benchmark::State& state) {
    Program p;
    if (!p.launched()) return state.SkipWithError("the program did not start");
    p.press(*p.first_with_root(false), "cmd-,");
    p.settle();
    auto w = p.first_with_root(true);
    if (!w) return state.SkipWithError("the settings window did not open");
    auto* pw = p.headless(*w);
    // The Window section lies at the end of the page.
    const ui::Point body{600, 400};
    pw->set_mouse_position(body);
    pw->simulate_input(ui::ScrollWheelEvent{.position = body, .delta = {0, 5000}, .precise = true});
    p.settle();
    w->refresh();
    p.settle();
    // The slider's thumb; its track is 9 rem wide inside the 10 rem box and
    // spans 30 to 100 percent, so one percent is 9 rem / 70.
    std::optional<ui::Bounds> thumb;
    for (const auto& a : w->accessibility()) {
        if (a.role == "slider") thumb = a.bounds;
    }
    if (!thumb) return state.SkipWithError("no slider in view");
    const float y = thumb->center().y, from = thumb->center().x;
    const float percent = 9 * w->rem_size() / 70;
    uint64_t saves = 0;
    int slow = 0;
    double worst = 0, total = 0;
    int steps = 0;
    for (auto _ : state) {
        // From 88 percent down one percent a step (the last two find 30).
        const uint64_t saves_before = nuvoterminal::settings::store::saves_started();
        pw->simulate_input(ui::MouseDownEvent{ui::MouseButton::Left, {from, y}, {}, 1});
        p.settle();
        for (int i = 1; i <= 60; ++i) {
            const ui::Point at{from - percent * float(i), y};
            const auto start = Clock::now();
            pw->simulate_input(ui::MouseMoveEvent{at, ui::MouseButton::Left, {}});
            p.settle();
            const double step = ms_since(start);
            worst = std::max(worst, step);
            total += step;
            slow += step > 16;
            ++steps;
        }
        pw->simulate_input(ui::MouseUpEvent{ui::MouseButton::Left, {from - percent * 60, y}, {}, 1});
        p.settle();
        nuvoterminal::settings::store::SettingsStore::flush(p.app());
        saves += nuvoterminal::settings::store::saves_started() - saves_before;
        state.PauseTiming();
        // The next drag starts at 88 percent again.
        (void)nuvoterminal::settings::store::SettingsStore::update(
            p.app(), [](nuvoterminal::settings::Settings& s) { s.background_opacity = 0.88f; });
        p.settle();
        w->refresh();
        p.settle();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = total / std::max(steps, 1);
    state.counters["saves_per_drag"] = double(saves) / double(state.iterations());
    state.counters["slow_steps_per_drag"] = double(slow) / double(state.iterations());
}
BENCHMARK(BM_OpacityDrag)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SettingsSave(benchmark::State& state) {
    Program p;
    if (!p.launched()) return state.SkipWithError("the program did not start");
    bool high = false;
    for (auto _ : state) {
        high = !high;
        auto stored = nuvoterminal::settings::store::SettingsStore::update(
            p.app(), [high](nuvoterminal::settings::Settings& s) { s.background_opacity = high ? 0.9f : 0.8f; });
        if (!stored) return state.SkipWithError("the store refused the write");
        state.PauseTiming();
        p.settle();
        // Each round starts with the disk quiet, as a click after a pause does.
        nuvoterminal::settings::store::SettingsStore::flush(p.app());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMicrosecond);

}  // namespace settings_window_bench
