/*
 * Checks the app-wide theme state and how changes to it reach the shown palette: at once when the
 * mode is set, or through a timed fade when a custom palette is set or cleared. A fixture installs
 * the theme, opens a window and drives a test clock, so fades can be followed tick by tick and
 * redraws counted. Several tests start one change while another is still running, where the later
 * one must win.
 */
#include "components/theme/theme.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "ui/app/app.h"
#include "ui/app/test_app.h"
#include "ui/app/windows.h"
#include "ui/base/log.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace nuvo_component::theme {
namespace {

using namespace std::chrono_literals;
using ui::headless::TestApp;

// A palette that differs from the built-in ones in every field.
Palette custom_palette(Hsla c) {
    // The dark palette is only a starting point; the loops replace its arrays and the fields in
    // both tables with the one colour.
    Palette p = Palette::dark(false);
    for (auto& col : p.ansi) col = c;
    for (auto& col : p.series) col = c;
    for (const auto& f : palette::kInterfaceFields) p.*f.member = c;
    for (const auto& f : palette::kSyntaxFields) p.syntax.*f.member = c;
    return p;
}

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme has to exist before anything reads it, since reading it too early ends the
        // process.
        Theme::init(t.app());
        window = ui::open_window(t.app(), ui::WindowConfig{.size = {100, 100}}, [](ui::Window& w) {
            w.set_root([](ui::Window&, ui::App&) -> ui::AnyElement { return ui::div(); });
        });
        // Draws once and lets pending work finish, so that later frame counts start from a settled
        // window.
        window->draw();
        t.run_until_parked();
    }
    // Moves the clock in 1 ms steps, drawing whenever the window asks for it;
    // returns how many frames were drawn.
    int run_for(std::chrono::milliseconds d) {
        int frames = 0;
        // With steps this small, ticks 8 ms apart are drawn one by one. A single large step could
        // run several ticks before one draw, and the frame count would be too low.
        for (auto left = d; left.count() > 0; left -= 1ms) {
            t.advance_clock(1ms);
            if (window->needs_draw()) {
                window->draw();
                ++frames;
            }
        }
        return frames;
    }
    const Theme& theme() { return ActiveTheme::theme(t.app()); }
    template <class F>
    void edit(F f) {
        // Changes go through the app's global update, not through a reference to the theme, and
        // start no fade themselves.
        t.app().update_global<Theme>([&](Theme& th, ui::App&) { f(th); });
    }

    // Declared before the window, so it is destroyed after it: members go in reverse order.
    TestApp t;
    std::shared_ptr<ui::Window> window;
    const Palette green = custom_palette(hex_rgb(0x00ff00));
};

TEST_F(ThemeTest, StartValue) {
    const Theme& th = theme();
    EXPECT_EQ(th.palette, Palette::light(false));
    EXPECT_EQ(th.mode, Mode::Light);
    EXPECT_FALSE(th.custom[0] || th.custom[1]);
    EXPECT_EQ(th.ui_font, "Inter");
    EXPECT_EQ(th.mono_font, "JetBrains Mono");
    EXPECT_EQ(th.generation, 0u);
    EXPECT_EQ(th.radius_scale, 1.0f);
    EXPECT_EQ(th.text_scale, 1.0f);
    EXPECT_EQ(th.size_step, 1);
    EXPECT_EQ(th.platform, Platform::MacOs);
    EXPECT_FALSE(th.high_contrast || th.alternate_series || th.reduce_motion);
}

TEST(ThemeMissing, ReadingBeforeInitStops) {
    // Each block makes its own app without Theme::init. The failure ends the process, so it runs
    // as a death test, and the message must name the missing type.
    EXPECT_DEATH(
        {
            TestApp t;
            (void)ActiveTheme::theme(t.app());
        },
        "no state of type nuvo_component::theme::Theme exists");
    EXPECT_DEATH(
        {
            TestApp t;
            Theme::set_mode_now(t.app(), Mode::Dark);
        },
        "no state of type nuvo_component::theme::Theme exists");
}

