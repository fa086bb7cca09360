// The kit's lists at the sizes the Files panel and the settings window can
// meet, through whole frames (render, layout, prepaint and paint into the
// scene) on a headless window with the kit's fonts:
// - BM_TreePageScroll: a tree of 100,000 nodes, 10,000 folders open (every row
//   visible), scrolled by one page per frame. Goal: under 2 ms per frame.
// - BM_TreeOpenFolder: the frame that opens a folder of 100,000 children.
//   Goal: under 20 ms.
// - BM_FontFilter: a font picker's list of 2,000 families filtered by one
//   typed character, the frame that shows it. Goal: under 5 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "components/assets/assets.h"
#include "components/forms/combobox.h"
#include "components/forms/text/text_input.h"
#include "components/lists/tree/tree.h"
#include "components/theme/theme.h"
#include "ui/app/test_app.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace kit_lists_bench {

using nuvo_component::SharedString;
using nuvo_component::lists::tree::Tree;
using nuvo_component::lists::tree::TreeNode;

struct Harness {
    ui::headless::TestApp t;
    std::shared_ptr<ui::TextSystem> text = std::make_shared<ui::TextSystem>();
    std::unique_ptr<ui::Window> window;

    explicit Harness(ui::Size size) {
        (void)nuvo_component::assets::load_fonts(*text);
        nuvo_component::theme::Theme::init(t.app());
        window = std::make_unique<ui::Window>(t.app(), ui::WindowConfig{.size = size, .text_system = text});
    }
    void frame() {
        window->refresh();
        window->draw();
        text->finish_frame();
    }
};

// A project folder of 10,000 folders of 9 files each: 100,001 nodes, as the
// Files panel shows one root.
std::vector<TreeNode> wide_forest(std::vector<SharedString>& open) {
    std::vector<TreeNode> folders;
    folders.reserve(10000);
    open.push_back("project");
    for (int f = 0; f < 10000; ++f) {
        std::string folder = "folder " + std::to_string(f);
        std::vector<TreeNode> files;
        files.reserve(9);
        for (int i = 0; i < 9; ++i) {
            TreeNode n(folder + "/file " + std::to_string(i) + ".txt", "file " + std::to_string(i) + ".txt");
            n.icon = nuvo_component::primitives::icon::IconName::File;
            files.push_back(std::move(n));
        }
        TreeNode dir(folder, folder);
        dir.icon = nuvo_component::primitives::icon::IconName::Folder;
        folders.push_back(std::move(dir.children(std::move(files))));
        open.push_back(folder);
    }
    std::vector<TreeNode> roots;
    roots.push_back(TreeNode("project", "project").children(std::move(folders)));
    return roots;
}

void BM_TreePageScroll(benchmark::State& state) {
    Harness h({320, 800});
    std::vector<SharedString> open;
    const std::vector<TreeNode> roots = wide_forest(open);
    h.window->set_root(
        [&](ui::Window&, ui::App&) -> ui::AnyElement { return Tree("files", roots).open(open).size_full(); });
    h.frame();
    float step = -800;  // a page down, back up at either end
    float at = 0;
    const float end = 100001.0f * 28 - 800;
    for (auto _ : state) {
        if (at - step > end || at - step < 0) step = -step;
        at -= step;
        h.window->dispatch_input(ui::ScrollWheelEvent{{160, 400}, {0, step}, true, {}});
        h.t.run_until_parked();
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
    state.counters["primitives"] = double(h.window->scene().size());
}
BENCHMARK(BM_TreePageScroll)->Unit(benchmark::kMicrosecond);

// The same tree when a frame must walk all rows again: one folder opens or
// closes each frame (no goal; the cost of such a click in this tree).
void BM_TreeFrameThatWalks(benchmark::State& state) {
    Harness h({320, 800});
    std::vector<SharedString> open;
    const std::vector<TreeNode> roots = wide_forest(open);
    h.window->set_root(
        [&](ui::Window&, ui::App&) -> ui::AnyElement { return Tree("files", roots).open(open).size_full(); });
    h.frame();
    const SharedString last = open.back();
    for (auto _ : state) {
        if (open.back() == last) {
            open.pop_back();
        } else {
            open.push_back(last);
        }
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
}
BENCHMARK(BM_TreeFrameThatWalks)->Unit(benchmark::kMicrosecond);

void BM_TreeOpenFolder(benchmark::State& state) {
    Harness h({320, 800});
    std::vector<TreeNode> files;
    files.reserve(100000);
    for (int i = 0; i < 100000; ++i) files.emplace_back("big/" + std::to_string(i), "file " + std::to_string(i));
    std::vector<TreeNode> roots;
    roots.push_back(TreeNode("big", "big").children(std::move(files)));
    std::vector<SharedString> open;
    h.window->set_root(
        [&](ui::Window&, ui::App&) -> ui::AnyElement { return Tree("files", roots).open(open).size_full(); });
    h.frame();
    for (auto _ : state) {
        state.PauseTiming();
        open.clear();
        h.frame();
        open.push_back("big");
        state.ResumeTiming();
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
}
BENCHMARK(BM_TreeOpenFolder)->Unit(benchmark::kMillisecond);

void BM_FontFilter(benchmark::State& state) {
    namespace text = nuvo_component::forms::text;
    Harness h({400, 600});
    std::vector<nuvo_component::forms::options::Choice> families;
    families.reserve(2000);
    for (int i = 0; i < 2000; ++i) {
        std::string name = "Family " + std::to_string(i) + (i % 3 ? " Sans" : " Mono");
        families.emplace_back(name, name);
    }
    auto field = h.t.app().new_entity<text::TextInput>(
        [&](ui::Context<text::TextInput>& cx) { return text::TextInput::create(*h.window, cx); });
    h.window->set_root([&](ui::Window&, ui::App&) -> ui::AnyElement {
        return ui::div().w(ui::px(320)).child(nuvo_component::forms::combobox::Combobox("font", field, families));
    });
    h.frame();
    field.read(h.t.app()).focus_handle().focus(*h.window);
    h.t.run_until_parked();
    h.frame();
    auto type = [&](const char* s) {
        field.update(h.t.app(), [&](text::TextInput& f, ui::Context<text::TextInput>& cx) { f.set_text(s, cx); });
        h.t.run_until_parked();
    };
    for (auto _ : state) {
        state.PauseTiming();
        type("");
        h.frame();
        state.ResumeTiming();
        type("m");
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
}
BENCHMARK(BM_FontFilter)->Unit(benchmark::kMicrosecond);

}  // namespace kit_lists_bench
