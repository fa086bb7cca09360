/*
 * Converts between bytes and base64 text, four symbols for three bytes. Decoding settles the fill
 * and the symbol count first, then shifts symbols through a bit accumulator into a local buffer,
 * which reaches the caller's string only once the last check has passed. Encoding walks whole
 * groups of three bytes and writes the remainder separately. Both directions share one alphabet,
 * and the reverse table is built from it at compile time.
 */
#include "common/base64.h"

#include <array>
#include <cstdint>

namespace common::base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Real symbol values end at 63, so this marker cannot collide with one.
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> make_table() {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = kInvalid;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    return t;
}
constexpr auto kTable = make_table();

std::string hex_byte(unsigned char c) {
    constexpr char digits[] = "0123456789abcdef";
    return std::string("0x") + digits[c >> 4] + digits[c & 0xF];
}

}  // namespace

std::expected<void, std::string> decode_into(std::string_view text, std::string& out) {
    // Strip a fill that completes the last group; anything else with "=" fails below.
    std::size_t symbols = text.size();
    std::size_t fill = 0;
    // Stops after two, so a further "=" stays among the symbols and the table rejects it: "Q==="
    // fails at offset 1.
    while (symbols > 0 && text[symbols - 1] == '=' && fill < 2) {
        --symbols;
        ++fill;
    }
    if (fill > 0 && text.size() % 4 != 0)
        return std::unexpected("invalid padding at offset " + std::to_string(symbols));
    // A lone symbol carries 6 bits, too few for a byte; two left over give one byte, three give
    // two.
    if (symbols % 4 == 1) return std::unexpected(std::string("invalid length"));
    if (fill > 0 && (symbols % 4) + fill != 4) {
        return std::unexpected("invalid padding at offset " + std::to_string(symbols));
    }

    std::string decoded;
    decoded.reserve(symbols / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        const uint8_t v = kTable[ch];
        if (v == kInvalid) return std::unexpected("invalid byte " + hex_byte(ch) + " at offset " + std::to_string(i));
        // Old bits drop off the top of the unsigned accumulator harmlessly: at most 12 low bits
        // are still unread.
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            decoded.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // "QQ==" leaves four zero bits after the byte 0x41; "QR==" would give the same byte but leaves
    // 0001, so it is refused.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        return std::unexpected("the last symbol at offset " + std::to_string(symbols - 1) + " leaves bits set");
    }
    out += decoded;
    return {};
}

std::expected<std::string, std::string> decode(std::string_view text) {
    std::string out;
    if (auto r = decode_into(text, out); !r) return std::unexpected(r.error());
    return out;
}

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The step through uint8_t keeps a negative char from widening with its sign and setting the
    // neighbouring bytes' bits.
    const auto at = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // The shift by 16 leaves the second symbol's low four bits zero, as decode_into demands.
    if (i + 1 == bytes.size()) {
        const uint32_t v = at(i) << 16;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = at(i) << 16 | at(i + 1) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

}  // namespace common::base64