TEST_F(ThemeTest, FadeRunsFor280MsIn8MsTicksAndEndsExactlyOnTheTarget) {
    // Light is the shown mode, so this starts a visible fade from the built-in light palette to
    // green.
    Theme::set_palette(t.app(), Mode::Light, green);
    const Palette start = Palette::light(false);
    t.run_until_parked();
    EXPECT_EQ(theme().palette, start);  // nothing before the first tick
    EXPECT_EQ(run_for(8ms), 1);
    EXPECT_EQ(theme().palette, palette::mix(start, green, ease_in_out(8.0f / 280.0f)));
    // By 140 ms the last tick was at 136 ms, which is why the next line expects progress 0.136 /
    // 0.28 and not 0.14 / 0.28.
    EXPECT_EQ(run_for(132ms), 16);  // ticks at 16 to 136 ms
    EXPECT_EQ(theme().palette, palette::mix(start, green, ease_in_out(0.136f / 0.28f)));
    // The run goes on to 340 ms, 60 past the end, so a tick after the 35th would raise the count.
    EXPECT_EQ(run_for(200ms), 18);  // ticks at 144 to 280 ms, 35 in all, each redrawing
    EXPECT_EQ(theme().palette, green);
    EXPECT_EQ(t.dispatcher().pending_timers(), 0u);
}

TEST_F(ThemeTest, CustomPaletteOfTheHiddenModeIsStoredAndTheFadeChangesNothing) {
    Theme::set_palette(t.app(), Mode::Dark, green);
    // Index 1 holds the dark mode's custom palette and index 0 the light one's. Light is still
    // shown, so the target of the fade equals the palette it starts from.
    EXPECT_EQ(theme().custom[1], green);
    t.advance_clock(300ms);
    EXPECT_EQ(theme().palette, Palette::light(false));
}

TEST_F(ThemeTest, ClearingTheShownCustomPaletteFadesBackToTheBuiltIn) {
    Theme::set_palette(t.app(), Mode::Light, green);
    t.advance_clock(300ms);
    ASSERT_EQ(theme().palette, green);
    Theme::set_palette(t.app(), Mode::Light, std::nullopt);
    // One tick in, the palette must be strictly between the two ends, which shows a fade and not a
    // jump.
    t.advance_clock(8ms);
    EXPECT_NE(theme().palette, green);
    EXPECT_NE(theme().palette, Palette::light(false));
    t.advance_clock(300ms);
    EXPECT_EQ(theme().palette, Palette::light(false));
}

TEST_F(ThemeTest, ANewerFadeStopsTheOlderAtItsNextTick) {
    // Set directly so that no fade starts yet; the two calls below then start exactly two.
    edit([&](Theme& th) { th.custom[0] = green; });
    const Palette start = theme().palette;
    Theme::fade_to_target(t.app());
    // The first fade starts at 0 and would tick at 8 ms, the second starts at 4 and ticks at 12.
    // At 12 ms the second has run for 8 ms of its own time, hence the progress of 8 / 280.
    t.advance_clock(4ms);
    Theme::fade_to_target(t.app());
    t.advance_clock(4ms);  // the first fade's tick: it sees the newer generation
    EXPECT_EQ(theme().palette, start);
    t.advance_clock(4ms);  // the second fade's first tick
    EXPECT_EQ(theme().palette, palette::mix(start, green, ease_in_out(8.0f / 280.0f)));
}

TEST_F(ThemeTest, SetModeNowDuringAFadeJumpsAndStays) {
    Theme::set_palette(t.app(), Mode::Light, green);
    t.advance_clock(16ms);
    Theme::set_mode_now(t.app(), Mode::Dark);
    EXPECT_EQ(theme().mode, Mode::Dark);
    EXPECT_EQ(theme().palette, Palette::dark(false));
    // Longer than what was left of the fade, so a tick that had not been stopped would have shown
    // green by now.
    t.advance_clock(400ms);
    EXPECT_EQ(theme().palette, Palette::dark(false));
}

