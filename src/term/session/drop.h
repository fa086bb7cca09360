#pragma once
// Dropped files are typed into the session as their paths, each quoted so the
// session's shell reads it as one word, each followed by a space.

#include "ui/base/error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nuvoterminal::term::drop {

// How the session's shell reads quoted words.
enum class Quote : uint8_t { Posix, PowerShell, Cmd };

std::string_view quote_name(Quote quote);

// The typed form of one path (quoted, with its trailing space), or why it cannot be typed safely.
ui::Result<std::string> typed(Quote quote, std::string_view path);

}  // namespace nuvoterminal::term::drop
