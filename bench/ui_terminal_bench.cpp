// The drawing path of a terminal frame: a 240 × 70 grid of coloured text.
//
// BM_TerminalScene: CPU time to shape every row (cells forced to the font's
// advance, layouts cached across frames) and build the scene: backgrounds per
// run, then glyphs. Goal: well under 2 ms per frame, leaving room for layout.
// BM_TerminalShape: CPU time to shape every row afresh, as after a scroll that
// brings 70 new rows: the face of each cluster is chosen, then HarfBuzz shapes
// each run of one face. Goal: under 2 ms per frame.
// BM_TerminalRedraw: full redraws of that scene at 1600 × 1000 through the
// OpenGL renderer on the offscreen (EGL surfaceless) context, which is Mesa's
// software renderer where there is no GPU. Goal: 60 frames per second.
// BM_TerminalWindowRedraw: the same into a real 1600 × 1000 window on $DISPLAY,
// shown with a buffer swap (with a software renderer, a copy to the X server).

#include <benchmark/benchmark.h>

#include "terminal_grid.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ui/backend/headless/egl_context.h"
#include "ui/backend/sdl/sdl_platform.h"
#include "ui/gpu/renderer.h"
#include "ui/gpu/scene.h"
#include "ui/gpu/text_paint.h"
#include "ui/text/font_files.h"
#include "ui/text/text_system.h"

namespace ui_terminal_bench {

using bench::Grid;
using bench::kColumns;
using bench::kRows;
using bench::make_grid;
constexpr float kFontSize = 11;

void make_text_system_into(ui::TextSystem& text) {
    if (auto mono = ui::test::read_font(ui::test::kDejaVuMono)) {
        std::vector<ui::AssetBytes> blobs{*mono};
        (void)text.add_fonts(blobs);
    }
}

std::shared_ptr<ui::TextSystem> make_text_system() {
    auto text = std::make_shared<ui::TextSystem>();
    make_text_system_into(*text);
    return text;
}

// Rows of shell-like output with a colour change every 8 to 20 cells and a
// background on some runs, as ls --color or a syntax-highlighted file gives.

void build_scene(ui::TextSystem& text, const Grid& g, float cell, float line, ui::Scene& scene) {
    scene.fill({{0, 0}, scene.viewport()}, ui::Rgba::hex(0x1e1f29ff));
    for (int r = 0; r < kRows; ++r) {
        float y = line * float(r);
        for (auto [start, cols] : g.backgrounds[size_t(r)])
            scene.fill({{cell * float(start), y}, {cell * float(cols), line}}, ui::Rgba::hex(0x33467cff));
        ui::ShapedLine shaped = text.shape_line(g.rows[size_t(r)], kFontSize, g.runs[size_t(r)], cell);
        (void)ui::paint_text(scene, shaped, {0, y}, line);
    }
}

void BM_TerminalScene(benchmark::State& state) {
    auto text = make_text_system();
    Grid g = make_grid();
    ui::FontId id = text->resolve_font(ui::Font{.family = "DejaVu Sans Mono"});
    float cell = std::round(text->advance(id, kFontSize, U'M').value().width);
    float line = 14;
    ui::Scene scene({cell * kColumns, line * kRows}, 1);
    for (auto _ : state) {
        scene.reset({cell * kColumns, line * kRows}, 1);
        build_scene(*text, g, cell, line, scene);
        benchmark::DoNotOptimize(scene.entries().data());
        text->finish_frame();
    }
    state.counters["primitives"] = double(scene.size());
}
BENCHMARK(BM_TerminalScene)->Unit(benchmark::kMicrosecond);

void BM_TerminalShape(benchmark::State& state) {
    auto text = make_text_system();
    Grid g = make_grid();
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r) {
            auto layout = text->layout_line(g.rows[size_t(r)], kFontSize, g.runs[size_t(r)], 7.0f);
            benchmark::DoNotOptimize(layout.get());
        }
        // Two frame ends evict every layout, so the next pass shapes anew.
        text->finish_frame();
        text->finish_frame();
    }
}
BENCHMARK(BM_TerminalShape)->Unit(benchmark::kMicrosecond);

void BM_TerminalRedraw(benchmark::State& state) {
    auto ctx = ui::headless::EglContext::create();
    if (!ctx) {
        state.SkipWithError("no surfaceless EGL");
        return;
    }
    auto text = make_text_system();
    auto renderer = ui::gpu::Renderer::create(text, nullptr, &ui::headless::EglContext::proc_address);
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    Grid g = make_grid();
    float cell = 1600.0f / kColumns, line = 1000.0f / kRows;
    ui::Scene scene({1600, 1000}, 1);
    build_scene(*text, g, cell, line, scene);
    (*ctx)->bind_target(1600, 1000);
    for (auto _ : state) {
        (void)(*renderer)->draw(scene, 1600, 1000);
        (*ctx)->finish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = double((*renderer)->last_frame().draw_calls);
}
BENCHMARK(BM_TerminalRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TerminalWindowRedraw(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set");
        return;
    }
    auto platform = ui::sdl::SdlPlatform::create();
    if (!platform) {
        state.SkipWithError("no SDL video");
        return;
    }
    auto text = (*platform)->text_system();
    make_text_system_into(*text);
    auto window = (*platform)->open_window(ui::WindowOptions{.title = "nuvo-bench", .size = {1600, 1000}});
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    ui::PlatformWindow& w = **window;
    Grid g = make_grid();
    ui::Size size = w.content_size();
    float cell = size.width / kColumns, line = size.height / kRows;
    ui::Scene scene(size, w.scale_factor());
    build_scene(*text, g, cell, line, scene);
    for (auto _ : state)
        if (!w.draw(scene)) {
            state.SkipWithError("drawing failed");
            break;
        }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TerminalWindowRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ui_terminal_bench
