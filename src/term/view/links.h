#pragma once
// The link under the pointer: the program's OSC 8 hyperlink on the cell, or a
// web address written as text around it. The caller holds the emulator lock.

#include <cstdint>
#include <optional>
#include <string>

#include "vt/point.h"

namespace vt {
class Term;
}

namespace nuvoterminal::term::links {

// The URI at (line, column), or none. Lines: 0 is the top of the live screen, negative lines are scrollback.
std::optional<std::string> link_at(const vt::Term& term, uint32_t column, int32_t line);

// A link and the cells it covers, first to last (inclusive, in reading order).
struct Span {
    std::string uri;
    vt::Point first;
    vt::Point last;
    friend bool operator==(const Span&, const Span&) = default;
};

// The link at (line, column) with its cells: the run of cells carrying the
// same program link, or the cells of the address written as text.
std::optional<Span> span_at(const vt::Term& term, uint32_t column, int32_t line);

// Why a link from a program's output is not handed to the desktop's opener.
// Programs write these links, so only kinds that show a page, start a mail or
// open a document are opened; nothing that runs a program or reads as an option.
enum class Refusal : uint8_t {
    Control,     // a control character
    Dash,        // a leading "-", which an opener could read as an option
    Scheme,      // not http, https, mailto or file
    NoFile,      // a file URI whose local file does not exist (or is not on this machine)
    Executable,  // a file URI of a file that may be run
    Launcher,    // a file URI of a .desktop launcher
};

std::string_view describe(Refusal refusal);

// None when the link may be opened.
std::optional<Refusal> refusal(std::string_view uri);

}  // namespace nuvoterminal::term::links
