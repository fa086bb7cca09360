#pragma once
// UTF-8 checks shared by the parsers of program output: every text a program
// sends is bytes until one of these says otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuvoterminal::term::utf8 {

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool valid(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD, one replacement
// per maximal ill-formed subpart.
std::string lossy(std::string_view bytes);

// Decodes the character at `pos` of valid UTF-8 and advances `pos` past it.
// Returns none at the end or on an ill-formed sequence (leaving `pos` unchanged).
std::optional<char32_t> next(std::string_view bytes, std::size_t& pos);

// A character a program may not slip into shown text: C0, DEL and C1.
constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Whether valid UTF-8 text holds a control character (is_control).
bool has_control(std::string_view text);

// Unicode White_Space.
bool is_space(char32_t c);

// The text without leading and trailing white space; the text must be valid UTF-8.
std::string_view trim(std::string_view text);

// ASCII-only case-insensitive equality.
bool equal_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace nuvoterminal::term::utf8
