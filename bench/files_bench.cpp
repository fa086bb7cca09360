// The Files panel showing a folder of 20,000, 200,000 or 800,000 files (the
// argument), outside any Git work tree, through whole frames on a headless
// window with the kit's fonts:
// - BM_FilesOpenFolder: the panel, showing an empty folder, is shown the big
//   one, and the frames a user sees are drawn: the one right after (the root
//   waiting for its listing), then, once the read has listed the folder (on
//   this thread, as the headless dispatcher runs background jobs) and applied
//   it, the first frame that shows the tree's rows. That is list, sort, keys
//   and labels, apply, the nodes, render and layout. The Git query for the
//   marks is a task of its own that the program runs beside the read on
//   another thread; the headless dispatcher runs it after the read, and that
//   is left out of the time, with the return to the empty folder that drops
//   the big listing. Goal: under 100 ms at 20,000 files.
// - BM_FilesFrame: one more frame of the same panel with the listing held, as
//   any change elsewhere in the window draws it again. Goal: under 16 ms at
//   200,000 files, under 50 ms at 800,000.
// - BM_FilesWheel: one wheel notch over the rows and the frame that shows
//   them moved, down to the end and back up. Same goals.
// - BM_FilesReadApplied: the UI thread's share of a read of the shown
//   folder: what the read hands over applied to the panel, and the frame
//   drawn. Unchanged (`changed`=0), as on most reads, that is the listing the
//   panel holds; changed (a file more, then one fewer), the panel takes the
//   new listing, the tree's rows are walked anew and the old listing goes.
//   Same goals as a frame.
// - BM_FilesMarks: a Git mark for every file (all untracked), worked out
//   as the Git query does beside the read, applied to the panel holding the
//   listing, and the frame that shows their badges: the UI thread's share of
//   the marks arriving. Same goals as a frame.
// - BM_FilesKeyToPath: a tree key back to its path, as opening a file or a
//   folder in the tree does, for the entry found last. Same goals.
// - BM_FilesList: `list` alone on the same folder (no goal).
// `peak_MB` is how far the process's resident memory rose above where it
// stood when the benchmark began: the listing held, and what the frames and
// reads made on top of it.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/assets/assets.h"
#include "components/theme/theme.h"
#include "scratch.h"
#include "src/files/files.h"
#include "src/git/status.h"
#include "ui/app/test_app.h"
#include "ui/app/view.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace files_bench {

namespace fs = std::filesystem;
using nuvoterminal::files::Files;

// The session whose folder the panel shows.
constexpr ui::log::Session kSession{4242};

// Names of mixed case and length, so the sort has real work.
struct BigFolder {
    int count;
    bench::ScratchFolder folder{"nuvo-files-bench-XXXXXX"};
    const fs::path& path = folder.path();
    explicit BigFolder(int n) : count(n) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::open((path / file_name(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) std::abort();
            ::close(fd);
        }
    }
    std::string file_name(int i) const {
        // 7919 is prime and divides none of the counts, so every name differs.
        return (i % 3 ? "file-" : "File_") + std::to_string((int64_t(i) * 7919) % count) + ".txt";
    }
};

// Each size is made on first use, once for the whole run.
const BigFolder& folder_of(int count) {
    static std::map<int, std::unique_ptr<BigFolder>> made;
    auto& slot = made[count];
    if (!slot) slot = std::make_unique<BigFolder>(count);
    return *slot;
}

const fs::path& empty_folder() {
    static const bench::ScratchFolder empty{"nuvo-files-bench-empty-XXXXXX"};
    return empty.path();
}

// The process's resident memory, now and at its highest since `reset`, in MB.
struct Resident {
    static double field(const char* name) {
        std::ifstream status("/proc/self/status");
        std::string key;
        double kb = 0;
        while (status >> key) {
            if (key == name) {
                status >> kb;
                return kb / 1024;
            }
            status.ignore(4096, '\n');
        }
        return 0;
    }
    double base = 0;
    // Freed memory goes back to the system first, so the rise is what this benchmark holds and touches.
    void reset() {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        base = field("VmRSS:");
    }
    double risen() const { return field("VmHWM:") - base; }
};

