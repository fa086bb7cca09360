/*
 * Loads the embedded fonts into a real text system, then checks the log and the family names on
 * offer. The log capture is made first, so that it is listening when loading writes its line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/assets/assets.h"
#include "support/log_capture.h"
#include "ui/base/log.h"
#include "ui/text/text_system.h"

namespace nuvo_component::assets {
namespace {

TEST(AssetFonts, RegistersTheSevenKitFontsInOneCall) {
    test_support::LogCapture log{"nuvo_component=info"};
    ui::TextSystem text_system;
    auto loaded = load_fonts(text_system);
    ASSERT_TRUE(loaded) << loaded.error().alternate();
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].target, "nuvo_component::assets");
    EXPECT_EQ(lines[0].message, "assets: registering 7 fonts");

    auto families = text_system.all_font_names();
    // Seven files make three families: four Inter, two JetBrains Mono and one IBM Plex Sans.
    for (const char* family : {"Inter", "JetBrains Mono", "IBM Plex Sans"}) {
        SCOPED_TRACE(family);
        EXPECT_NE(std::find(families.begin(), families.end(), family), families.end());
    }
}

}  // namespace
}  // namespace nuvo_component::assets
