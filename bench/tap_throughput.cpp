// What watching a session's stream costs: the engine's parse with the tap as
// its observer against the engine alone, on plain text and on a shell
// session's output dense with prompt marks, titles and folder reports.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "src/term/stream/tap/tap.h"
#include "ui/base/log.h"
#include "vt/term.h"

namespace tap_throughput {

using nuvoterminal::term::pty::PtyEvent;
using nuvoterminal::term::tap::Tap;

// state.range(0): 0 the engine alone, 1 the engine watched by the tap.
void run(benchmark::State& state, const std::string& chunk) {
    ui::log::set_filter("nuvoterminal=off");
    vt::Term term(vt::TermSize{200, 50}, vt::Options{}, nullptr);
    const bool watched = state.range(0) != 0;
    if (watched) term.set_observer(std::make_shared<Tap>([](PtyEvent) { return true; }, 1));
    for (auto _ : state) {
        term.advance(chunk);
        benchmark::DoNotOptimize(term.cursor());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
    state.SetLabel(watched ? "engine+tap" : "engine");
}

void BM_TapPlainText(benchmark::State& state) {
    std::string chunk;
    while (chunk.size() < 64 * 1024) chunk += "drwxr-xr-x  2 user user  4096 Dec 12 14:00 folder-name\r\n";
    run(state, chunk);
}
BENCHMARK(BM_TapPlainText)->Arg(0)->Arg(1);

void BM_TapMarkedSession(benchmark::State& state) {
    std::string chunk;
    while (chunk.size() < 64 * 1024) {
        chunk +=
            "\x1b]133;D;0\x07\x1b]7;file:///home/user/src\x07\x1b]2;src\x07\x1b]133;A\x07user@host src$ "
            "\x1b]133;B\x07ls -l\r\n\x1b]133;C\x07\x1b]2;ls -l\x07";
        for (int i = 0; i < 5; ++i) chunk += "-rw-r--r-- 1 user user 1234 Dec 12 file.txt\r\n";
    }
    run(state, chunk);
}
BENCHMARK(BM_TapMarkedSession)->Arg(0)->Arg(1);

}  // namespace tap_throughput
