// Find in scrollback: any pattern (plain or a regular expression, any case and
// word options) over any grid a program can draw, searched again after more
// output. Every match names cells inside the grid, first before last, with
// its bytes inside the searched text; following the old current match names
// a match of the new search. Nothing may crash or run away.
//
// Layout of the input: byte 0 holds the options and the screen's width, byte
// 1 the pattern's length; then the pattern, then the stream drawn (its first
// half before the first search, the rest before the second).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "src/term/view/find.h"
#include "vt/event.h"
#include "vt/term.h"

namespace {

using nuvoterminal::term::find::FindOptions;
using nuvoterminal::term::find::Found;

struct Unheard : vt::EventListener {
    void send_event(vt::Event) override {}
};

[[noreturn]] void bad_find(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void check(const Found& found, const vt::Term& term) {
    if (found.points.size() != found.ranges.size()) bad_find("matches and ranges differ in number");
    const int32_t top = term.topmost_line().value;
    const int32_t bottom = term.bottommost_line().value;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto& cells = found.points[i];
        for (const vt::Point& p : {cells.first, cells.last}) {
            if (p.line.value < top || p.line.value > bottom || p.column.value >= term.columns()) {
                bad_find("a match names a cell outside the grid");
            }
        }
        if (cells.last < cells.first) bad_find("a match ends before it starts");
        const auto& range = found.ranges[i];
        if (range.start > range.end || range.end > found.text.size()) bad_find("a match's bytes lie outside the text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const FindOptions options{.case_ = (data[0] & 1) != 0, .word = (data[0] & 2) != 0, .regex = (data[0] & 4) != 0};
    const uint32_t columns = 2u + (data[0] >> 3);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view pattern = rest.substr(0, std::min<std::size_t>(data[1] % 64, rest.size()));
    const std::string_view stream = rest.substr(pattern.size());

    vt::Options term_options;
    term_options.scrollback_lines = 32;
    vt::Term term(vt::TermSize{columns, 6}, term_options, std::make_shared<Unheard>());
    term.advance(stream.substr(0, stream.size() / 2));
    auto first = Found::search(term, pattern, options);
    if (!first) return 0;
    check(*first, term);

    term.advance(stream.substr(stream.size() / 2));
    auto second = Found::search(term, pattern, options);
    if (!second) bad_find("a pattern searched once is refused the second time");
    check(*second, term);
    if (first->size() > 0) {
        const auto followed = Found::follow(*second, *first, first->size() - 1);
        if (followed && *followed >= second->size()) bad_find("following names no match");
        if (!followed && second->size() > 0) bad_find("following finds nothing among matches");
    }
    return 0;
}
