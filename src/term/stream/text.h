#pragma once
// Program-supplied text made safe to show, and the status line of one record:
// what a session's notices, its row in the sessions column and the window's
// title show of what the program said.

#include <string>
#include <string_view>

#include "src/term/stream/status.h"

namespace nuvoterminal::term::text {

// At most this many characters of a program's text are shown; longer ones end in "…",
// cut before a grapheme cluster that would not fit whole.
inline constexpr std::size_t kPlainLimit = 120;

// The text without invisible format characters, with controls as their control
// pictures, and cut to kPlainLimit characters. Ill-formed UTF-8 shows as U+FFFD.
std::string plain(std::string_view text);

// `plain` without the cut: for names shown whole, such as folders.
std::string clean(std::string_view text);

// The status line of record `id`: its state in words, then app, title and message.
std::string line(const status::Records& records, std::string_view id, const status::Record& record);

}  // namespace nuvoterminal::term::text
