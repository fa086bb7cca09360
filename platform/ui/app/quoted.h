#pragma once
// Outside text shown safely in a log line or a message: in double quotes, with
// quotes, backslashes and control characters escaped, so a file name or a
// program's title cannot forge a line or move the terminal's cursor.

#include <string>
#include <string_view>

namespace ui {

// "\"a\\\"b\\n\"" for a"b and a newline; other controls as \u{1b}.
std::string quoted(std::string_view text);

// The same escapes for controls, nothing added: for a line that carries what
// another program said.
std::string escape_controls(std::string_view text);

}  // namespace ui