struct Harness {
    ui::headless::TestApp t;
    std::shared_ptr<ui::TextSystem> text = std::make_shared<ui::TextSystem>();
    std::unique_ptr<ui::Window> window;
    ui::Entity<Files> files;

    Harness() {
        (void)nuvo_component::assets::load_fonts(*text);
        nuvo_component::theme::Theme::init(t.app());
        window = std::make_unique<ui::Window>(t.app(), ui::WindowConfig{.size = {320, 800}, .text_system = text});
        window->set_root([this](ui::Window&, ui::App&) -> ui::AnyElement {
            return files ? ui::AnyElement(ui::view(files)) : ui::AnyElement(ui::div());
        });
    }
    void open(const fs::path& folder) {
        files = t.app().new_entity<Files>([&](ui::Context<Files>&) { return Files(folder); });
        show(folder);
        t.run_until_parked();
        frame();
    }
    void show(const fs::path& folder) {
        files.update(t.app(), [&](Files& f, ui::Context<Files>& cx) { f.show(folder, kSession, cx); });
    }
    // Runs jobs until the panel changes (as a read's results are applied); false when it does not.
    bool run_until_notified() {
        bool notified = false;
        ui::Subscription watch = t.app().observe(files, [&](ui::Entity<Files>, ui::App&) { notified = true; });
        while (!notified) {
            if (!t.dispatcher().run_one()) return false;
        }
        return true;
    }
    void frame() {
        window->refresh();
        window->draw();
        text->finish_frame();
    }
};

