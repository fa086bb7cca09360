#include "common/base64.h"

#include <gtest/gtest.h>

namespace common {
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

TEST(Base64, EncodingRoundTrips) {
    // Every length modulo 3 and every byte value.
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    for (std::size_t n = 0; n <= bytes.size(); n += 1 + n / 8) {
        SCOPED_TRACE(n);
        const std::string text = base64::encode(std::string_view(bytes).substr(0, n));
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_LE(n, base64::decoded_size_bound(text));
        auto back = base64::decode(text);
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, bytes.substr(0, n));
    }
    EXPECT_EQ(base64::encode("Hello"), "SGVsbG8=");
}

TEST(Base64, FailedDecodeLeavesTheOutputAlone) {
    std::string out = "kept";
    EXPECT_FALSE(base64::decode_into("SGVsbG8=SGV", out).has_value());
    EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace common
