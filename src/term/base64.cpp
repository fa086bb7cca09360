/*
 * Decodes base64 text into bytes through a 256-entry table built at compile time. decode_into
 * settles the "=" fill and the length first, then passes six bits per symbol through an
 * accumulator. decode gives it an empty string and hands back either that string or the error.
 */
#include "src/term/base64.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace nuvoterminal::term::base64 {
namespace {

// Real symbol values run from 0 to 63, so 0xFF cannot be mistaken for one.
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> make_table() {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = kInvalid;
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
    return t;
}
constexpr auto kTable = make_table();

}  // namespace

std::expected<void, std::string> decode_into(std::string_view text, std::string& out) {
    // Strip a fill that completes the last group; anything else with "=" fails below.
    std::size_t symbols = text.size();
    std::size_t fill = 0;
    // At most two "=" are taken off, so a third stays among the symbols, where the table does not
    // know it.
    while (symbols > 0 && text[symbols - 1] == '=' && fill < 2) {
        --symbols;
        ++fill;
    }
    if (fill > 0 && text.size() % 4 != 0) {
        return std::unexpected(fmt::format("invalid padding at offset {}", symbols));
    }
    // A single left-over symbol carries six bits, too few for a byte.
    if (symbols % 4 == 1) return std::unexpected(std::string("invalid length"));
    if (fill > 0 && (symbols % 4) + fill != 4) {
        return std::unexpected(fmt::format("invalid padding at offset {}", symbols));
    }

    std::string decoded;
    decoded.reserve(symbols / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        const uint8_t v = kTable[ch];
        if (v == kInvalid) return std::unexpected(fmt::format("invalid byte {:#04x} at offset {}", ch, i));
        // Older bits fall off the top of `acc`; at most 12 are still needed here.
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            decoded.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // "TQ" ends in 010000, whose low four bits are zero, and gives "M"; "TR" ends in 010001 and is
    // refused.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        return std::unexpected(fmt::format("the last symbol at offset {} leaves bits set", symbols - 1));
    }
    out += decoded;
    return {};
}

std::expected<std::string, std::string> decode(std::string_view text) {
    std::string out;
    if (auto r = decode_into(text, out); !r) return std::unexpected(r.error());
    return out;
}

}  // namespace nuvoterminal::term::base64
