#pragma once
// Percent-encoding as URIs carry it (RFC 3986): "%2F" stands for the byte 0x2F.

#include <string>
#include <string_view>

namespace common::percent {

// The bytes `text` stands for: each "%" with two hex digits becomes that byte;
// a "%" without two hex digits after it stays as it is.
std::string decoded(std::string_view text);

}  // namespace common::percent
