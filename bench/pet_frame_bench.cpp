// One frame of the companion: her pose, the rig's 50 parts into a scene, and
// the CPU renderer drawing her window (its documents rasterised once, as in
// the program). The goal is well under a millisecond a frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/pet/look.h"
#include "src/pet/pet.h"
#include "src/pet/rig.h"
#include "ui/desktop/companion_window.h"
#include "ui/gpu/software_renderer.h"

namespace {

namespace pet = nuvoterminal::pet;

void BM_PetFrame(benchmark::State& state) {
    const float scale = float(state.range(0));
    pet::rig::Rig rig;
    ui::gpu::SoftwareRenderer renderer(nullptr, nullptr);
    const uint32_t w = uint32_t(pet::kSize.width * scale + 0.5f), h = uint32_t(pet::kSize.height * scale + 0.5f);
    std::vector<uint32_t> pixels(size_t(w) * h);
    ui::gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(pixels.data()), w, h, size_t(w) * 4};
    ui::Scene scene(pet::kSize, scale);
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 30;
        auto pose = pet::look::pose(pet::look::Mood::Waiting, false, t, 100 + t, 0);
        scene.reset(pet::kSize, scale);
        pet::rig::SceneSurface surface(scene);
        rig.paint(pose, surface, {0, pet::kTopRoom});
        auto drawn = renderer.draw(scene, target);
        benchmark::DoNotOptimize(drawn);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PetFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The shape of a frame, for a desktop without a compositor.
void BM_PetShape(benchmark::State& state) {
    const uint32_t w = 224, h = 247;
    std::vector<uint8_t> alpha(size_t(w) * h, 0);
    for (uint32_t y = 40; y < h; ++y)
        for (uint32_t x = 30 + y % 7; x < 190 - y % 5; ++x) alpha[size_t(y) * w + x] = 255;
    for (auto _ : state) benchmark::DoNotOptimize(ui::desktop::covered_rects(alpha, w, h, 96));
}
BENCHMARK(BM_PetShape)->Unit(benchmark::kMicrosecond);

}  // namespace
