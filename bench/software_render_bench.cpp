// The software renderer drawing a full window: a 1600 × 1000 frame holding a
// 160 × 48 terminal (coloured runs of text, cell backgrounds per run, a cursor,
// an underline) beside a sidebar of rounded, bordered cards with icons and
// labels, into BGRA memory as a window surface would hold it.
//
// BM_SoftwareTerminalFrame: one whole frame, glyph rasters cached (a steady
// redraw). Goal: a few milliseconds on one core.
// BM_SoftwareTerminalFrameScale2: the same layout at scale factor 2 (3200 × 2000).
// BM_SoftwareTerminalKeyFrame: a frame after a key, drawn by its changes into
// a target that holds the frame before: the same layout with one letter typed
// and the cursor one cell on, then taken back, in turns. What it costs beyond
// the cell's pixels is matching the frame's primitives to the last frame's.
// BM_SoftwareDialogShadows: a 640 × 420 rounded dialog with two soft shadows
// over a plain 1600 × 1000 window, the costliest primitive per pixel.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/gpu/frame_damage.h"
#include "ui/gpu/scene.h"
#include "ui/gpu/software_renderer.h"
#include "ui/gpu/text_paint.h"
#include "ui/text/font_files.h"
#include "ui/text/text_system.h"

namespace software_render_bench {

constexpr int kColumns = 160;
constexpr int kRows = 48;
constexpr float kFontSize = 13;
constexpr float kSidebar = 300;

class Icons : public ui::AssetSource {
public:
    ui::Result<std::optional<ui::AssetBytes>> load(std::string_view) const override {
        static const std::string svg =
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" )"
            R"(stroke="#000" stroke-width="2" stroke-linecap="round"><path d="M4 17l6-6-6-6M12 19h8"/></svg>)";
        return std::optional<ui::AssetBytes>(ui::AssetBytes::owned(std::string_view(svg)));
    }
    ui::Result<std::vector<std::string>> list(std::string_view) const override { return std::vector<std::string>{}; }
};

std::shared_ptr<ui::TextSystem> make_text_system() {
    auto text = std::make_shared<ui::TextSystem>();
    if (auto mono = ui::test::read_font(ui::test::kDejaVuMono)) {
        std::vector<ui::AssetBytes> blobs{*mono};
        (void)text->add_fonts(blobs);
    }
    return text;
}

void build_scene(ui::TextSystem& text, ui::Scene& scene, bool typed = false) {
    static const ui::Rgba palette[] = {ui::Rgba::hex(0xd8dae6ff), ui::Rgba::hex(0x7aa2f7ff), ui::Rgba::hex(0x9ece6aff),
                                       ui::Rgba::hex(0xe0af68ff), ui::Rgba::hex(0xf7768eff), ui::Rgba::hex(0xbb9af7ff)};
    const std::string words = "drwxr-xr-x nuvo staff 4096 Dec 12 14:02 src/ include README.md main.cpp -> ";
    ui::Font mono{.family = "DejaVu Sans Mono"};
    ui::Font bold{.family = "DejaVu Sans Mono", .weight = ui::FontWeight::bold()};
    ui::FontId id = text.resolve_font(mono);
    float cell = std::round(text.advance(id, kFontSize, U'M').value().width);
    float line = std::floor(1000.0f / kRows);

    scene.fill({{0, 0}, {1600, 1000}}, ui::Rgba::hex(0x1e1f29ff));
    // The sidebar: cards with a border, round corners, an icon and two labels.
    scene.fill({{0, 0}, {kSidebar, 1000}}, ui::Rgba::hex(0x16161eff));
    for (int i = 0; i < 9; ++i) {
        ui::Bounds card{{12, 12 + 108.0f * float(i)}, {kSidebar - 24, 96}};
        scene.paint_quad(ui::Quad{.bounds = card,
                                  .background = ui::Rgba::hex(i == 2 ? 0x33467cff : 0x2a2c3bff),
                                  .border_color = ui::Rgba::hex(0x444a66ff),
                                  .border_widths = ui::Edges::all(1),
                                  .corner_radii = ui::Corners::all(10)});
        scene.paint_svg({{card.left() + 12, card.top() + 12}, {20, 20}}, "icons/terminal.svg",
                        ui::Rgba::hex(0x9ece6aff));
        std::string title = "session " + std::to_string(i + 1) + "  ~/projects/nuvo";
        std::vector<ui::TextRun> t{{.len = title.size(), .font = bold, .color = palette[0]}};
        (void)ui::paint_text(scene, text.shape_line(title, 13, t), {card.left() + 40, card.top() + 12}, 20);
        std::string sub = "cargo build --release  12:0" + std::to_string(i);
        std::vector<ui::TextRun> u{{.len = sub.size(), .font = mono, .color = ui::Rgba::hex(0x9aa0b8ff)}};
        (void)ui::paint_text(scene, text.shape_line(sub, 12, u), {card.left() + 12, card.top() + 50}, 18);
    }
    // The terminal: rows of runs, a background on every fifth run.
    float x0 = kSidebar + 8;
    for (int r = 0; r < kRows; ++r) {
        std::string row;
        for (int c = 0; c < kColumns; ++c) row += words[size_t(r * 7 + c) % words.size()];
        std::vector<ui::TextRun> runs;
        float y = 4 + line * float(r);
        int c = 0, k = r;
        while (c < kColumns) {
            int len = std::min(kColumns - c, 8 + (k * 5) % 13);
            runs.push_back({.len = size_t(len), .font = k % 4 == 0 ? bold : mono, .color = palette[k % 6]});
            if (k % 5 == 0)
                scene.fill({{x0 + cell * float(c), y}, {cell * float(len), line}}, ui::Rgba::hex(0x33467cff));
            c += len;
            ++k;
        }
        (void)ui::paint_text(scene, text.shape_line(row, kFontSize, runs, cell), {x0, y}, line);
    }
    if (typed) {
        std::vector<ui::TextRun> t{{.len = 1, .font = mono, .color = palette[0]}};
        (void)ui::paint_text(scene, text.shape_line("k", kFontSize, t, cell), {x0 + cell * 20, 4 + line * 47}, line);
    }
    scene.fill({{x0 + cell * (typed ? 21.0f : 20.0f), 4 + line * 47}, {cell, line}},
               ui::Rgba::hex(0xe0af68ff));  // cursor
    scene.paint_underline({x0, 4 + line * 3 + line - 3}, cell * 12, 1, ui::Rgba::hex(0xf7768eff), true);
}

void run_frames(benchmark::State& state, float scale) {
    auto text = make_text_system();
    ui::gpu::SoftwareRenderer renderer(text, std::make_shared<Icons>());
    ui::Scene scene({1600, 1000}, scale);
    build_scene(*text, scene);
    uint32_t w = uint32_t(1600 * scale), h = uint32_t(1000 * scale);
    std::vector<uint32_t> pixels(size_t(w) * h);
    ui::gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(pixels.data()), w, h, size_t(w) * 4};
    (void)renderer.draw(scene, target);  // rasterises the glyphs once
    for (auto _ : state) {
        (void)renderer.draw(scene, target);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["primitives"] = double(scene.size());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SoftwareTerminalFrame(benchmark::State& state) { run_frames(state, 1); }
BENCHMARK(BM_SoftwareTerminalFrame)->Unit(benchmark::kMillisecond);

void BM_SoftwareTerminalFrameScale2(benchmark::State& state) { run_frames(state, 2); }
BENCHMARK(BM_SoftwareTerminalFrameScale2)->Unit(benchmark::kMillisecond);

void BM_SoftwareTerminalKeyFrame(benchmark::State& state) {
    auto text = make_text_system();
    ui::gpu::SoftwareRenderer renderer(text, std::make_shared<Icons>());
    ui::Scene prompt({1600, 1000}, 1), typed({1600, 1000}, 1);
    build_scene(*text, prompt);
    build_scene(*text, typed, true);
    std::vector<uint32_t> pixels(size_t(1600) * 1000);
    ui::gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(pixels.data()), 1600, 1000, 1600 * 4};
    ui::gpu::FrameMemory memory;
    (void)renderer.draw_changes(prompt, target, ui::Rgba::black(), memory);
    bool key = false;
    size_t rows = 0;
    for (auto _ : state) {
        key = !key;
        auto drawn = renderer.draw_changes(key ? typed : prompt, target, ui::Rgba::black(), memory);
        if (!drawn) {
            state.SkipWithError("the frame was not drawn");
            return;
        }
        for (const auto& r : *drawn) rows += r.height;
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["primitives"] = double(prompt.size());
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SoftwareTerminalKeyFrame)->Unit(benchmark::kMicrosecond);

void BM_SoftwareDialogShadows(benchmark::State& state) {
    ui::gpu::SoftwareRenderer renderer(nullptr, nullptr);
    ui::Scene scene({1600, 1000}, 1);
    scene.fill({{0, 0}, {1600, 1000}}, ui::Rgba::hex(0x1e1f29ff));
    ui::BoxShadow shadows[] = {{.color = ui::Rgba::hex(0x00000080), .offset = {0, 12}, .blur_radius = 32},
                               {.color = ui::Rgba::hex(0x00000060), .offset = {0, 2}, .blur_radius = 6}};
    ui::Bounds dialog{{480, 290}, {640, 420}};
    scene.paint_shadows(dialog, ui::Corners::all(12), shadows);
    scene.fill(dialog, ui::Rgba::hex(0x2a2c3bff), ui::Corners::all(12));
    std::vector<uint32_t> pixels(1600 * 1000);
    ui::gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(pixels.data()), 1600, 1000, 1600 * 4};
    for (auto _ : state) {
        (void)renderer.draw(scene, target);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_SoftwareDialogShadows)->Unit(benchmark::kMillisecond);

}  // namespace software_render_bench
