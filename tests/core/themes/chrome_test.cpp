/*
 * Checks how a colour scheme becomes the palette of the window chrome, and how the live theme
 * follows the settings and the system appearance. The first tests call palette() directly with a
 * scheme from all() and an opacity. The fixture tests run an app with a settings store in a
 * temporary folder: a change goes through the store, reaches the theme by apply() or by the
 * subscription of follow_settings(), and is read back from ActiveTheme. An application of the
 * theme logs one line, so the captured log also tells how often it happened.
 */
#include "src/themes/chrome.h"
#include "src/themes/active.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "components/theme/color.h"
#include "components/theme/theme.h"
#include "src/settings/store.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/app/app.h"
#include "ui/app/test_app.h"
#include "ui/base/log.h"

namespace nuvoterminal::themes::chrome {
namespace {

namespace fs = std::filesystem;
using nuvo_component::theme::ActiveTheme;
using nuvo_component::theme::Theme;
using settings::Settings;
using settings::store::SettingsStore;
using ui::headless::TestApp;

// Rounds each channel to the nearest byte, alpha included: an opacity of 0.88 gives 224.4, so 224,
// written e0.
std::string hex_of(ui::Hsla c) {
    const auto r = nuvo_component::theme::to_rgba(c);
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(v * 255.0f)); };
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", byte(r.r), byte(r.g), byte(r.b), byte(r.a));
}

// Returns a reference into all(). ADD_FAILURE marks the test as failed but does not stop it, so an
// unknown id still needs something to return: the first scheme.
const Scheme& scheme(std::string_view id) {
    for (const auto& s : all()) {
        if (s.id == id) return s;
    }
    ADD_FAILURE() << "no scheme " << id;
    return all().front();
}

