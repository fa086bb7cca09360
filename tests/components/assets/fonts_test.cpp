#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/assets/assets.h"
#include "ui/base/log.h"
#include "ui/text/text_system.h"

namespace nuvo_component::assets {
namespace {

TEST(AssetFonts, RegistersTheSevenKitFontsInOneCall) {
    std::vector<std::string> lines;
    ui::log::set_filter("nuvo_component=info");
    ui::log::set_sink(
        [&](const ui::log::Record& r) { lines.push_back(std::string(r.target) + " " + std::string(r.message)); });
    ui::TextSystem text_system;
    auto loaded = load_fonts(text_system);
    ui::log::set_sink({});
    ui::log::set_filter("nuvoterminal=info");
    ASSERT_TRUE(loaded) << loaded.error().alternate();
    EXPECT_EQ(lines, std::vector<std::string>{"nuvo_component::assets assets: registering 7 fonts"});

    auto families = text_system.all_font_names();
    for (const char* family : {"Inter", "JetBrains Mono", "IBM Plex Sans"}) {
        SCOPED_TRACE(family);
        EXPECT_NE(std::find(families.begin(), families.end(), family), families.end());
    }
}

}  // namespace
}  // namespace nuvo_component::assets
