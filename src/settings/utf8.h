#pragma once
// UTF-8 checks for text that comes from outside (files, PATH).

#include <string>
#include <string_view>

namespace nuvoterminal::settings::utf8 {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid(std::string_view text);

// The text with each ill-formed sequence replaced by U+FFFD.
std::string lossy(std::string_view text);

}  // namespace nuvoterminal::settings::utf8
