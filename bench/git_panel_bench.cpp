// The Git panel on a generated repository of 50,000 committed files of which
// 5,000 are changed (made once per run in a temporary folder):
//   - from `show` to the loaded status and history on screen (target: 1 s);
//   - a frame of the panel with those changes listed, and a frame that
//     scrolls the changes by a wheel step (target: 16 ms each);
//   - the Git panel's and the Files panel's reads of one prompt, asked for at
//     once: the `git status` runs they start together (target: 1);
// and on a repository made to freeze the panel (30,000 tags on HEAD written
// into packed-refs, a 2 MB subject, a 100 KB author):
//   - from `show` to its history on screen, the first frame of that history
//     alone, and a frame laid out at a new width, as a resize does (target:
//     50 ms for each frame).
// The executor here runs background work on the calling thread, so the first
// figure is the whole read; for the same reason reads asked for while one
// runs are measured in the real program (bench/git_reports.sh).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "git_panel_window.h"
#include "scratch.h"
#include "src/git/panel.h"
#include "src/git/status.h"
#include "ui/desktop/process.h"

namespace git_panel_bench {

namespace fs = std::filesystem;
using nuvoterminal::git::GitPanel;

// The session whose folder the panel follows.
constexpr ui::log::Session kSession{4242};

constexpr int kFiles = 50'000;
constexpr int kChanged = 5'000;

// The repository, and a git first on PATH that counts the status runs.
struct Repository {
    bench::ScratchFolder base{"nuvo-gitpanel-bench-XXXXXX"};
    fs::path root = base / "repo";
    fs::path runs = base / "runs";

    Repository() {
        bench::git_identity();
        for (int i = 0; i < kFiles; ++i) {
            const fs::path dir = root / ("d" + std::to_string(i / 100));
            if (i % 100 == 0) fs::create_directories(dir);
            std::ofstream(dir / ("f" + std::to_string(i) + ".txt")) << "line " << i << "\n";
        }
        bench::sh("git init -q -b main && git add -A && git commit -qm generated", root);
        for (int i = 0; i < kChanged; ++i) {
            const int n = i * (kFiles / kChanged);
            std::ofstream(root / ("d" + std::to_string(n / 100)) / ("f" + std::to_string(n) + ".txt"), std::ios::app)
                << "changed\n";
        }
        const fs::path bin = base / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "git") << "#!/bin/sh\n"
                                      "for a in \"$@\"; do [ \"$a\" = status ] && echo run >> '"
                                   << runs.string() << "'; done\nexec " << real_git() << " \"$@\"\n";
        fs::permissions(bin / "git", fs::perms::owner_all);
        ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
    }
    static std::string real_git() {
        for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
            if (fs::exists(fs::path(dir) / "git")) return std::string(dir) + "/git";
        }
        return "git";
    }
    std::size_t statuses() const {
        std::ifstream in(runs);
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
};

Repository& repository() {
    static Repository r;
    return r;
}

struct Harness : bench::GitPanelWindow {
    Harness() : GitPanelWindow(repository().root) {}
    void show() {
        panel.update(t.app(), [](GitPanel& g, ui::Context<GitPanel>& cx) { g.show(repository().root, kSession, cx); });
        t.run_until_parked();
    }
};