TEST_F(ThemeTest, SetPaletteThenModeShowsAtOnce) {
    // How the application applies a terminal theme: the fade that set_palette
    // starts ends at its first tick without changing anything.
    Theme::set_palette(t.app(), Mode::Dark, green);
    Theme::set_mode_now(t.app(), Mode::Dark);
    EXPECT_EQ(theme().palette, green);
    EXPECT_TRUE(window->needs_draw());
    // Draws the change of mode first, so that the count below holds only redraws caused by the
    // fade.
    window->draw();
    EXPECT_EQ(run_for(300ms), 0);  // the fade stopped at its first tick without a redraw
    EXPECT_EQ(theme().palette, green);
}

TEST_F(ThemeTest, TargetHonoursFlagsOnlyForBuiltInPalettes) {
    edit([](Theme& th) {
        th.high_contrast = true;
        th.alternate_series = true;
        th.mode = Mode::Dark;
    });
    // The expected palette is put together by hand: the high-contrast colours with the series
    // replaced. The test reads target() and leaves the shown palette out of it.
    Palette want = Palette::dark(true);
    want.series = palette::alternate_series(Mode::Dark);
    EXPECT_EQ(theme().target(), want);
    edit([&](Theme& th) { th.custom[1] = green; });
    // Both flags are still on, yet the custom palette comes back untouched.
    EXPECT_EQ(theme().target(), green);
    // Only dark has a custom palette, so light falls back to the built-in one and the flags count
    // again.
    edit([](Theme& th) { th.mode = Mode::Light; });
    Palette light = Palette::light(true);
    light.series = palette::alternate_series(Mode::Light);
    EXPECT_EQ(theme().target(), light);
}

TEST_F(ThemeTest, ReducedMotionReachesTheTargetAtTheFirstTick) {
    // The change still waits for the first tick at 8 ms, but that tick goes straight to the
    // target: one frame instead of 35, and no timer left.
    edit([](Theme& th) { th.reduce_motion = true; });
    Theme::set_palette(t.app(), Mode::Light, green);
    EXPECT_EQ(run_for(8ms), 1);
    EXPECT_EQ(theme().palette, green);
    EXPECT_EQ(t.dispatcher().pending_timers(), 0u);
}

TEST_F(ThemeTest, LogLines) {
    // Has to exist before the calls below, so that their lines are captured.
    test_support::LogCapture log{"nuvo_component=info"};
    Theme::set_palette(t.app(), Mode::Dark, green);
    Theme::set_palette(t.app(), Mode::Light, std::nullopt);
    Theme::set_mode_now(t.app(), Mode::Dark);
    std::vector<std::string> lines;
    for (const auto& l : log.lines()) lines.push_back(l.target + " " + l.message);
    // The full list is compared, so order counts and an extra captured line would fail the test.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "nuvo_component::theme theme: Dark palette -> the owner's",
                         "nuvo_component::theme theme: Light palette -> Nuvo's",
                         "nuvo_component::theme theme: mode -> Dark, at once",
                     }));
}

TEST_F(ThemeTest, ObserversAreToldOfChanges) {
    int told = 0;
    auto sub = t.app().observe_global<Theme>([&](ui::App&) { ++told; });
    Theme::set_mode_now(t.app(), Mode::Dark);
    t.run_until_parked();
    // At least one call is required; the exact number is left open.
    EXPECT_GE(told, 1);
}

TEST(Easing, FixedPoints) {
    EXPECT_EQ(ease_in_out(0.0f), 0.0f);
    EXPECT_EQ(ease_in_out(0.5f), 0.5f);
    EXPECT_EQ(ease_in_out(1.0f), 1.0f);
    // Below the straight line in the first half and above it in the second: the fade starts and
    // ends slowly.
    EXPECT_LT(ease_in_out(0.25f), 0.25f);
    EXPECT_GT(ease_in_out(0.75f), 0.75f);
}

}  // namespace
}  // namespace nuvo_component::theme
