#pragma once
// The scheme of a URI as RFC 3986 has it: a letter, then letters, digits,
// "+", "-" and ".", ended by the first ":".

#include <string>
#include <string_view>

namespace common::uri {

// The scheme in lower case ("https" of "HTTPS://example.org"), or empty when
// the text has none: no ":", nothing before it, or a character before it that
// no scheme holds.
std::string scheme(std::string_view uri);

}  // namespace common::uri
