// The Files panel opening a folder of 20,000 files, outside any Git work tree,
// through whole frames on a headless window with the kit's fonts:
// - BM_FilesOpenFolder: a new panel is shown the folder, its read and Git
//   query run (on this thread, as the headless dispatcher runs background
//   jobs when parked), and the frame that shows the tree is drawn: list,
//   sort, keys, the query's git, render and layout. Goal: under 100 ms.
// - BM_FilesFrame: one more frame of the same panel with the listing held:
//   the tree's nodes rebuilt from it and laid out (no goal; the UI thread's
//   share of the above).
// - BM_FilesList: `list` alone on the same folder (no goal).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "components/assets/assets.h"
#include "components/theme/theme.h"
#include "src/files/files.h"
#include "ui/app/test_app.h"
#include "ui/app/view.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace {

namespace fs = std::filesystem;
using nuvoterminal::files::Files;

// Names of mixed case and length, so the sort has real work.
struct BigFolder {
    fs::path path;
    BigFolder() {
        std::string name = (fs::temp_directory_path() / "nuvo-files-bench-XXXXXX").string();
        if (::mkdtemp(name.data())) path = name;
        for (int i = 0; i < 20000; ++i) {
            const std::string file = (i % 3 ? "file-" : "File_") + std::to_string((i * 7919) % 20000) + ".txt";
            std::ofstream(path / file) << "";
        }
    }
    ~BigFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

const fs::path& big_folder() {
    static const BigFolder folder;
    return folder.path;
}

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
        files.update(t.app(), [&](Files& f, ui::Context<Files>& cx) { f.show(folder, cx); });
        t.run_until_parked();
        frame();
    }
    void frame() {
        window->refresh();
        window->draw();
        text->finish_frame();
    }
};

void BM_FilesOpenFolder(benchmark::State& state) {
    const fs::path& folder = big_folder();
    Harness h;
    h.frame();
    for (auto _ : state) {
        h.open(folder);
        benchmark::DoNotOptimize(h.window->scene().size());
    }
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

void BM_FilesList(benchmark::State& state) {
    const fs::path& folder = big_folder();
    for (auto _ : state) benchmark::DoNotOptimize(nuvoterminal::files::list(folder));
}
BENCHMARK(BM_FilesList)->Unit(benchmark::kMillisecond);

}  // namespace
