#pragma once
// Every occurrence of a query in a text under the find bar's options. Literal
// queries are escaped into patterns, so both kinds share one engine path.

#include "components/editor/find_options.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo_component::editor::find {

struct ByteRange {
    size_t start = 0;  // inclusive
    size_t end = 0;    // exclusive
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Ascending, non-overlapping, non-empty byte ranges on character boundaries, or
// the engine's message when the pattern does not compile or a match runs past
// the engine's effort limits (a pathological pattern must not freeze the UI).
std::expected<std::vector<ByteRange>, std::string> find_all(std::string_view text, std::string_view query,
                                                            FindOptions options);

// The query with every character that has a meaning in a pattern escaped.
std::string escape(std::string_view query);

}  // namespace nuvo_component::editor::find
