#pragma once
// Click to move the shell's cursor: what a plain click on the command line the
// shell reads comes to, read from the grid's prompt and input regions. Either
// an SGR click the shell takes itself, or a count of arrow keys. The caller
// holds the emulator lock.
#include <cstdint>
#include <optional>
#include <string>

namespace vt {
class Term;
}

namespace nuvoterminal::term::click {

// The SGR left press to send for a click at (column, line), rows counted from
// the live screen's top, or from the prompt's first line when `relative`; none
// when the click is off the command line.
std::optional<std::string> press(const vt::Term& term, uint32_t column, int32_t line, bool relative);

// Arrow keys from the cursor to a click at (column, line) on the cursor's
// logical line: positive for Right, negative for Left, 0 for none to send;
// none when the click is off the typed text's line.
std::optional<int64_t> arrows(const vt::Term& term, uint32_t column, int32_t line);

}  // namespace nuvoterminal::term::click
