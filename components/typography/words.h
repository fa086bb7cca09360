#pragma once
// Words and letter case of user-visible text, by Unicode's rules: white space
// is any character with the White_Space property, and case mapping is the full
// one (ß upper-cases to SS).

#include <string>
#include <string_view>
#include <vector>

namespace nuvo_component::typography::words {

// The pieces of `text` between runs of white space; none for a blank text.
std::vector<std::string> split_white(std::string_view text);
// The first character of `text` (an ill-formed byte counts as one), or "".
std::string_view first_character(std::string_view text);
std::string upper(std::string_view text);
std::string lower(std::string_view text);

}  // namespace nuvo_component::typography::words
