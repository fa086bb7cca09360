#pragma once
// Base64 with the standard alphabet. Decoding is strict: the "=" fill may be
// present or left out, but when present it must complete the last group of
// four, and the spare low bits of the last symbol must be zero, so every byte
// string has exactly one accepted encoding with fill and one without.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace common::base64 {

// The decoded bytes, or the reason the text is no base64.
std::expected<std::string, std::string> decode(std::string_view text);

// Appends the decoding of `text` to `out`; on failure `out` is unchanged.
std::expected<void, std::string> decode_into(std::string_view text, std::string& out);

// The most bytes `text` can decode to: a bound to check before decoding.
constexpr std::size_t decoded_size_bound(std::string_view text) { return text.size() / 4 * 3 + 2; }

// The encoding with "=" fill.
std::string encode(std::string_view bytes);

}  // namespace common::base64
