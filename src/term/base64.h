#pragma once
// Strict base64 (standard alphabet) for texts programs send in escape sequences.
// The "=" fill may be present or left out, but when present it must complete
// the last group of four; the spare low bits of the last symbol must be zero,
// so every byte string has exactly one accepted encoding with and one without fill.

#include <expected>
#include <string>
#include <string_view>

namespace nuvoterminal::term::base64 {

// The decoded bytes, or the reason the text is no base64.
std::expected<std::string, std::string> decode(std::string_view text);

// Appends the decoding of `text` to `out`; on failure `out` is unchanged.
std::expected<void, std::string> decode_into(std::string_view text, std::string& out);

}  // namespace nuvoterminal::term::base64
