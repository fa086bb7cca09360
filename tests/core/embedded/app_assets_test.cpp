/*
 * Checks the font files embedded in the application by reading them back through bundle(). Small
 * big-endian readers feed a minimal sfnt parser, so the first test compares the family and style
 * names stored inside each font with those expected for its path. The second test checks the
 * bundle's index: files() and paths() agree, are in strict order and stay out of three reserved
 * prefixes.
 */
#include "src/embedded/app_assets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace nuvoterminal::embedded {
namespace {

using nuvo_component::assets::EmbeddedFile;

uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }

// The Windows-platform English name `id` of an sfnt font, decoded from UTF-16BE
// (ASCII only, which all the names checked here are).
std::optional<std::string> font_name(std::span<const std::byte> font, uint16_t id) {
    const auto* b = reinterpret_cast<const unsigned char*>(font.data());
    std::size_t n = font.size();
    if (n < 12) return std::nullopt;
    uint16_t tables = be16(b + 4);
    for (uint16_t t = 0; t < tables; ++t) {
        // The directory follows a 12-byte header in 16-byte records, so table 2 starts at 12 + 32
        // = 44.
        std::size_t rec = 12 + 16 * std::size_t(t);
        if (rec + 16 > n) return std::nullopt;
        if (std::memcmp(b + rec, "name", 4) != 0) continue;
        std::size_t off = be32(b + rec + 8);
        if (off + 6 > n) return std::nullopt;
        uint16_t count = be16(b + off + 2);
        // String storage is relative to the name table, and each record's own offset is relative
        // to that storage.
        std::size_t strings = off + be16(b + off + 4);
        for (uint16_t i = 0; i < count; ++i) {
            std::size_t r = off + 6 + 12 * std::size_t(i);
            if (r + 12 > n) return std::nullopt;
            if (be16(b + r) != 3 || be16(b + r + 2) != 1 || be16(b + r + 4) != 0x409 || be16(b + r + 6) != id) continue;
            std::size_t len = be16(b + r + 8), at = strings + be16(b + r + 10);
            if (at + len > n) return std::nullopt;
            std::string out;
            // Two bytes make one character, so a length of 8 yields 4; an odd last byte is
            // dropped.
            for (std::size_t k = 0; k + 1 < len; k += 2) out += char(be16(b + at + k));
            return out;
        }
    }
    return std::nullopt;
}

bool is_truetype(std::span<const std::byte> data) {
    static constexpr unsigned char kVersion[] = {0x00, 0x01, 0x00, 0x00};
    return data.size() > 12 && std::memcmp(data.data(), kVersion, 4) == 0;
}

TEST(AppAssets, ServesTheFourTerminalFontsUnderTheirFamilies) {
    struct Case {
        std::string_view path;
        std::string_view legacy_family;
        std::optional<std::string_view> typographic_family;
        std::string_view style;
    };
    for (auto c : {Case{"terminal-fonts/JetBrainsMono-Bold.ttf", "JetBrains Mono", std::nullopt, "Bold"},
                   Case{"terminal-fonts/JetBrainsMono-Italic.ttf", "JetBrains Mono", std::nullopt, "Italic"},
                   Case{"terminal-fonts/JetBrainsMono-BoldItalic.ttf", "JetBrains Mono", std::nullopt, "Bold Italic"},
                   Case{"terminal-fonts/JetBrainsMonoNerdFontMono-Regular.ttf", "JetBrainsMono NFM",
                        "JetBrainsMono Nerd Font Mono", "Regular"}}) {
        SCOPED_TRACE(c.path);
        auto file = bundle().get(c.path);
        ASSERT_TRUE(file);
        EXPECT_TRUE(is_truetype(file->data));
        // An empty optional never equals a string, so a missing name fails here without being
        // dereferenced.
        EXPECT_EQ(font_name(file->data, 1), c.legacy_family);
        EXPECT_EQ(font_name(file->data, 2), c.style);
        // Name 16 is compared only where a value is given; its absence from the other fonts is not
        // asserted.
        if (c.typographic_family) {
            EXPECT_EQ(font_name(file->data, 16), *c.typographic_family);
        }
    }
    EXPECT_EQ(bundle().list("terminal-fonts/").size(), 4u);
}

TEST(AppAssets, HoldsNoneOfTheKitsFilesAndIsSorted) {
    const auto files = bundle().files();
    // Must be fatal, because the loop indexes paths() by positions in files().
    ASSERT_EQ(files.size(), bundle().paths().size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path);
        EXPECT_EQ(files[i].path, bundle().paths()[i]);
        if (i > 0) {
            // Strict less-than rejects duplicate paths as well as misordered ones.
            EXPECT_LT(files[i - 1].path, files[i].path);
        }
        EXPECT_FALSE(files[i].path.starts_with("icons/") || files[i].path.starts_with("fonts/") ||
                     files[i].path.starts_with("maps/"));
    }
    EXPECT_FALSE(bundle().get("terminal-fonts/JetBrainsMonoNerdFontMono-LICENSE.txt"));
}

}  // namespace
}  // namespace nuvoterminal::embedded
