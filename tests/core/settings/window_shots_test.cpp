// Pictures of the settings window for a person to look at: both pages and the
// theme grid in a light and a dark theme, at scale 1 and 2. They are written
// only when NUVO_SHOTS_DIR names a folder; otherwise the test checks only that
// every page draws.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/settings/settings_desk.h"
#include "src/settings/store.h"

namespace nuvoterminal::testing {
namespace {

struct Look {
    const char* name;
    const char* theme;
};

TEST(SettingsWindowShots, BothPagesInALightAndADarkThemeAtScale1And2) {
    for (Look look : {Look{"dark", "catppuccin-mocha"}, Look{"light", "one-light"}}) {
        for (float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(fmt::format("{} at {}", look.name, scale));
            SettingsDesk d(fmt::format(R"({{"shell": "/bin/sh", "check_updates": false, "theme": "{}"}})", look.theme));
            ASSERT_TRUE(d.launched());
            d.press(d.main_window(), "cmd-,");
            auto w = d.settings_window();
            ASSERT_NE(w, nullptr);
            d.headless(*w)->simulate_scale_factor(scale);
            d.settle();
            const std::string tag = fmt::format("{}-{}x", look.name, int(scale));
            const ui::Point body{600, 400};
            d.shoot(*w, "appearance-" + tag);
            d.scroll(*w, body, 700);
            d.shoot(*w, "appearance-fonts-" + tag);
            d.scroll(*w, body, 5000);
            d.shoot(*w, "appearance-window-" + tag);
            ASSERT_TRUE(d.click(*w, "listitem", "Terminal"));
            // The page box keeps its scroll offset across sections.
            d.scroll(*w, body, -10000);
            d.shoot(*w, "terminal-" + tag);
            d.scroll(*w, body, 5000);
            d.shoot(*w, "terminal-shortcuts-" + tag);
            EXPECT_NE(d.find(*w, "group", "Shell"), nullptr);
        }
    }
}

}  // namespace
}  // namespace nuvoterminal::testing