void BM_FilesOpenFolder(benchmark::State& state) {
    const BigFolder& big = folder_of(int(state.range(0)));
    const fs::path& empty = empty_folder();
    Resident memory;
    memory.reset();
    Harness h;
    h.open(empty);
    bool shown = true;
    for (auto _ : state) {
        h.show(big.path);
        h.frame();
        shown = h.run_until_notified() && shown;
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
        state.PauseTiming();
        // The listing was applied, not only asked for.
        shown = shown && h.files.read(h.t.app()).path(nuvoterminal::files::key(big.path / big.file_name(0)).view());
        h.t.run_until_parked();
        h.show(empty);
        h.t.run_until_parked();
        h.frame();
        // The freed listing goes back to the system, as it does from the
        // program's background threads, so each open touches fresh memory.
        ::malloc_trim(0);
        state.ResumeTiming();
    }
    if (!shown) state.SkipWithError("the frame did not show the listing");
    h.show(big.path);
    h.t.run_until_parked();
    h.frame();
    state.counters["primitives"] = double(h.window->scene().size());
    state.counters["peak_MB"] = memory.risen();
}
BENCHMARK(BM_FilesOpenFolder)->Arg(20'000)->Arg(200'000)->Arg(800'000)->Unit(benchmark::kMillisecond);

void BM_FilesFrame(benchmark::State& state) {
    const BigFolder& big = folder_of(int(state.range(0)));
    Resident memory;
    memory.reset();
    Harness h;
    h.open(big.path);
    for (auto _ : state) {
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
    state.counters["peak_MB"] = memory.risen();
}
BENCHMARK(BM_FilesFrame)->Arg(20'000)->Arg(200'000)->Arg(800'000)->Unit(benchmark::kMillisecond);

void BM_FilesWheel(benchmark::State& state) {
    const BigFolder& big = folder_of(int(state.range(0)));
    Resident memory;
    memory.reset();
    Harness h;
    h.open(big.path);
    // Three lines a notch, as a mouse wheel turns; down to the end, then back up.
    float notch = -3;
    const float end = float(big.count) - 30;
    float at = 0;
    for (auto _ : state) {
        if (at - notch > end || at - notch < 0) notch = -notch;
        at -= notch;
        h.window->dispatch_input(ui::ScrollWheelEvent{{160, 400}, {0, notch}, false, {}});
        h.t.run_until_parked();
        h.window->draw();
        h.text->finish_frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
    state.counters["peak_MB"] = memory.risen();
}
BENCHMARK(BM_FilesWheel)->Arg(20'000)->Arg(200'000)->Arg(800'000)->Unit(benchmark::kMillisecond);

void BM_FilesReadApplied(benchmark::State& state) {
    using nuvoterminal::files::Held;
    const BigFolder& big = folder_of(int(state.range(0)));
    const bool changed = state.range(1) != 0;
    const fs::path extra = big.path / "zz-extra";
    Harness h;
    h.open(big.path);
    Held held = h.files.read(h.t.app()).listings()->at(big.path.native());
    for (auto _ : state) {
        state.PauseTiming();
        if (changed) {
            std::error_code ignored;
            if (!fs::remove(extra, ignored)) std::ofstream{extra};
        }
        // What the read hands over: the listing held when nothing changed, else the new one.
        std::vector<std::pair<Held, fs::path>> read{{nuvoterminal::files::hold(big.path, &held), big.path}};
        held = read.front().first;
        state.ResumeTiming();
        h.files.update(h.t.app(), [&](Files& f, ui::Context<Files>& cx) { f.apply(std::move(read), cx); });
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
    std::error_code ignored;
    fs::remove(extra, ignored);
}
// Each round lists the folder again outside the time, a second or more at 800,000 files.
BENCHMARK(BM_FilesReadApplied)
    ->ArgsProduct({{20'000, 200'000, 800'000}, {0, 1}})
    ->ArgNames({"", "changed"})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

void BM_FilesMarks(benchmark::State& state) {
    const BigFolder& big = folder_of(int(state.range(0)));
    Harness h;
    h.open(big.path);
    std::vector<nuvoterminal::git::Marked> changes;
    for (int i = 0; i < big.count; ++i) {
        changes.push_back({big.path / big.file_name(i), nuvo_component::GitStatus::Untracked});
    }
    // Worked out beside the Git query, on the background executor.
    const ui::Result<std::shared_ptr<const nuvoterminal::files::Marks>> marks(
        nuvoterminal::files::marks_of(changes, big.path));
    const ui::Result<std::shared_ptr<const nuvoterminal::files::Marks>> none(
        std::make_shared<const nuvoterminal::files::Marks>());
    for (auto _ : state) {
        h.files.update(h.t.app(), [&](Files& f, ui::Context<Files>& cx) { f.apply_marks(marks, cx); });
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
        state.PauseTiming();
        h.files.update(h.t.app(), [&](Files& f, ui::Context<Files>& cx) { f.apply_marks(none, cx); });
        h.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilesMarks)->Arg(20'000)->Arg(200'000)->Arg(800'000)->Unit(benchmark::kMillisecond);

void BM_FilesKeyToPath(benchmark::State& state) {
    const BigFolder& big = folder_of(int(state.range(0)));
    Harness h;
    h.open(big.path);
    const Files& files = h.files.read(h.t.app());
    // The last entry in the listing, the one found last.
    const std::string last = files.listings()->at(big.path.native()).items->back().key;
    for (auto _ : state) benchmark::DoNotOptimize(files.path(last));
}
BENCHMARK(BM_FilesKeyToPath)->Arg(20'000)->Arg(200'000)->Arg(800'000)->Unit(benchmark::kMillisecond);

void BM_FilesList(benchmark::State& state) {
    const BigFolder& big = folder_of(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nuvoterminal::files::list(big.path));
}
BENCHMARK(BM_FilesList)->Arg(20'000)->Arg(200'000)->Arg(800'000)->Unit(benchmark::kMillisecond);

}  // namespace files_bench
