#pragma once
// The text of "settings.json": reading it into a record and writing a record
// out. Reading is strict: unknown and repeated keys, wrong types and
// wrong-case enum words are refused with the key path where reading stopped.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "src/settings/settings.h"

namespace nuvoterminal::settings {

struct ReadError {
    // Where reading stopped: a key ("font_size"), a list position right after
    // its key ("font_fallbacks[1]"), or "." for the whole text.
    std::string path;
    // The reader's message, ending "at line {} column {}" (1-based).
    std::string message;
    // Something other than white space follows the record.
    bool trailing = false;

    friend bool operator==(const ReadError&, const ReadError&) = default;
};

// Deep nesting is refused past this many levels; the record itself needs two.
inline constexpr std::size_t kMaxDepth = 128;

// An object (keys in any order, missing keys take their defaults) or an array
// of the values in record order (missing trailing elements take their defaults).
std::expected<Settings, ReadError> read(std::string_view text, std::size_t max_depth = kMaxDepth);

// Pretty JSON, two blanks per level, every key in record order; no final line feed.
std::string write(const Settings& settings);

}  // namespace nuvoterminal::settings
