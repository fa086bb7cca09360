/*
 * Checks the table of files embedded in the program: its order, counts and digests, lookup by
 * exact path, listing by prefix, and loading through an Assets value. Several results are compared
 * by data pointer as well as by content, which shows that the embedded bytes themselves are handed
 * out and not copies. Counts and names are pinned to the kit's contents, so adding or removing a
 * file means changing the figures expected here.
 */
#include "components/assets/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sha256.h"

namespace nuvo_component::assets {
namespace {

// Looks for a version tag that opens a TrueType or OpenType font. Data shorter than the 12-byte
// font header is refused first, which also keeps the four-byte comparisons inside the span.
bool is_font_header(std::span<const std::byte> data) {
    if (data.size() < 12) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    static constexpr unsigned char kTrueType[] = {0x00, 0x01, 0x00, 0x00};
    return std::memcmp(b, kTrueType, 4) == 0 || std::memcmp(b, "OTTO", 4) == 0 || std::memcmp(b, "true", 4) == 0;
}

TEST(Assets, TableHoldsTheKitsFilesSortedAndUnique) {
    auto paths = Assets::paths();
    // Both sizes are asserted before the loop, because it indexes the two tables in step.
    ASSERT_EQ(paths.size(), 319u);
    ASSERT_EQ(kit_bundle().files().size(), 319u);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(paths[i], kit_bundle().files()[i].path);
        if (i > 0) {
            // Strictly less rules out a repeated path as well as a wrong order.
            EXPECT_LT(paths[i - 1], paths[i]);
        }
        auto file = Assets::get(paths[i]);
        ASSERT_TRUE(file);
        EXPECT_FALSE(file->data.empty());
        // The times are optional, so both must be present before they are dereferenced.
        ASSERT_TRUE(file->modified && file->created);
        EXPECT_EQ(*file->modified, *file->created);
        // Hashing the data again ties the stored digest to the bytes that were really embedded.
        EXPECT_EQ(sha256(file->data), file->sha256);
    }
}

TEST(Assets, FamiliesHaveTheirCounts) {
    Assets assets;
    struct Case {
        std::string_view prefix;
        std::size_t count;
    };
    // The families make up the whole: 308 icons, 10 font files and 1 map give 319, and the 10 are
    // in turn 2 + 5 + 3. The last three rows show that case matters, that a leading slash is not
    // dropped, and that an unknown folder gives an empty list and no error.
    for (auto c : std::vector<Case>{{"", 319},
                                    {"icons/", 308},
                                    {"fonts/", 10},
                                    {"fonts/ibm", 2},
                                    {"fonts/Inter-", 5},
                                    {"fonts/JetBrainsMono-", 3},
                                    {"maps/", 1},
                                    {"Icons/", 0},
                                    {"/icons/", 0},
                                    {"themes/", 0}}) {
        SCOPED_TRACE(c.prefix);
        auto listed = assets.list(c.prefix);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->size(), c.count);
        // The count alone would miss a wrong path that happened to make up the number.
        for (const auto& p : *listed) EXPECT_TRUE(p.starts_with(c.prefix)) << p;
    }
}

TEST(Assets, ListingIsInTableOrder) {
    Assets assets;
    auto icons = assets.list("icons/");
    ASSERT_TRUE(icons);
    EXPECT_TRUE(std::is_sorted(icons->begin(), icons->end()));
    EXPECT_NE(std::find(icons->begin(), icons->end(), "icons/LICENSE"), icons->end());
    // Capitals sort before lower case byte-wise.
    EXPECT_EQ(icons->front(), "icons/LICENSE");
    EXPECT_EQ(icons->back(), "icons/zoom-out.svg");

    // A prefix is matched by its bytes and not by folder, so it may stop in the middle of a name.
    auto plex = assets.list("fonts/ibm");
    ASSERT_TRUE(plex);
    EXPECT_EQ(*plex, (std::vector<std::string>{"fonts/ibm-plex-sans/IBMPlexSans-LICENSE.txt",
                                               "fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf"}));
}

