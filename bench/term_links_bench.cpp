// Time to find the link under a cell, as the pointer does each time it enters
// another cell: on a short line, and in the middle of one logical line that
// wraps over thousands of screen lines (a long line of output with no line
// feed), of words and addresses or of one word a megabyte long. Only the cells
// within reach of the pointer are read, so a megabyte line takes well under a
// millisecond; the copy made under the emulator lock is timed on its own, and
// the finder over a whole megabyte line for scale.
#include "components/terminal/links.h"
#include "src/term/view/links.h"
#include "vt/term.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace term_links_bench {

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

constexpr std::size_t kMegabyte = 1'000'000;

// One logical line of a megabyte: words and addresses, or a single word.
std::unique_ptr<vt::Term> megabyte_line(bool words) {
    vt::Options options;
    options.scrollback_lines = kMegabyte / 200 + 100;
    auto term = std::make_unique<vt::Term>(vt::TermSize{200, 50}, options, nullptr);
    std::string text;
    if (words) {
        while (text.size() < kMegabyte) text += "word https://example.org/a/b?c=d ";
        text.resize(kMegabyte);
    } else {
        text.assign(kMegabyte, 'C');
    }
    term->advance(text);
    return term;
}

// The pointer in the middle of the line: the copy under the lock and the search after it.
void BM_SpanAtMegabyteLine(benchmark::State& state) {
    const auto term = megabyte_line(state.range(0) != 0);
    const int32_t line = -static_cast<int32_t>(kMegabyte / 200 / 2);
    for (auto _ : state) {
        auto span = term::links::span_at(*term, 7, line);
        benchmark::DoNotOptimize(span);
    }
    state.SetLabel(state.range(0) != 0 ? "words and addresses" : "one word");
}
BENCHMARK(BM_SpanAtMegabyteLine)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The part that holds the emulator lock: copying the cells within reach.
void BM_NearbyMegabyteLine(benchmark::State& state) {
    const auto term = megabyte_line(true);
    const int32_t line = -static_cast<int32_t>(kMegabyte / 200 / 2);
    for (auto _ : state) {
        auto near = term::links::nearby(*term, 7, line);
        benchmark::DoNotOptimize(near);
    }
}
BENCHMARK(BM_NearbyMegabyteLine)->Unit(benchmark::kMicrosecond);

// The finder over a whole megabyte line, which the pointer no longer asks for.
void BM_LinksWholeMegabyteLine(benchmark::State& state) {
    const std::string text(kMegabyte, 'C');
    for (auto _ : state) {
        auto found = nuvo_component::terminal::links::links(text);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kMegabyte});
}
BENCHMARK(BM_LinksWholeMegabyteLine)->Unit(benchmark::kMillisecond);

}  // namespace term_links_bench
