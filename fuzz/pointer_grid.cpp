// Fuzzes what the pointer reads from a grid a program wrote: the link under a
// cell and the cells it covers, whether a link may be opened, where a click
// moves the shell's cursor, and a hovered link checked again after more output
// (which may scroll, clear or resize the grid), over any output (prompt marks
// and hyperlinks included) and any cell. None may crash, read outside the
// grid, or hang; a link's cells hold the cell asked about.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/term/stream/prompts.h"
#include "src/term/view/click.h"
#include "src/term/view/links.h"
#include "src/term/view/pointer.h"
#include "ui/base/log.h"
#include "vt/term.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        ui::log::set_filter("nuvoterminal=off");
        return true;
    }();
    (void)quiet;
    // Header: columns, lines, then the cell looked at (column, line back from the bottom).
    if (size < 4) return 0;
    const uint32_t columns = 2 + data[0] % 40;
    const uint32_t lines = 1 + data[1] % 12;
    const uint32_t column = data[2];
    const int32_t back = data[3] % 32;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);

    vt::Options options;
    options.scrollback_lines = 16;
    vt::Term term(vt::TermSize{columns, lines}, options, nullptr);
    // The output in two halves: the hovered link is looked up after the
    // first and checked against the grid after the second.
    const std::string_view first = bytes.substr(0, bytes.size() / 2);
    const std::string_view second = bytes.substr(bytes.size() / 2);
    term.advance(first);

    const int32_t line = static_cast<int32_t>(lines) - 1 - back;
    // Off-grid points are the callers' to avoid for the click readers; the link reader checks its own.
    auto span = nuvoterminal::term::links::span_at(term, column, line);
    if (span) {
        const vt::Point at{vt::Line{line}, vt::Column{column}};
        const vt::Point left{vt::Line{line}, vt::Column{column > 0 ? column - 1 : 0}};
        if (!(span->first <= span->last) ||
            !((span->first <= at && at <= span->last) || (span->first <= left && left <= span->last))) {
            std::abort();
        }
        if (span->first.line < term.topmost_line() || span->last.line > term.bottommost_line() ||
            span->last.column.value >= term.columns()) {
            std::abort();
        }
        (void)nuvoterminal::term::links::refusal(span->uri);
    }
    nuvoterminal::term::pointer::LinkHover hover;
    if (line >= 0 && column < term.columns()) {
        (void)hover.rest(nuvoterminal::term::mouse::Cell{column, static_cast<uint32_t>(line)});
        (void)hover.show(span, term);
    }
    term.advance(second);
    if (data[3] & 0x80) term.resize(vt::TermSize{2u + data[3] % 30u, 1u + data[2] % 9u});
    (void)hover.current(term);
    (void)nuvoterminal::term::links::refusal(bytes);
    if (line >= term.topmost_line().value && line <= term.bottommost_line().value && column < term.columns()) {
        (void)nuvoterminal::term::click::press(term, column, line, data[2] & 1);
        (void)nuvoterminal::term::click::arrows(term, column, line);
    }
    return 0;
}
