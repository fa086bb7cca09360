#include <benchmark/benchmark.h>
// Keeps the benchmark binary present while the real benchmarks are written.
static void BM_Nothing(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Nothing);
