// Link detection: the kit's finder over any line of text, and the session's
// link under the pointer over any screen a program can draw. Links lie inside
// the text, in order, and say what they cover; the pointer's link is one the
// finder reports or the cell's OSC 8 link. Nothing may crash or run away.
//
// Layout of the input: byte 0 and 1 choose the screen's size and the cell
// asked about; the rest is both the line for the finder and the stream drawn.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "components/terminal/links.h"
#include "src/term/view/links.h"
#include "vt/event.h"
#include "vt/term.h"

namespace {

namespace kit = nuvo_component::terminal::links;

struct Silent : vt::EventListener {
    void send_event(vt::Event) override {}
};

[[noreturn]] void bad_link(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void check_line(std::string_view line) {
    std::size_t last_start = 0;
    for (const kit::Link& link : kit::links(line)) {
        if (link.start > link.end || link.end > line.size()) bad_link("a link lies outside its line");
        if (link.start < last_start) bad_link("links are out of order");
        last_start = link.start;
        const std::string_view covered = line.substr(link.start, link.end - link.start);
        if (std::holds_alternative<kit::Url>(link.kind)) {
            if (link.text != covered) bad_link("a URL's text is not what it covers");
            if (kit::trimmed(link.text) != link.text) bad_link("a URL keeps punctuation it trims");
        } else if (!covered.starts_with(link.text)) {
            bad_link("a path's text is not what it covers");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    check_line(text);

    const vt::TermSize screen{2u + data[0] % 60u, 1u + data[1] % 12u};
    vt::Options options;
    options.scrollback_lines = 16;
    vt::Term term(screen, options, std::make_shared<Silent>());
    term.advance(text);
    const uint32_t column = data[0] % screen.columns;
    const int32_t line = static_cast<int32_t>(data[1] % (screen.lines + 4)) - 4;
    if (auto uri = nuvoterminal::term::links::link_at(term, column, line)) {
        if (uri->empty()) bad_link("the link under the pointer is empty");
    }
    return 0;
}
