// The kit's diff viewer on a 10,000-line source file, through whole frames
// (render, layout, prepaint and paint into the scene) on a headless window
// with the kit's fonts:
// - BM_DiffViewerOpen: the frame that opens a diff: the viewer made from the
//   stretches (counts, language), its rows worked out, and the first frame
//   laid out and painted, in a new window with no shaped text cached.
//   Goal: under 100 ms. Cases: a file edited in 200 places (hunks with word
//   marks between folded runs) in both layouts, and a new file whose 10,000
//   lines are all added (one hunk: the most rows). Also 40 changed lines of
//   minified code, 20,000 bytes and some 5,000 tokens each, marked word by
//   word: rows show at most rows::kShownBytes of a line, so this stays
//   bounded however long the lines are (about 70 ms).
// - BM_DiffViewerScroll: a frame of the new file's diff scrolled by a page
//   (the owner rebuilds the viewer every frame). No goal; the cost of a
//   scrolled frame.
// - BM_DiffViewerHuge: a diff just under the readers' line limit, 480,000
//   lines (240,000 removed beside 240,000 added, one hunk): the frame that
//   opens it in either layout, the frame that switches its layout, and a
//   scrolled frame. Goal: no frame over 50 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "components/assets/assets.h"
#include "components/git/diff/diff.h"
#include "components/git/viewer/viewer.h"
#include "components/theme/theme.h"
#include "ui/app/test_app.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace kit_git_bench {

using nuvo_component::git::DiffLayout;
using nuvo_component::git::DiffViewer;
using nuvo_component::git::diff::Stretch;
using Stretches = std::shared_ptr<const std::vector<Stretch>>;

constexpr std::size_t kLines = 10'000;

std::string code_line(std::mt19937& rng, std::size_t i) {
    static const char* const kWords[] = {"value", "count", "return", "if",     "for",  "auto",
                                         "const", "index", "result", "buffer", "size", "next",
                                         "(",     ")",     "=",      "+",      ";",    "\"text\""};
    std::string s(4 * (rng() % 4), ' ');
    const std::size_t words = 2 + rng() % 8;
    for (std::size_t w = 0; w < words; ++w) s += std::string(kWords[rng() % std::size(kWords)]) + " ";
    return s + std::to_string(i) + ";\n";
}

// 10,000 lines edited in 200 places: one word changed, a line added or removed.
Stretches edited() {
    std::mt19937 rng(7);
    std::string old_text, new_text;
    for (std::size_t i = 0; i < kLines; ++i) {
        const std::string line = code_line(rng, i);
        old_text += line;
        if (i % 50 != 25) {
            new_text += line;
            continue;
        }
        switch ((i / 50) % 3) {
            case 0: new_text += "    changed " + line; break;
            case 1: new_text += line + code_line(rng, kLines + i); break;
            case 2: break;
        }
    }
    return std::make_shared<const std::vector<Stretch>>(nuvo_component::git::diff::diff(old_text, new_text, 3));
}

Stretches added() {
    std::mt19937 rng(8);
    std::string text;
    for (std::size_t i = 0; i < kLines; ++i) text += code_line(rng, i);
    return std::make_shared<const std::vector<Stretch>>(nuvo_component::git::diff::diff("", text, 3));
}

struct Harness {
    ui::headless::TestApp t;
    std::shared_ptr<ui::TextSystem> text = std::make_shared<ui::TextSystem>();
    std::unique_ptr<ui::Window> window;

    Harness() {
        (void)nuvo_component::assets::load_fonts(*text);
        nuvo_component::theme::Theme::init(t.app());
        fresh_window();
    }
    void fresh_window() {
        window = std::make_unique<ui::Window>(t.app(), ui::WindowConfig{.size = {900, 700}, .text_system = text});
    }
    void show(const Stretches& s, DiffLayout layout) {
        window->set_root([s, layout](ui::Window&, ui::App&) -> ui::AnyElement {
            DiffViewer v = DiffViewer::from_stretches("git-diff-lines", "src/engine/buffer.cpp", s);
            v.layout(layout);
            return ui::div().size_full().child(std::move(v));
        });
    }
    void frame() {
        window->refresh();
        window->draw();
        text->finish_frame();
    }
    // Drops every shaped line: two frames with nothing to shape.
    void forget_text() {
        window->set_root([](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div(); });
        frame();
        frame();
    }
};

