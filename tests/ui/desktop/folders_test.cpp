/*
 * Checks how the user's home, config, data and cache folders are derived from environment
 * variables handed in through a lookup function, and how the desktop's numeric color scheme maps
 * to a light or dark window.
 */
#include "ui/desktop/folders.h"

#include <gtest/gtest.h>

#include <map>

#include "ui/desktop/appearance.h"

namespace ui::desktop {
namespace {

TEST(Folders, FollowXdgVariablesAndIgnoreRelativeOnes) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        Folders expected;
    };
    // The second case also shows that a trailing slash on HOME is dropped: "/home/ada/" gives
    // "/home/ada".
    const Case cases[] = {
        {"defaults",
         {{"HOME", "/home/ada"}},
         {"/home/ada", "/home/ada/.config", "/home/ada/.local/share", "/home/ada/.cache"}},
        {"variables",
         {{"HOME", "/home/ada/"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/c"}},
         {"/home/ada", "/cfg", "/data", "/c"}},
        {"relative and empty values are ignored",
         {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", ""}},
         {"/h", "/h/.config", "/h/.local/share", "/h/.cache"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unset variable is reported as none and an empty one as "", and both must lead to the
        // default under HOME.
        auto f = folders([&](const char* n) -> std::optional<std::string> {
            auto it = c.env.find(n);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        });
        ASSERT_TRUE(f);
        EXPECT_EQ(f->home, c.expected.home);
        EXPECT_EQ(f->config, c.expected.config);
        EXPECT_EQ(f->data, c.expected.data);
        EXPECT_EQ(f->cache, c.expected.cache);
    }
    // Without HOME the password file still knows the user's home.
    auto f = folders([](const char*) -> std::optional<std::string> { return std::nullopt; });
    // Whether a home is found depends on the machine's account, so only its being absolute is
    // checked.
    if (f) {
        EXPECT_EQ(f->home.front(), '/');
    }
}

// Only 1 means dark; 0, 2 and an unknown value such as 77 all give light.
TEST(Appearance, ColorSchemeValues) {
    EXPECT_EQ(appearance_from_color_scheme(0), WindowAppearance::Light);
    EXPECT_EQ(appearance_from_color_scheme(1), WindowAppearance::Dark);
    EXPECT_EQ(appearance_from_color_scheme(2), WindowAppearance::Light);
    EXPECT_EQ(appearance_from_color_scheme(77), WindowAppearance::Light);
}

}  // namespace
}  // namespace ui::desktop