void BM_GitPanelShowsTheChanges(benchmark::State& state) {
    repository();
    for (auto _ : state) {
        Harness h;
        h.show();
        h.frame();
        const auto* repo = h.panel.read(h.t.app()).current();
        if (!repo || repo->unstaged.size() != kChanged) state.SkipWithError("the changes did not load");
    }
}
BENCHMARK(BM_GitPanelShowsTheChanges)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GitPanelFrame(benchmark::State& state) {
    repository();
    Harness h;
    h.show();
    h.frame();
    const bool scroll = state.range(0) != 0;
    for (auto _ : state) {
        if (scroll) {
            // A notch: three lines towards the end of the changes.
            const ui::Point at{200, 300};
            h.window->dispatch_input(ui::ScrollWheelEvent{.position = at, .delta = {0, -1}});
        }
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
}
BENCHMARK(BM_GitPanelFrame)->Arg(0)->Arg(1)->ArgName("scroll")->Unit(benchmark::kMillisecond);

void BM_BothPanelsReadOnePrompt(benchmark::State& state) {
    const Repository& r = repository();
    std::size_t before = r.statuses();
    std::size_t prompts = 0;
    for (auto _ : state) {
        ui::desktop::StopFlag panel_stop, files_stop;
        auto panel = std::async(std::launch::async, [&] { return nuvoterminal::git::repo(r.root, &panel_stop); });
        auto files = std::async(std::launch::async, [&] { return nuvoterminal::git::changes(r.root, &files_stop); });
        if (!panel.get() || !files.get()) state.SkipWithError("a read failed");
        ++prompts;
    }
    state.counters["statuses_per_prompt"] = double(r.statuses() - before) / double(prompts);
}
BENCHMARK(BM_BothPanelsReadOnePrompt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 30,000 tags on HEAD, a 2 MB subject and a 100 KB author.
struct Hostile {
    bench::ScratchFolder base{"nuvo-gitpanel-bench-XXXXXX"};
    fs::path root = base / "repo";
    Hostile() {
        fs::create_directories(root);
        std::ofstream(root / "msg") << std::string(2u << 20, 's') << "\n";
        bench::sh("git init -q -b main && echo a > a && git add a && git commit -q -F msg --author='" +
                      std::string(100u << 10, 'a') + " <a@example.org>' && rm msg",
                  root);
        std::string head;
        {
            ui::desktop::ChildRun run;
            run.program = "git";
            run.arguments = {"-C", root.string(), "rev-parse", "HEAD"};
            auto out = ui::desktop::run_child(run);
            if (!out || out->out.size() < 40) std::abort();
            head = out->out.substr(0, 40);
        }
        std::ofstream packed(root / ".git" / "packed-refs");
        packed << "# pack-refs with: peeled fully-peeled sorted \n";
        for (int i = 0; i < 30'000; ++i) packed << head << " refs/tags/t" << 100'000 + i << "\n";
        packed.close();
        // Packed as a clone's objects are: git then finds each tag's commit in one place.
        bench::sh("git repack -adq", root);
    }
};

// Arg 0: from `show` to the history on screen, git's read included (run on
// this thread here); 1: the first frame of the read history alone; 2: a
// frame at a new width, as a resize makes.
void BM_GitPanelHostileHistory(benchmark::State& state) {
    static Hostile hostile;
    const int64_t what = state.range(0);
    auto read = [](Harness& h) {
        h.panel.update(h.t.app(), [](GitPanel& g, ui::Context<GitPanel>& cx) { g.show(hostile.root, kSession, cx); });
        h.t.run_until_parked();
    };
    auto h = std::make_unique<Harness>();
    read(*h);
    h->frame();
    const auto* loaded = std::get_if<nuvoterminal::git::panel::Loaded>(&h->panel.read(h->t.app()).state());
    if (!loaded || loaded->commits->size() != 1) state.SkipWithError("the history did not load");
    float width = 420;
    for (auto _ : state) {
        if (what == 2) {
            width = width == 420 ? 640 : 420;
            h->window->resize({width, 900}, 1);
            h->frame();
        } else {
            state.PauseTiming();
            h = std::make_unique<Harness>();
            if (what == 1) read(*h);
            state.ResumeTiming();
            if (what == 0) read(*h);
            h->frame();
        }
        benchmark::DoNotOptimize(h->window->scene().size());
    }
    // What the process holds with that history shown: the whole of it was once hundreds of MB.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) state.counters["resident_MB"] = std::stod(line.substr(6)) / 1024;
    }
}
BENCHMARK(BM_GitPanelHostileHistory)->DenseRange(0, 2)->ArgName("read_frame_resize")->Unit(benchmark::kMillisecond);

}  // namespace git_panel_bench
