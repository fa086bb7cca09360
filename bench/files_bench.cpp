// The Files panel opening a folder of 20,000 files, outside any Git work tree,
// through whole frames on a headless window with the kit's fonts:
// - BM_FilesOpenFolder: the panel, showing an empty folder, is shown the big
//   one, and the frames a user sees are drawn: the one right after (the root
//   waiting for its listing), then, once the read has listed the folder (on
//   this thread, as the headless dispatcher runs background jobs) and applied
//   it, the first frame that shows the tree's rows. That is list, sort, keys
//   and labels, apply, the nodes, render and layout. The Git query for the
//   marks is a task of its own that the program runs beside the read on
//   another thread; the headless dispatcher runs it after the read, and that
//   is left out of the time, with the return to the empty folder that drops
//   the big listing. Goal: under 100 ms.
// - BM_FilesFrame: one more frame of the same panel with the listing held:
//   the tree's nodes rebuilt from it and laid out (no goal; the UI thread's
//   share of the above).
// - BM_FilesMarks: 20,000 Git marks (every file untracked) applied to the
//   panel holding the listing, and the frame that shows their badges (no
//   goal; the UI thread's share of the marks arriving).
// - BM_FilesList: `list` alone on the same folder (no goal).

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/assets/assets.h"
#include "components/theme/theme.h"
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

// Names of mixed case and length, so the sort has real work.
struct BigFolder {
    fs::path path;
    fs::path empty;
    BigFolder() {
        std::string name = (fs::temp_directory_path() / "nuvo-files-bench-XXXXXX").string();
        if (::mkdtemp(name.data())) path = name;
        for (int i = 0; i < 20000; ++i) {
            std::ofstream(path / file_name(i)) << "";
        }
        name = (fs::temp_directory_path() / "nuvo-files-bench-empty-XXXXXX").string();
        if (::mkdtemp(name.data())) empty = name;
    }
    static std::string file_name(int i) {
        return (i % 3 ? "file-" : "File_") + std::to_string((i * 7919) % 20000) + ".txt";
    }
    ~BigFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
        if (!empty.empty()) fs::remove_all(empty, ignored);
    }
};

const BigFolder& folders() {
    static const BigFolder folder;
    return folder;
}

const fs::path& big_folder() { return folders().path; }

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
        files.update(t.app(), [&](Files& f, ui::Context<Files>& cx) { f.show(folder, cx); });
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
    const fs::path& folder = big_folder();
    const fs::path& empty = folders().empty;
    Harness h;
    h.open(empty);
    bool shown = true;
    for (auto _ : state) {
        h.show(folder);
        h.frame();
        shown = h.run_until_notified() && shown;
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
        state.PauseTiming();
        // The listing was applied, not only asked for.
        shown =
            shown && h.files.read(h.t.app()).path(nuvoterminal::files::key(folder / BigFolder::file_name(0)).view());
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
    h.show(folder);
    h.t.run_until_parked();
    h.frame();
    state.counters["primitives"] = double(h.window->scene().size());
}
BENCHMARK(BM_FilesOpenFolder)->Unit(benchmark::kMillisecond);

void BM_FilesFrame(benchmark::State& state) {
    const fs::path& folder = big_folder();
    Harness h;
    h.open(folder);
    for (auto _ : state) {
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
}
BENCHMARK(BM_FilesFrame)->Unit(benchmark::kMillisecond);

void BM_FilesMarks(benchmark::State& state) {
    const fs::path& folder = big_folder();
    Harness h;
    h.open(folder);
    std::vector<nuvoterminal::git::Marked> marks;
    for (int i = 0; i < 20000; ++i)
        marks.push_back({folder / BigFolder::file_name(i), nuvo_component::GitStatus::Untracked});
    const ui::Result<std::optional<std::vector<nuvoterminal::git::Marked>>> changes(marks);
    const ui::Result<std::optional<std::vector<nuvoterminal::git::Marked>>> none(std::nullopt);
    for (auto _ : state) {
        h.files.update(h.t.app(), [&](Files& f, ui::Context<Files>& cx) { f.apply_marks(changes, cx); });
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
        state.PauseTiming();
        h.files.update(h.t.app(), [&](Files& f, ui::Context<Files>& cx) { f.apply_marks(none, cx); });
        h.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilesMarks)->Unit(benchmark::kMillisecond);

void BM_FilesList(benchmark::State& state) {
    const fs::path& folder = big_folder();
    for (auto _ : state) benchmark::DoNotOptimize(nuvoterminal::files::list(folder));
}
BENCHMARK(BM_FilesList)->Unit(benchmark::kMillisecond);

}  // namespace files_bench
