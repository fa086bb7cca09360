#include "common/program_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace common {
namespace {

// Read-only bytes of this test program, as an embedded asset's are.
constexpr char kBuiltIn[] = "bytes built into the test program, read back through its file";

std::span<const std::byte> built_in() { return std::as_bytes(std::span(kBuiltIn, sizeof kBuiltIn - 1)); }

std::string_view text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(ProgramFile, ReadsBuiltInBytesAsTheyAreInMemory) {
    auto file = ProgramFile::containing(built_in());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), built_in().size());

    std::vector<std::byte> whole(built_in().size());
    ASSERT_TRUE(file->read(0, whole));
    EXPECT_EQ(text(whole), text(built_in()));

    // A piece from the middle, and one that ends exactly at the end.
    std::array<std::byte, 8> piece{};
    ASSERT_TRUE(file->read(6, piece));
    EXPECT_EQ(text(piece), "built in");
    ASSERT_TRUE(file->read(whole.size() - 4, std::span(piece).first(4)));
    EXPECT_EQ(text(std::span(piece).first(4)), "file");
}

TEST(ProgramFile, RefusesReadsPastTheBytesGiven) {
    // A span shorter than the string: the bytes after it are in the file but not the caller's.
    auto file = ProgramFile::containing(built_in().first(5));
    ASSERT_TRUE(file);
    std::array<std::byte, 6> six{};
    EXPECT_FALSE(file->read(0, six));
    EXPECT_FALSE(file->read(5, std::span(six).first(1)));
    EXPECT_FALSE(file->read(size_t(-1), std::span(six).first(2)));
    EXPECT_TRUE(file->read(5, std::span(six).first(0)));
    ASSERT_TRUE(file->read(0, std::span(six).first(5)));
    EXPECT_EQ(text(std::span(six).first(5)), "bytes");
}

TEST(ProgramFile, KnowsOnlyBytesLoadedFromTheProgramFile) {
    // The heap, the stack and writable data are not the file's, nor is nothing at all.
    std::vector<std::byte> heap(64, std::byte{1});
    EXPECT_FALSE(ProgramFile::containing(heap));
    std::array<std::byte, 16> stack{};
    EXPECT_FALSE(ProgramFile::containing(stack));
    static char writable[32] = "changed after loading";
    writable[0] = 'C';
    EXPECT_FALSE(ProgramFile::containing(std::as_bytes(std::span(writable))));
    EXPECT_FALSE(ProgramFile::containing({}));
}

}  // namespace
}  // namespace common