TEST(ChromePalette, CatppuccinMochaGoldens) {
    const Palette p = palette(scheme("catppuccin-mocha"), 0.88f);
    EXPECT_EQ(mode_of(scheme("catppuccin-mocha")), Mode::Dark);
    struct Case {
        const char* field;
        ui::Hsla got;
        std::string want;
    };
    // The literals pin the derived colours as well as the copied ones. For surface_sunken, 3% of
    // the way from background to text, red goes from 30 towards 205: 30 + 0.03 * 175 = 35.25, so
    // 35, written 23. The comment colour is tied to text_subtle instead of a literal.
    const Case cases[] = {
        {"background", p.background, "#1e1e2eff"},
        {"surface", p.surface, "#1e1e2eff"},
        {"surface_sunken", p.surface_sunken, "#232434ff"},
        {"text", p.text, "#cdd6f4ff"},
        {"text_muted", p.text_muted, "#aab1ccff"},
        {"tooltip_surface", p.tooltip_surface, "#414356ff"},
        {"inverse", p.inverse, "#cdd6f4ff"},
        {"on_accent", p.on_accent, "#1e1e2eff"},
        {"accent", p.accent, "#89b4faff"},
        {"accent_hover", p.accent_hover, "#aeccfcff"},
        {"accent_soft", p.accent_soft, "#f5e0dc66"},
        {"success", p.success, "#a6e3a1ff"},
        {"warning", p.warning, "#f9e2afff"},
        {"danger", p.danger, "#f38ba8ff"},
        {"info", p.info, "#89b4faff"},
        {"danger_soft", p.danger_soft, "#443244ff"},
        {"background_translucent", p.background_translucent, "#1e1e2ee0"},
        {"series 0", p.series[0], "#89b4faff"},
        {"series 1", p.series[1], "#94e2d5ff"},
        {"series 2", p.series[2], "#f9e2afff"},
        {"series 3", p.series[3], "#f5c2e7ff"},
        {"series 4", p.series[4], "#a6e3a1ff"},
        {"series 5", p.series[5], "#f38ba8ff"},
        {"series 6", p.series[6], "#aeccfcff"},
        {"series 7", p.series[7], "#b1eae1ff"},
        {"ansi 8", p.ansi[8], "#585b70ff"},
        {"keyword", p.syntax.keyword, "#f5c2e7ff"},
        {"type_name", p.syntax.type_name, "#94e2d5ff"},
        {"tag", p.syntax.tag, "#f38ba8ff"},
        {"comment", p.syntax.comment, hex_of(p.text_subtle)},
        {"plain", p.syntax.plain, "#cdd6f4ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(hex_of(c.got), c.want);
    }
    // Compared as a float because the hex form is too coarse: e0 is 224/255, about 0.878, and
    // would also match opacities close to 0.88.
    EXPECT_EQ(p.background_translucent.a, 0.88f);
    EXPECT_EQ(p.surface_sunken, nuvo_component::theme::mix(p.background, p.text, 0.03f));
    EXPECT_EQ(p.syntax.operator_, p.text_muted);
    EXPECT_EQ(p.syntax.punctuation, p.text_muted);
    EXPECT_EQ(p.border_strong, nuvo_component::theme::mix(p.background, p.text, 0.26f));
}

TEST(ChromePalette, BaseFieldsComeFromTheKitPaletteOfTheMode) {
    // One dark and one light scheme, so that both kit palettes serve as the base. The fields
    // checked here must equal that base, whatever the scheme's own colours are.
    for (const char* id : {"catppuccin-mocha", "solarized-light"}) {
        SCOPED_TRACE(id);
        const Scheme& s = scheme(id);
        const Palette base = mode_of(s) == Mode::Dark ? Palette::dark(false) : Palette::light(false);
        const Palette p = palette(s, 0.5f);
        EXPECT_EQ(p.on_status, base.on_status);
        EXPECT_EQ(p.scrim, base.scrim);
        EXPECT_EQ(p.overlay, base.overlay);
        EXPECT_EQ(p.sheen, base.sheen);
        EXPECT_EQ(p.shadow, base.shadow);
        EXPECT_EQ(p.on_fill, base.on_fill);
        EXPECT_EQ(p.on_bright, base.on_bright);
    }
    EXPECT_EQ(mode_of(scheme("solarized-light")), Mode::Light);
    EXPECT_EQ(palette(scheme("solarized-light"), 1).scrim, Palette::light(false).scrim);
}

TEST(ChromePalette, KitThemesKeepTheKitPalette) {
    // For a kit theme the whole palette is the kit's own; the one field that the opacity changes
    // is background_translucent. The expected value is therefore the kit palette with just that
    // field set.
    Palette want = Palette::dark(false);
    want.background_translucent = want.background;  // opaque at opacity 1
    EXPECT_EQ(palette(scheme("nuvo-dark"), 1.0f), want);
    EXPECT_EQ(hex_of(palette(scheme("nuvo-dark"), 1.0f).background_translucent), "#252525ff");
    Palette light = Palette::light(false);
    light.background_translucent = nuvo_component::theme::with_alpha(light.background, 0.5f);
    EXPECT_EQ(palette(scheme("nuvo-light"), 0.5f), light);
    EXPECT_EQ(mode_of(scheme("nuvo-light")), Mode::Light);
}

// Gives each test an app with the theme set up, a store in a fresh folder and a log capture. The
// font check passed to the store accepts whatever it is given, so the tests do not depend on
// installed fonts. The capture starts after the store's set-up, so lines() holds only what came
// later.
class Chrome : public ::testing::Test {
protected:
    void SetUp() override {
        Theme::init(t.app());
        ASSERT_TRUE(SettingsStore::init_at(t.app(), root_ / "settings.json",
                                           [](std::string_view, settings::store::FontRole,
                                              settings::store::FontCheck) -> ui::Result<void> { return {}; }));
        log_ = std::make_unique<test_support::LogCapture>("nuvoterminal::themes=info");
    }
    void TearDown() override { log_.reset(); }
    // Saves an edit through the store, then runs the app until it is idle, so that subscribers
    // have reacted before the test looks at the theme.
    void change(const std::function<void(Settings&)>& edit) {
        ASSERT_TRUE(SettingsStore::update(t.app(), edit));
        t.run_until_parked();
    }
    // Stores the appearance as the app's global and applies the theme by hand; this also picks up
    // settings changed before the call.
    void appearance(ui::WindowAppearance a) {
        t.app().set_global(SystemAppearance{a});
        apply(t.app());
    }
    const Theme& theme() { return ActiveTheme::theme(t.app()); }

    TestApp t;
    std::vector<std::string> lines() const { return log_->messages(); }

    // Must stay above root_, whose initial value is built from it.
    test_support::TempDir temp_{"nuvo-chrome"};
    // Made by the store when it first saves.
    const fs::path root_ = temp_ / "root";
    std::unique_ptr<test_support::LogCapture> log_;
};

TEST_F(Chrome, DefaultSettingsWearCatppuccinMochaAtOnce) {
    apply(t.app());
    EXPECT_EQ(theme().mode, Mode::Dark);
    EXPECT_EQ(theme().palette, palette(scheme("catppuccin-mocha"), 0.88f));
    EXPECT_EQ(hex_of(theme().palette.accent), "#89b4faff");
    EXPECT_EQ(lines(), std::vector<std::string>{"theme: catppuccin-mocha in Dark, glass at 0.88"});
    t.advance_clock(std::chrono::milliseconds(400));  // the fade set_palette started changes nothing
    EXPECT_EQ(theme().palette, palette(scheme("catppuccin-mocha"), 0.88f));
}

// No subscription is made here, so a change of settings shows up at the next appearance() call.
TEST_F(Chrome, DarkThemeFollowsTheSystemAppearance) {
    change([](Settings& s) {
        s.theme = "one-light";
        s.dark_theme = "dracula";
    });
    appearance(ui::WindowAppearance::Light);
    EXPECT_EQ(theme().mode, Mode::Light);
    EXPECT_EQ(theme().palette, palette(scheme("one-light"), 0.88f));
    appearance(ui::WindowAppearance::Dark);
    EXPECT_EQ(theme().mode, Mode::Dark);
    EXPECT_EQ(theme().palette, palette(scheme("dracula"), 0.88f));
    // Without a dark theme, the main theme serves the dark appearance too. The mode then comes
    // from the scheme: one-light is Light even though the system is Dark.
    change([](Settings& s) { s.dark_theme.reset(); });
    appearance(ui::WindowAppearance::Dark);
    EXPECT_EQ(theme().mode, Mode::Light);
    EXPECT_EQ(theme().palette, palette(scheme("one-light"), 0.88f));
    EXPECT_EQ(lines().back(), "theme: one-light in Light, glass at 0.88");
}

// The three are the opacity, the theme and the dark theme. Font size stands for the settings that
// must not cause a new application of the theme.
TEST_F(Chrome, FollowsOnlyTheThreeSettingsThatShapeIt) {
    apply(t.app());
    auto sub = follow_settings(t.app());
    // Drops the line of the first apply(), so that the counts below start from zero.
    log_->clear();
    change([](Settings& s) { s.font_size = 15; });
    EXPECT_TRUE(lines().empty());
    change([](Settings& s) { s.background_opacity = 0.5f; });
    EXPECT_EQ(lines(), std::vector<std::string>{"theme: catppuccin-mocha in Dark, glass at 0.5"});
    EXPECT_EQ(theme().palette.background_translucent.a, 0.5f);
    change([](Settings& s) { s.theme = "solarized-light"; });
    EXPECT_EQ(theme().mode, Mode::Light);
    change([](Settings& s) { s.dark_theme = "nord"; });  // applied, though light shows the same theme
    // One line each for the opacity, the theme and the dark theme; the font size added none.
    EXPECT_EQ(lines().size(), 3u);
}

// The id is set on a plain Settings value, past the store and its validation. EXPECT_DEATH runs
// the block in a child process, so the stop ends that process and not the test program.
TEST(ActiveScheme, UnknownIdStops) {
    EXPECT_DEATH(
        {
            TestApp t;
            Settings s;
            s.theme = "gone";
            (void)active(s, ui::WindowAppearance::Light, t.app());
        },
        "settings name theme gone, which validation admits");
}

}  // namespace
}  // namespace nuvoterminal::themes::chrome
