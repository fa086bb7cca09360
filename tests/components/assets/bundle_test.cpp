/*
 * Runs Bundle's lookup and prefix listing on a five-entry table small enough to check by eye, and
 * checks the SHA-256 function against known digests. kFiles and kPaths run in parallel: the same
 * index names the same file in both, in ascending byte order, and a bundle is built from the pair.
 */
#include "components/assets/bundle.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sha256.h"

namespace nuvo_component::assets {
namespace {

std::span<const std::byte> bytes_of(std::string_view s) {
    return std::as_bytes(std::span<const char>(s.data(), s.size()));
}

// Byte-wise order: "a" < "a/b" < "ab" < "b" < "é" (0xC3 0xA9 sorts above every
// ASCII byte, which a signed-char comparison would get wrong).
const std::string_view kPaths[] = {"a", "a/b", "ab", "b", "\xc3\xa9"};
const EmbeddedFile kFiles[] = {
    {kPaths[0], 1, 1, {}, bytes_of("A")}, {kPaths[1], 1, 1, {}, bytes_of("AB")}, {kPaths[2], 1, 1, {}, bytes_of("ab")},
    {kPaths[3], 1, 1, {}, bytes_of("B")}, {kPaths[4], 1, 1, {}, bytes_of("E")},
};

TEST(Bundle, FindsEveryEntryByBinarySearch) {
    Bundle bundle(kFiles, kPaths);
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.path);
        auto found = bundle.get(f.path);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->text(), f.text());
    }
    // The backslash is read as a slash, so this finds a/b.
    EXPECT_EQ(bundle.get("a\\b")->text(), "AB");
    // The misses fall before, between and after entries: A sorts ahead of a, aa lies between a/b
    // and ab, and a lone C3 is only the start of the last path.
    for (std::string_view missing : {"", "A", "a/", "aa", "c", "\xc3", "/a"}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(bundle.get(missing));
    }
}

TEST(Bundle, ListsByBytePrefixInTableOrder) {
    Bundle bundle(kFiles, kPaths);
    using V = std::vector<std::string>;
    EXPECT_EQ(bundle.list(""), (V{"a", "a/b", "ab", "b", "\xc3\xa9"}));
    // The prefix a takes in ab as well, while a/ keeps to what lies below a.
    EXPECT_EQ(bundle.list("a"), (V{"a", "a/b", "ab"}));
    EXPECT_EQ(bundle.list("a/"), (V{"a/b"}));
    EXPECT_EQ(bundle.list("\xc3"), (V{"\xc3\xa9"}));
    EXPECT_EQ(bundle.list("A"), V{});
    EXPECT_EQ(bundle.list("a/b/"), V{});
}

TEST(Bundle, EmptyTableFindsNothing) {
    Bundle bundle({}, {});
    EXPECT_FALSE(bundle.get(""));
    EXPECT_FALSE(bundle.get("a"));
    EXPECT_TRUE(bundle.list("").empty());
}

TEST(Sha256, MatchesKnownDigests) {
    auto hex = [](const std::array<uint8_t, 32>& d) {
        std::string s;
        for (uint8_t b : d) {
            static constexpr char kHex[] = "0123456789abcdef";
            // The high half comes first: 0xE3 gives e, then 3.
            s += kHex[b >> 4];
            s += kHex[b & 15];
        }
        return s;
    };
    EXPECT_EQ(hex(sha256(bytes_of(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(sha256(bytes_of("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room for the length in the first 64-byte block, so the padding runs
    // into a second.
    EXPECT_EQ(hex(sha256(bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace nuvo_component::assets
