#pragma once
// Words of a text at the boundaries of Unicode text segmentation (UAX #29):
// every byte of the text lies in exactly one token, spaces and punctuation
// included, so tokens joined in order give the text back.

#include <cstddef>
#include <string_view>
#include <vector>

namespace nuvo_component::git::words {

struct Token {
    std::size_t start = 0;  // byte offsets into the text, end exclusive
    std::size_t end = 0;
};

std::vector<Token> split(std::string_view text);

// Whether the bytes hold only white space (Unicode White_Space).
bool blank(std::string_view text);

}  // namespace nuvo_component::git::words
