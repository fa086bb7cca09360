// Time to find the link under a cell, as the pointer does each time it enters
// another cell: on a short line, and in the middle of one logical line that
// wraps over thousands of screen lines (a long line of output with no line feed).
#include "src/term/view/links.h"
#include "vt/term.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace nuvoterminal;

void BM_SpanAtShortLine(benchmark::State& state) {
    vt::Term term(vt::TermSize{200, 50}, vt::Options{}, nullptr);
    term.advance("see https://example.org/some/path?q=1 and more words after it\r\n");
    for (auto _ : state) {
        auto span = term::links::span_at(term, 10, 0);
        benchmark::DoNotOptimize(span);
    }
}
BENCHMARK(BM_SpanAtShortLine)->Unit(benchmark::kMicrosecond);

void BM_SpanAtLongWrappedLine(benchmark::State& state) {
    const auto lines = static_cast<uint32_t>(state.range(0));
    vt::Options options;
    options.scrollback_lines = lines + 100;
    vt::Term term(vt::TermSize{200, 50}, options, nullptr);
    std::string text;
    while (text.size() < std::size_t{lines} * 200) text += "word https://example.org/a/b?c=d ";
    text.resize(std::size_t{lines} * 200 - 1);
    term.advance(text);
    // A cell about halfway up the logical line.
    const int32_t line = -static_cast<int32_t>(lines / 2);
    for (auto _ : state) {
        auto span = term::links::span_at(term, 7, line);
        benchmark::DoNotOptimize(span);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{lines} * 200);
}
BENCHMARK(BM_SpanAtLongWrappedLine)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
