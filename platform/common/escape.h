#pragma once
// Text from outside (a program's output, a settings value, a path) shown in a
// log line or an error message. Control characters would let that text move
// the reader's cursor, forge a line of its own or recolour the terminal the
// log is read in, and a value of many megabytes would make a log line of as
// many; so both forms below escape every control character and ill-formed
// byte and cut the text at a length worth reading.

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// The most bytes of a text that are shown; what follows is left out and
// counted. Long enough for any path a person reads.
inline constexpr std::size_t kShownBytes = 1024;

// The text with C0, DEL, C1 and bidirectional control characters escaped
// (\n, \r, \t, otherwise \u{1b} or \u{202e}), each ill-formed UTF-8 byte as \x{ff}, and backslashes doubled, so
// that no two texts look the same. Past `limit` bytes it is cut at a
// character's start and ends "… (N bytes)", N being the whole length.
std::string escaped(std::string_view text, std::size_t limit = kShownBytes);

// The same in double quotes, with the double quotes inside escaped too:
// "a\"b", or "abc"… (70000 bytes) when cut.
std::string quoted(std::string_view text, std::size_t limit = kShownBytes);

}  // namespace common
