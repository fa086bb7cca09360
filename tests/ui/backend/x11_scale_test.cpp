// The X11 desktop scale: Xft.dpi from the resource database, the environment
// overrides, and the rounding to quarters within bounds.

#include "ui/backend/sdl/x11_scale.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

namespace ui::sdl {
namespace {

TEST(X11Scale, ReadsXftDpiFromTheResourceDatabase) {
    struct Case {
        std::string_view resources;
        std::optional<float> dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192.0f},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0f},
        {"Xft.dpi: 120", 120.0f},  // no final newline, spaces
        {"Xft.dpi:\t96\r\n", 96.0f},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0f},   // the later entry wins
        {"Xft.dpi:\t192\nXft.dpi:\tbig\n", 192.0f},  // a broken later entry leaves the earlier
        {"*dpi:\t192\n", std::nullopt},              // another resource
        {"Xft.dpix:\t192\n", std::nullopt},
        {"Xft.dpi:\t-96\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\t96dpi\n", std::nullopt},
        {"Xft.dpi:\tnan\n", std::nullopt},
        {"Xft.dpi\t192\n", std::nullopt},  // no colon
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resources);
        EXPECT_EQ(xft_dpi(c.resources), c.dpi);
    }
}

TEST(X11Scale, RoundsToAQuarterWithinBounds) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {{1, 1},    {1.1f, 1},  {1.13f, 1.25f}, {1.5f, 1.5f}, {1.874f, 1.75f}, {2, 2},
                          {0.5f, 1}, {0.01f, 1}, {3.9f, 4},      {40, 4},      {1e30f, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(snap_scale(c.in), c.out);
    }
    EXPECT_EQ(snap_scale(std::numeric_limits<float>::quiet_NaN()), 1);
    EXPECT_EQ(snap_scale(std::numeric_limits<float>::infinity()), 1);
}

TEST(X11Scale, EnvironmentOverridesTheDesktopInOrder) {
    using S = std::optional<std::string_view>;
    struct Case {
        S nuvo, gdk, resources;
        float scale;
    };
    const Case cases[] = {
        {{}, {}, {}, 1},
        {{}, {}, S("Xft.dpi:\t192\n"), 2},
        {{}, {}, S("Xft.dpi:\t144\n"), 1.5f},
        {{}, {}, S("Xft.dpi:\t110\n"), 1.25f},  // 1.146 rounds up to a quarter
        {{}, {}, S("Xft.dpi:\t72\n"), 1},       // never below 1
        {{}, {}, S("Xft.dpi:\t9600\n"), 4},     // never above 4
        {{}, S("2"), S("Xft.dpi:\t96\n"), 2},
        {S("1.5"), S("2"), S("Xft.dpi:\t288\n"), 1.5f},
        {S(" 1.75 "), {}, {}, 1.75f},
        {S("x"), S("2"), {}, 2},  // a broken override falls through
        {S("0"), {}, S("Xft.dpi:\t192\n"), 2},
        {S("-2"), S(""), S("Xft.dpi:\t192\n"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.nuvo.value_or("-") << " " << c.gdk.value_or("-") << " " << c.resources.value_or("-"));
        EXPECT_EQ(desktop_scale(c.nuvo, c.gdk, c.resources), c.scale);
    }
}

}  // namespace
}  // namespace ui::sdl
