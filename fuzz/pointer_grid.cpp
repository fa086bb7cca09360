// Fuzzes what the pointer reads from a grid a program wrote: the link under a
// cell, whether a link may be opened, and where a click moves the shell's
// cursor, over any output (prompt marks and hyperlinks included) and any cell.
// None may crash, read outside the grid, or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/term/click.h"
#include "src/term/links.h"
#include "src/term/prompts.h"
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
    nuvoterminal::term::prompts::Prompts prompts;
    term.advance(prompts.pass(bytes));

    const int32_t line = static_cast<int32_t>(lines) - 1 - back;
    // Off-grid points are the callers' to avoid for the click readers; the link reader checks its own.
    if (auto link = nuvoterminal::term::links::link_at(term, column, line)) {
        (void)nuvoterminal::term::links::refusal(*link);
    }
    (void)nuvoterminal::term::links::refusal(bytes);
    if (line >= term.topmost_line().value && column < term.columns()) {
        (void)nuvoterminal::term::click::press(term, column, line, data[2] & 1);
        (void)nuvoterminal::term::click::arrows(term, column, line);
    }
    return 0;
}
