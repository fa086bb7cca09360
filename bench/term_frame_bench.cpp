// Time to snapshot a 240x70 screen of mixed styles, as the render does once per frame.
#include "components/theme/color.h"
#include "src/term/paint/frame.h"
#include "vt/term.h"

#include <benchmark/benchmark.h>

#include <string>

namespace term_frame_bench {

using namespace nuvoterminal;
using namespace nuvoterminal::term;

themes::Scheme scheme() {
    themes::Scheme s;
    s.background = nuvo_component::theme::hex_rgb(0x1e1e2e);
    s.foreground = nuvo_component::theme::hex_rgb(0xcdd6f4);
    s.selection_background = nuvo_component::theme::hex_rgb(0x45475a);
    // Multiples of 0x111111 give greys up to 0xffffff at i = 14; the modulo brings i = 15 back to
    // 0x111111, as a factor of 16 would pass 24 bits.
    for (uint32_t i = 0; i < 16; ++i) s.palette[i] = nuvo_component::theme::hex_rgb(0x111111 * (i % 15 + 1));
    return s;
}

void BM_FrameMixedStyles(benchmark::State& state) {
    vt::Term term(vt::TermSize{240, 70}, vt::Options{}, nullptr);
    std::string screen;
    for (int line = 0; line < 70; ++line) {
        for (int word = 0; word < 24; ++word) {
            int k = line * 24 + word;
            // Only case 0 resets, so attributes pile up over five words: the bold set at k = 1
            // lasts through k = 4 and ends at k = 5.
            switch (k % 5) {
                case 0: screen += "\x1b[0m"; break;
                case 1: screen += "\x1b[1;31m"; break;
                case 2: screen += "\x1b[38;5;" + std::to_string(k % 256) + "m"; break;
                case 3: screen += "\x1b[48;2;" + std::to_string(k % 200) + ";40;60m"; break;
                case 4: screen += "\x1b[4;3m"; break;
            }
            // A word takes at most 10 columns (three double-width characters and four more, or
            // "word_1679 "), so 24 of them fit in 240 without wrapping.
            screen += (k % 7 == 0) ? "日本語 x  " : "word_" + std::to_string(k % 10000).substr(0, 4) + " ";
        }
        // A line feed after the 70th line would scroll the first one off the screen.
        if (line < 69) screen += "\r\n";
    }
    term.advance(screen);
    const auto ink = ink::Ink::make(scheme(), term.colors());
    for (auto _ : state) {
        auto f = frame::frame(term, ink, {});
        benchmark::DoNotOptimize(f.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 240 * 70);
}
BENCHMARK(BM_FrameMixedStyles)->Unit(benchmark::kMicrosecond);

}  // namespace term_frame_bench
