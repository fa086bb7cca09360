/*
 * Holds the UTF-8 routines to one reading of the same bytes: repair, validation, counting,
 * decoding by position and the byte-at-a-time decoder must agree on where an ill-formed piece
 * ends. Tables fix the answers for known cases, then seeded random bytes compare the routines with
 * one another. The remaining tests cover encoding, boundaries, control characters and trimming.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <random>

namespace common {
namespace {

constexpr std::string_view kFffd = "\xef\xbf\xbd";

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// What the byte-at-a-time decoder makes of `bytes`, as text: the way a stream
// that arrives in pieces is read.
std::string streamed(std::string_view bytes) {
    std::string out;
    utf8::Decoder d;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        // ASCII bypasses the decoder only between sequences. With one pending, the byte must be
        // fed so that the broken sequence is noticed.
        if (!d.pending() && b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        char32_t c = 0;
        // Reread is the one step that leaves i alone: the byte broke a sequence without belonging
        // to it, so the replacement is appended and the same byte goes round again. For E1 80 7A,
        // the first two give More, 7A gives Reread and U+FFFD, then 7A passes as a plain z.
        switch (d.feed(b, c)) {
            case utf8::Decoder::Step::More: ++i; break;
            case utf8::Decoder::Step::Char:
            case utf8::Decoder::Step::Invalid:
                utf8::append(out, c);
                ++i;
                break;
            case utf8::Decoder::Step::Reread: utf8::append(out, c); break;
        }
    }
    // Input that stops inside a sequence leaves the decoder pending. That unfinished part is one
    // replacement, as for E2 82 in the table below.
    if (d.pending()) out += kFffd;
    return out;
}

TEST(Utf8, IllFormedSequencesGiveOneReplacementPerMaximalSubpart) {
    struct Case {
        std::string_view bytes;
        bool valid;
        std::string lossy;
    };
    const Case cases[] = {
        {"plain", true, "plain"},
        {"caf\xc3\xa9", true, "caf\xc3\xa9"},
        {"\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
        {"a\xff"
         "b",
         false, "a" + std::string(kFffd) + "b"},
        // A truncated three-byte sequence is one subpart, whatever follows.
        {"a\xe1\x80z", false, "a" + std::string(kFffd) + "z"},
        {"\xe2\x82", false, std::string(kFffd)},
        {"\xf0\x9f\x98z", false, std::string(kFffd) + "z"},
        // Overlong, surrogate and past U+10FFFF: the lead byte cannot go on, so each byte is one.
        {"\xc0\xaf", false, repeat(kFffd, 2)},
        {"\xe0\x80\xaf", false, repeat(kFffd, 3)},
        {"\xed\xa0\x80", false, repeat(kFffd, 3)},
        {"\xf4\x90\x80\x80", false, repeat(kFffd, 4)},
        // A lone continuation byte, and C1 bytes outside a sequence.
        {"\x80\x9b", false, repeat(kFffd, 2)},
        // The Unicode standard's own example (table 3-8): 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        {"\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64", false,
         "a" + repeat(kFffd, 3) + "b" + std::string(kFffd) + "c" + repeat(kFffd, 2) + "d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(utf8::valid(c.bytes), c.valid);
        EXPECT_EQ(utf8::lossy(c.bytes), c.lossy);
        EXPECT_EQ(streamed(c.bytes), c.lossy);
    }
}

TEST(Utf8, CharactersCountWhatTheDecoderReads) {
    struct Case {
        std::string_view bytes;
        std::size_t characters;
    };
    // The last row adds up to 10: a, three truncated sequences, b, one stray byte, c, two stray
    // bytes and d.
    const Case cases[] = {
        {"", 0},
        {"plain", 5},
        {"caf\xc3\xa9", 4},
        {"\xf0\x9f\x98\x80!", 2},
        {"a\xe1\x80z", 3},  // a truncated sequence is one
        {"\xc0\xaf", 2},    // an overlong form is one per byte
        {"\x80\x9b", 2},    // lone continuation bytes count too
        {"\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(utf8::characters(c.bytes), c.characters);
    }
}

TEST(Utf8, EveryDecoderAgreesOnSeededBytes) {
    // Bytes drawn mostly from the interesting range, where sequences start and break.
    std::mt19937 rng(1234);
    // Of these 160 values, 32 are ASCII, 64 are continuation bytes and 64 lie in the lead range or
    // above, so sequences often start and seldom finish.
    std::uniform_int_distribution<int> byte(0x60, 0xFF);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(static_cast<std::size_t>(rng() % 24), '\0');
        for (auto& b : bytes) b = static_cast<char>(byte(rng));
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const std::string repaired = utf8::lossy(bytes);
        EXPECT_EQ(streamed(bytes), repaired);
        EXPECT_TRUE(utf8::valid(repaired));
        // Repair leaves the text alone exactly when it was valid. A U+FFFD already in the input is
        // well-formed and survives as it is.
        EXPECT_EQ(utf8::valid(bytes), repaired == bytes);
        std::string decoded;
        // decode moves pos itself, and must do so on ill-formed bytes too, or this loop would not
        // end.
        for (std::size_t pos = 0; pos < bytes.size();) utf8::append(decoded, utf8::decode(bytes, pos));
        EXPECT_EQ(decoded, repaired);
        // A replacement is one character, as the piece it replaces was counted, so repair does not
        // change the count.
        EXPECT_EQ(utf8::characters(bytes), utf8::characters(repaired));
        // The whole-sequence fast path accepts exactly the well-formed characters.
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        const auto* end = p + bytes.size();
        for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
            // Starting at any non-ASCII byte, not just where a character begins, also puts
            // continuation bytes in the lead position, where both routines must refuse.
            if (static_cast<uint8_t>(bytes[pos]) < 0x80) continue;
            char32_t fast = 0;
            const uint8_t* after = utf8::decode_whole(p + pos, end, fast);
            std::size_t at = pos;
            const auto strict = utf8::next(bytes, at);
            ASSERT_EQ(after != nullptr, strict.has_value());
            if (after) {
                EXPECT_EQ(fast, *strict);
                // The two must also consume the same length: one reports it as a pointer, the
                // other through the position it advances.
                EXPECT_EQ(static_cast<std::size_t>(after - p), at);
            }
        }
    }
}

TEST(Utf8, EncodesScalarValuesAndReplacesTheRest) {
    // Encoded lengths of one, two, three and four bytes, ending with the highest scalar value.
    for (char32_t c : {U'a', U'\u00e9', U'\u20ac', U'\U0001F600', U'\U0010FFFF'}) {
        const std::string s = utf8::encode(c);
        std::size_t pos = 0;
        EXPECT_EQ(utf8::next(s, pos), c);
        EXPECT_EQ(pos, s.size());
    }
    // A surrogate and the first value past the Unicode range have no encoding of their own.
    EXPECT_EQ(utf8::encode(0xD800), kFffd);
    EXPECT_EQ(utf8::encode(0x110000), kFffd);
}

TEST(Utf8, BoundariesInText) {
    const std::string_view s = "a\xc3\xa9\xe2\x82\xac";  // a, e-acute, euro
    // Characters start at 0, 1 and 3 and the text ends at 6, so index 2 is inside the e-acute, and
    // 4 and 5 are inside the euro sign.
    EXPECT_EQ(utf8::floor_boundary(s, 2), 1u);
    EXPECT_EQ(utf8::floor_boundary(s, 5), 3u);
    // The floor is clamped to the length, whereas the ceiling further down hands 99 back.
    EXPECT_EQ(utf8::floor_boundary(s, 99), s.size());
    EXPECT_EQ(utf8::ceil_boundary(s, 2), 3u);
    EXPECT_EQ(utf8::ceil_boundary(s, 4), s.size());
    EXPECT_EQ(utf8::ceil_boundary(s, 3), 3u);
    EXPECT_EQ(utf8::ceil_boundary(s, 99), 99u) << "past the end stays";
    EXPECT_EQ(utf8::ceil_boundary("\x80\x80", 0), 0u) << "the start is a boundary";
    // Stray continuation bytes are stepped over, here to the end of the text.
    EXPECT_EQ(utf8::ceil_boundary("a\x80\x80", 1), 3u);
    EXPECT_TRUE(utf8::is_boundary(s, 3));
    EXPECT_FALSE(utf8::is_boundary(s, 4));
}

TEST(Utf8, ControlsAreC0DelAndC1) {
    EXPECT_FALSE(utf8::has_control("tab-free caf\xc3\xa9"));
    EXPECT_TRUE(utf8::has_control("a\tb"));
    EXPECT_TRUE(utf8::has_control("a\x7f"));
    EXPECT_TRUE(utf8::has_control("a\xc2\x85"));   // U+0085
    EXPECT_FALSE(utf8::has_control("a\xc2\xa0"));  // U+00A0 is a space, not a control
}

TEST(Utf8, TrimRemovesUnicodeWhiteSpace) {
    EXPECT_EQ(utf8::trim("  build; test  "), "build; test");
    // An ideographic space and a no-break space, three and two bytes long, go as whole characters.
    EXPECT_EQ(utf8::trim("\xe3\x80\x80x\xc2\xa0"), "x");
    EXPECT_EQ(utf8::trim(" \t "), "");
    // An ill-formed byte is not white space, so trimming stops at it and keeps it unrepaired.
    EXPECT_EQ(utf8::trim(" \xff "), "\xff");
}

}  // namespace
}  // namespace common
