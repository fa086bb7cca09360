#include "src/term/base64.h"
#include "src/term/utf8.h"

#include <gtest/gtest.h>

namespace nuvoterminal::term {
namespace {

TEST(Base64, DecodesWithOrWithoutCompleteFill) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> decoded;
    };
    const Case cases[] = {
        {"", ""},
        {"aGk", "hi"},
        {"aGk=", "hi"},
        {"SGVsbG8=", "Hello"},
        {"SGVsbG8", "Hello"},
        {"SGU", "He"},
        {"SA==", "H"},
        {"SA", "H"},
        {"////", "\xff\xff\xff"},
        // Spare low bits set: each byte string has one accepted form with and one without fill.
        {"SGV", std::nullopt},
        {"SG==", std::nullopt},
        // Fill that does not complete the group, or too much of it.
        {"aGk==", std::nullopt},
        {"aG=", std::nullopt},
        {"aG===", std::nullopt},
        {"=", std::nullopt},
        {"====", std::nullopt},
        // A single symbol carries no whole byte.
        {"a", std::nullopt},
        {"aGkaa", std::nullopt},
        // Fill in the middle, or symbols outside the standard alphabet.
        {"aG==aGk=", std::nullopt},
        {"a-k_", std::nullopt},
        {"aG k", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = base64::decode(c.text);
        if (c.decoded) {
            ASSERT_TRUE(r.has_value()) << r.error();
            EXPECT_EQ(*r, *c.decoded);
        } else {
            EXPECT_FALSE(r.has_value());
        }
    }
}

TEST(Base64, FailureNamesTheOffendingByte) {
    auto r = base64::decode("ab$d");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "invalid byte 0x24 at offset 2");
}

TEST(Base64, FailedDecodeLeavesTheOutputAlone) {
    std::string out = "kept";
    EXPECT_FALSE(base64::decode_into("SGVsbG8=SGV", out).has_value());
    EXPECT_EQ(out, "kept");
}

TEST(Utf8, ValidityAndLossyRepair) {
    struct Case {
        std::string_view bytes;
        bool valid;
        std::string_view lossy;
    };
    const Case cases[] = {
        {"plain", true, "plain"},
        {"caf\xc3\xa9", true, "caf\xc3\xa9"},
        {"\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
        {"a\xff"
         "b",
         false,
         "a\xef\xbf\xbd"
         "b"},
        {"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
        {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
        {"\xe2\x82", false, "\xef\xbf\xbd"},                              // truncated: one maximal subpart
        {"\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // past U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(utf8::valid(c.bytes), c.valid);
        EXPECT_EQ(utf8::lossy(c.bytes), c.lossy);
    }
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
    EXPECT_EQ(utf8::trim("\xe3\x80\x80x\xc2\xa0"), "x");
    EXPECT_EQ(utf8::trim(" \t "), "");
}

}  // namespace
}  // namespace nuvoterminal::term
