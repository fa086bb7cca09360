// One frame of the companion as the program draws it on a machine without a
// GPU: her pose, the rig's 50 parts into a scene, the CPU renderer drawing
// what changed into her window's pixels (its documents rasterised once, the
// last frame kept), and, where no compositor runs, the shape of the frame cut
// from its alpha. The element tree around her canvas, the X server's copy of
// the pixels and the shape request are not in it (bench/pet_idle_cpu.sh has
// the whole program and the X server). The goal is well under a millisecond a
// frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/pet/look.h"
#include "src/pet/pet.h"
#include "src/pet/rig.h"
#include "ui/desktop/companion_window.h"
#include "ui/gpu/frame_damage.h"
#include "ui/gpu/software_renderer.h"

namespace pet_frame_bench {

namespace pet = nuvoterminal::pet;

// Her window's pixels at `scale`, drawn frame after frame as her window draws them.
struct Frames {
    explicit Frames(float scale)
        : scale(scale),
          width(uint32_t(pet::kSize.width * scale + 0.5f)),
          height(uint32_t(pet::kSize.height * scale + 0.5f)),
          pixels(size_t(width) * height),
          scene(pet::kSize, scale) {}

    // Draws her at `t` seconds into `mood`; the rows drawn again.
    uint32_t draw(pet::look::Mood mood, double t) {
        auto pose = pet::look::pose(mood, false, t, 100 + t, 0);
        scene.reset(pet::kSize, scale);
        pet::rig::SceneSurface surface(scene);
        rig.paint(pose, surface, {0, pet::kTopRoom});
        ui::gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(pixels.data()), width, height, size_t(width) * 4};
        auto drawn = renderer.draw_changes(scene, target, ui::Rgba::transparent(), memory);
        uint32_t rows = 0;
        if (drawn)
            for (const ui::gpu::PixelRect& r : *drawn) rows += r.height;
        return rows;
    }

    // The frame's alpha, as the window hands it over for the shape.
    const std::vector<uint8_t>& alpha() {
        coverage.resize(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) coverage[i] = uint8_t(pixels[i] >> 24);
        return coverage;
    }

    float scale;
    uint32_t width, height;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> coverage;
    ui::Scene scene;
    pet::rig::Rig rig;
    ui::gpu::SoftwareRenderer renderer{nullptr, nullptr};
    ui::gpu::FrameMemory memory;
};

// Arguments: the scale, and the mood (0 Calm, her look at a prompt; 4 Waiting, hopping).
void BM_PetFrame(benchmark::State& state) {
    Frames frames(float(state.range(0)));
    const auto mood = pet::look::Mood(state.range(1));
    double t = 0;
    uint64_t rows = 0;
    for (auto _ : state) {
        t += 1.0 / 30;
        rows += frames.draw(mood, t);
        benchmark::DoNotOptimize(frames.pixels.data());
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PetFrame)
    ->Args({1, int(pet::look::Mood::Calm)})
    ->Args({2, int(pet::look::Mood::Calm)})
    ->Args({1, int(pet::look::Mood::Waiting)})
    ->Args({2, int(pet::look::Mood::Waiting)})
    ->Unit(benchmark::kMicrosecond);

// The shape of her frames at scale 2, for a desktop without a compositor.
void BM_PetShape(benchmark::State& state) {
    Frames frames(2);
    std::vector<std::vector<uint8_t>> alphas;
    for (int i = 0; i < 30; ++i) {
        frames.draw(pet::look::Mood::Calm, 1 + i / 30.0);
        alphas.push_back(frames.alpha());
    }
    size_t i = 0;
    for (auto _ : state) {
        const auto& alpha = alphas[i++ % alphas.size()];
        benchmark::DoNotOptimize(ui::desktop::covered_rects(alpha, frames.width, frames.height, 96));
    }
}
BENCHMARK(BM_PetShape)->Unit(benchmark::kMicrosecond);

}  // namespace pet_frame_bench
