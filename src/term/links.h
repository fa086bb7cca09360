#pragma once
// The link under the pointer: the program's OSC 8 hyperlink on the cell, or a
// web address written as text around it. The caller holds the emulator lock.

#include <cstdint>
#include <optional>
#include <string>

namespace vt {
class Term;
}

namespace nuvoterminal::term::links {

// The URI at (line, column), or none. Lines: 0 is the top of the live screen, negative lines are scrollback.
std::optional<std::string> link_at(const vt::Term& term, uint32_t column, int32_t line);

}  // namespace nuvoterminal::term::links