void open(benchmark::State& state, const Stretches& stretches, DiffLayout layout) {
    Harness h;
    std::size_t rows = 0;
    for (const Stretch& s : *stretches) rows += nuvo_component::git::diff::lines_of(s).size();
    for (auto _ : state) {
        state.PauseTiming();
        h.forget_text();
        h.fresh_window();
        state.ResumeTiming();
        h.show(stretches, layout);
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
    state.counters["stretches"] = double(stretches->size());
    state.counters["lines"] = double(rows);
}

// Minified code: 40 changed lines of 20,000 bytes, some 5,000 tokens each, marked word by word.
Stretches long_lines(size_t bytes = 20'000) {
    std::string old_text, new_text;
    for (int l = 0; l < 40; ++l) {
        std::string a, b;
        for (int t = 0; a.size() < bytes; ++t) {
            a += "v" + std::to_string(t) + "=" + std::to_string(l) + ";";
            b += "v" + std::to_string(t) + "=" + std::to_string(t % 7 ? l : l + 1) + ";";
        }
        old_text += a + "\n";
        new_text += b + "\n";
    }
    auto stretches = nuvo_component::git::diff::diff(old_text, new_text, 3);
    for (Stretch& s : stretches) nuvo_component::git::diff::mark_words(nuvo_component::git::diff::lines_of(s));
    return std::make_shared<const std::vector<Stretch>>(std::move(stretches));
}

void BM_DiffViewerOpen_Edited_Unified(benchmark::State& state) { open(state, edited(), DiffLayout::Unified); }
void BM_DiffViewerOpen_Edited_Split(benchmark::State& state) { open(state, edited(), DiffLayout::Split); }
void BM_DiffViewerOpen_NewFile_Unified(benchmark::State& state) { open(state, added(), DiffLayout::Unified); }
void BM_DiffViewerOpen_NewFile_Split(benchmark::State& state) { open(state, added(), DiffLayout::Split); }
BENCHMARK(BM_DiffViewerOpen_Edited_Unified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffViewerOpen_Edited_Split)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffViewerOpen_NewFile_Unified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffViewerOpen_NewFile_Split)->Unit(benchmark::kMillisecond);
void BM_DiffViewerOpen_LongLines(benchmark::State& state) {
    open(state, long_lines(state.range(0)), DiffLayout::Unified);
}
BENCHMARK(BM_DiffViewerOpen_LongLines)->Arg(20000)->Unit(benchmark::kMillisecond);

// Each iteration scrolls the shown diff by 600 px, turning at either end of
// its `end` px, and draws the frame.
void scroll_back_and_forth(benchmark::State& state, Harness& h, float end) {
    float step = -600;
    float at = 0;
    for (auto _ : state) {
        if (at - step > end || at - step < 0) step = -step;
        at -= step;
        h.window->dispatch_input(ui::ScrollWheelEvent{{450, 400}, {0, step}, true, {}});
        h.t.run_until_parked();
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
}

void BM_DiffViewerScroll(benchmark::State& state) {
    Harness h;
    const Stretches stretches = added();
    h.show(stretches, DiffLayout::Unified);
    h.frame();
    scroll_back_and_forth(state, h, float(kLines) * 17 - 700);
}
BENCHMARK(BM_DiffViewerScroll)->Unit(benchmark::kMicrosecond);

// 480,000 lines of code, each replaced: half removed, half added, one hunk.
Stretches huge() {
    constexpr std::size_t kHalf = 240'000;
    std::mt19937 rng(9);
    nuvo_component::git::diff::Hunk hunk{"@@ -1,240000 +1,240000 @@", {}};
    hunk.lines.reserve(2 * kHalf);
    using nuvo_component::git::diff::LineKind;
    for (std::size_t i = 0; i < kHalf; ++i) {
        std::string line = code_line(rng, i);
        line.pop_back();
        hunk.lines.push_back({i + 1, std::nullopt, {}, std::move(line), LineKind::Removed});
    }
    for (std::size_t i = 0; i < kHalf; ++i) {
        std::string line = code_line(rng, kHalf + i);
        line.pop_back();
        hunk.lines.push_back({std::nullopt, i + 1, {}, std::move(line), LineKind::Added});
    }
    return std::make_shared<const std::vector<Stretch>>(std::vector<Stretch>{std::move(hunk)});
}

const Stretches& huge_diff() {
    static const Stretches made = huge();
    return made;
}

void BM_DiffViewerHugeOpen(benchmark::State& state) {
    // A diff made anew for every frame, as a diff the panel reads is: nothing of it is known before.
    const auto layout = static_cast<DiffLayout>(state.range(0));
    Harness h;
    for (auto _ : state) {
        state.PauseTiming();
        h.forget_text();
        h.fresh_window();
        const Stretches fresh = std::make_shared<const std::vector<Stretch>>(*huge_diff());
        state.ResumeTiming();
        h.show(fresh, layout);
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
}
BENCHMARK(BM_DiffViewerHugeOpen)->Arg(0)->Arg(1)->ArgName("split")->Unit(benchmark::kMillisecond);

void BM_DiffViewerHugeSwitchLayout(benchmark::State& state) {
    Harness h;
    const Stretches& stretches = huge_diff();
    DiffLayout layout = DiffLayout::Unified;
    h.show(stretches, layout);
    h.frame();
    for (auto _ : state) {
        // Each switch is to a layout not shown before with this diff: its rows are worked out anew.
        state.PauseTiming();
        const Stretches fresh = std::make_shared<const std::vector<Stretch>>(*stretches);
        h.show(fresh, layout);
        h.frame();
        layout = layout == DiffLayout::Unified ? DiffLayout::Split : DiffLayout::Unified;
        state.ResumeTiming();
        h.show(fresh, layout);
        h.frame();
        benchmark::DoNotOptimize(h.window->scene().size());
    }
}
BENCHMARK(BM_DiffViewerHugeSwitchLayout)->Unit(benchmark::kMillisecond);

void BM_DiffViewerHugeScroll(benchmark::State& state) {
    Harness h;
    h.show(huge_diff(), static_cast<DiffLayout>(state.range(0)));
    h.frame();
    scroll_back_and_forth(state, h, 480'000.0f * 17 - 700);
}
BENCHMARK(BM_DiffViewerHugeScroll)->Arg(0)->Arg(1)->ArgName("split")->Unit(benchmark::kMillisecond);

}  // namespace kit_git_bench