TEST(Assets, EveryPathTheFamiliesNameIsServed) {
    for (std::string_view path :
         {"fonts/Inter-Regular.ttf", "fonts/Inter-Medium.ttf", "fonts/Inter-SemiBold.ttf", "fonts/Inter-Italic.ttf",
          "fonts/JetBrainsMono-Regular.ttf", "fonts/JetBrainsMono-Medium.ttf",
          "fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf", "fonts/Inter-LICENSE.txt", "fonts/JetBrainsMono-LICENSE.txt",
          "fonts/ibm-plex-sans/IBMPlexSans-LICENSE.txt", "icons/LICENSE", "maps/countries.geojson",
          "icons/a-arrow-down.svg", "icons/zoom-out.svg", "icons/image-off.svg"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Assets::get(path));
    }
    // A known phrase or opening shows that these paths lead to their own contents and not merely
    // to some entry.
    EXPECT_TRUE(Assets::get("fonts/Inter-LICENSE.txt")->text().find("SIL Open Font License") != std::string_view::npos);
    EXPECT_TRUE(Assets::get("icons/LICENSE")->text().starts_with("ISC License"));
    EXPECT_TRUE(Assets::get("maps/countries.geojson")->text().starts_with(R"({"type":"FeatureCollection")"));
}

TEST(Assets, LookupTakesBackslashesButNormalisesNothingElse) {
    Assets assets;
    auto search = Assets::get("icons/search.svg");
    ASSERT_TRUE(search);
    auto backslashed = Assets::get("icons\\search.svg");
    ASSERT_TRUE(backslashed);
    // The same address means that both spellings reach one entry.
    EXPECT_EQ(backslashed->data.data(), search->data.data());
    EXPECT_TRUE(search->text().find("<svg") != std::string_view::npos);

    for (std::string_view missing :
         {"/icons/search.svg", "Icons/search.svg", "", "./icons/search.svg", "icons/search.svg ", "icons/search",
          "icons/", "icons", "zzz", "icons/search.svg/x"}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(Assets::get(missing));
        // A missing path is not a failure: the outer result succeeds and the optional inside it is
        // empty. Callers have to test both layers.
        auto loaded = assets.load(missing);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(*loaded);
    }
}

TEST(Assets, LoadBorrowsTheEmbeddedBytes) {
    Assets assets;
    auto loaded = assets.load("icons/search.svg");
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_TRUE((*loaded)->is_borrowed());
    EXPECT_EQ((*loaded)->bytes().data(), Assets::get("icons/search.svg")->data.data());
    // A zero byte follows every file, so texts can go to C APIs as they are.
    EXPECT_EQ((*loaded)->bytes().data()[(*loaded)->size()], std::byte{0});
}

TEST(Assets, FontsAreTheSevenTtfFilesInTableOrder) {
    auto fonts = font_files();
    ASSERT_TRUE(fonts) << fonts.error().message();
    ASSERT_EQ(fonts->size(), 7u);
    std::vector<std::string_view> expected = {"fonts/Inter-Italic.ttf",
                                              "fonts/Inter-Medium.ttf",
                                              "fonts/Inter-Regular.ttf",
                                              "fonts/Inter-SemiBold.ttf",
                                              "fonts/JetBrainsMono-Medium.ttf",
                                              "fonts/JetBrainsMono-Regular.ttf",
                                              "fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        // The fonts are matched to their paths by the address of their bytes, which proves the
        // order and shows that nothing was copied.
        EXPECT_EQ((*fonts)[i].bytes().data(), Assets::get(expected[i])->data.data());
        EXPECT_TRUE(is_font_header((*fonts)[i].bytes()));
    }
}

TEST(Assets, EveryIconIsAStrokedSvg) {
    for (std::string_view path : Assets::paths()) {
        // The licence lies in the icons' folder but is not a drawing, so the suffix is tested too.
        if (!path.starts_with("icons/") || !path.ends_with(".svg")) continue;
        SCOPED_TRACE(path);
        auto text = Assets::get(path)->text();
        EXPECT_NE(text.find("<svg"), std::string_view::npos);
        // One 24 by 24 view box keeps the icons to a common scale, and a currentColor stroke
        // leaves the colour to whoever draws them.
        EXPECT_NE(text.find("viewBox=\"0 0 24 24\""), std::string_view::npos);
        EXPECT_NE(text.find("stroke=\"currentColor\""), std::string_view::npos);
    }
}

}  // namespace
}  // namespace nuvo_component::assets
