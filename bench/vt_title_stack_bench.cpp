// A program pushing one long title over and over: ESC ] 2 ; <65000 x A> BEL,
// then CSI 22 t 4096 times (85 KB in all). Reports how long the engine takes
// to read it and the heap it keeps afterwards, alone and watched by the tap as
// in a session (the engine's title stack is the only one).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "src/term/stream/tap/tap.h"
#include "ui/base/log.h"
#include "vt/term.h"

namespace vt_title_stack_bench {

using nuvoterminal::term::pty::PtyEvent;
using nuvoterminal::term::tap::Tap;

std::string title_flood() {
    std::string in = "\x1b]2;" + std::string(65000, 'A') + "\x07";
    for (int i = 0; i < 4096; ++i) in += "\x1b[22t";
    return in;
}

// Large blocks are mapped apart from the arena: both count.
std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// state.range(0): 0 the engine alone, 1 the engine watched by the tap.
void BM_VtTitleStackFlood(benchmark::State& state) {
    ui::log::set_filter("nuvoterminal=off");
    const bool with_tap = state.range(0) != 0;
    const std::string input = title_flood();
    std::size_t retained = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto term = std::make_unique<vt::Term>(vt::TermSize{200, 50}, vt::Options{}, nullptr);
        if (with_tap) term->set_observer(std::make_shared<Tap>([](PtyEvent) { return true; }, 1));
        const std::size_t before = heap_in_use();
        state.ResumeTiming();
        term->advance(input);
        state.PauseTiming();
        const std::size_t after = heap_in_use();
        retained = after > before ? after - before : 0;
        term.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
    state.SetLabel(with_tap ? "tap+engine" : "engine");
    state.counters["heap_kept_KiB"] = static_cast<double>(retained) / 1024.0;
}
BENCHMARK(BM_VtTitleStackFlood)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace vt_title_stack_bench
