#pragma once
// The link under the pointer: the program's OSC 8 hyperlink on the cell, or a
// web address written as text around it; and whether a link may be opened,
// and as what.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vt/point.h"

namespace vt {
class Term;
}

namespace nuvoterminal::term::links {

// A link and the cells it covers, first to last (inclusive, in reading order).
struct Span {
    std::string uri;
    vt::Point first;
    vt::Point last;
    friend bool operator==(const Span&, const Span&) = default;
};

// The most cells read on either side of the cell under the pointer. A line of
// output can be megabytes long; an address longer than this is not found.
inline constexpr uint32_t kReach = 4096;

// What the link search needs from the grid, copied out under the emulator
// lock so that the search itself runs without it: the program's link on the
// cell with the run of cells carrying it, or else the text of up to kReach
// cells on either side of the cell within its logical line, with the grid
// point where each character starts.
struct Nearby {
    std::optional<Span> program;
    std::string text;
    std::vector<std::pair<std::size_t, vt::Point>> starts;
    std::size_t offset = 0;  // where the cell's character starts in `text`
    vt::Point point;
    bool cut_front = false;  // the logical line goes on before `text`
    bool cut_back = false;   // and after it
};

// The caller holds the emulator lock. None off the grid. Lines: 0 is the top
// of the live screen, negative lines are scrollback.
std::optional<Nearby> nearby(const vt::Term& term, uint32_t column, int32_t line);

// The link in what was copied: the program's, or a web address written as
// text across the cell. Needs no lock.
std::optional<Span> span_in(const Nearby& nearby);

// Whether the grid still shows `span` as it was found: the program's link on
// its first cell, or the address as the text of its cells. The grid may have
// changed while the search ran without the lock. The caller holds the lock.
bool shown(const vt::Term& term, const Span& span);

// Both steps in one, for callers that hold the lock throughout.
std::optional<Span> span_at(const vt::Term& term, uint32_t column, int32_t line);
// The URI at (line, column), or none.
std::optional<std::string> link_at(const vt::Term& term, uint32_t column, int32_t line);

// Why a link from a program's output is not handed to the desktop's opener.
// Programs write these links, so only kinds that show a page, start a mail or
// open a file on this machine are handed over, and nothing that reads as an
// option; the opener then opens folders and documents alone.
enum class Refusal : uint8_t {
    Control,     // a control character
    Dash,        // a leading "-", which an opener could read as an option
    Scheme,      // not http, https, mailto or file
    NoFile,      // a file URI whose local file does not exist
    Unreached,   // a file URI whose local file could not be looked at (a mount lost, a loop of links)
    Elsewhere,   // a file URI of a file on another machine
    Launcher,    // a file URI of a .desktop launcher
    Query,       // a file URI with a query or a fragment
    DotSegment,  // a file URI with a "." or ".." segment
    MailField,   // a mailto URI with a field other than subject, body, cc and bcc
};

// Why, as the log says it.
std::string_view describe(Refusal refusal);
// Why, as the window tells the user who clicked the link.
std::string_view explained(Refusal refusal);

// What the desktop's opener is given for a link it may open: a web or mail
// address as written, or a file URI's file as the canonical path that was
// checked, so that what opens is what was checked.
enum class TargetKind : uint8_t { Address, File };
struct Target {
    TargetKind kind;
    std::string text;
    friend bool operator==(const Target&, const Target&) = default;
};

// Reads the file system for a file URI.
std::expected<Target, Refusal> target(std::string_view uri);

// The path on this machine of a file URI whose check reads the file system
// (`target`), as the URI names it; none for any other link, which is checked
// without reading it.
std::optional<std::string> file_path(std::string_view uri);

// None when the link may be opened.
std::optional<Refusal> refusal(std::string_view uri);

}  // namespace nuvoterminal::term::links
