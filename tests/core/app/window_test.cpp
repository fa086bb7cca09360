// The main window's kept size (stored once resizing settles, rounded to whole
// pixels, never while maximized) and its background following the settings.
#include <gtest/gtest.h>

#include "core/app/desktop.h"
#include "src/settings/store.h"
#include "src/themes/chrome.h"
#include "support/log_capture.h"

namespace nuvoterminal::testing {
namespace {

using std::chrono::milliseconds;
using ui::log::Level;

// These tests launch the whole app on a headless desktop with a simulated platform, then act on
// its window from outside: they resize it, change settings, switch the appearance or take the
// compositor away. Results are read from the settings store, the window's options, the captured
// log and, in the last test, the rendered pixels. Time is a test clock that moves when a test
// advances it, so delays are checked to the millisecond. The fixture launches with a translucent,
// blurred background; the last two tests build their own desktop because they need other starting
// conditions.
class MainWindow : public ::testing::Test {
protected:
    MainWindow() : d(std::string(R"({"shell": "/bin/sh", "background_opacity": 0.88, "background_blur": true})")) {}
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use `window`
        // and `pw` without checking them.
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        pw = d.headless(*window);
        d.test_app().run_until_parked();
    }
    const settings::Settings& stored() { return settings::store::SettingsStore::get(d.app()).settings(); }
    void advance(milliseconds ms) { d.test_app().advance_clock(ms); }

    // Members are destroyed in reverse order, so the fixture lets go of `window` before the
    // desktop goes. `pw` is a plain pointer that owns nothing.
    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::headless::HeadlessWindow* pw = nullptr;
};

TEST_F(MainWindow, KeepsTheSizeOnceResizingSettles) {
    // Saves left over from the launch are written first; otherwise they could be counted as saves
    // of the resize.
    settings::store::SettingsStore::flush(d.app());
    uint64_t saves = settings::store::saves_started();
    pw->simulate_resize({900, 600});
    advance(milliseconds(300));
    // The second resize comes 300 ms after the first and starts the 500 ms wait again. At 499 ms
    // more, 799 ms after the first, the old width of 1200 must still be stored; one millisecond
    // later 1000.4 x 700.6 is kept as 1000 x 701.
    pw->simulate_resize({1000.4f, 700.6f});
    advance(milliseconds(499));
    EXPECT_EQ(stored().window_width, 1200.0f);
    // Flushing before the count is read makes an equal count mean that no save was waiting either.
    settings::store::SettingsStore::flush(d.app());
    EXPECT_EQ(settings::store::saves_started(), saves);
    advance(milliseconds(1));
    EXPECT_EQ(stored().window_width, 1000.0f);
    EXPECT_EQ(stored().window_height, 701.0f);
    settings::store::SettingsStore::flush(d.app());
    EXPECT_EQ(settings::store::saves_started(), saves + 1);

    // The same size again writes nothing.
    pw->simulate_resize({1000.2f, 700.8f});
    // The full wait passes, so it is the size that prevents a save: 1000.2 x 700.8 also rounds to
    // 1000 x 701.
    advance(milliseconds(500));
    settings::store::SettingsStore::flush(d.app());
    EXPECT_EQ(settings::store::saves_started(), saves + 1);
}

TEST_F(MainWindow, AMaximizedWindowKeepsTheOldSize) {
    test_support::LogCapture log("nuvoterminal=debug");
    // The window is zoomed before it is resized, so it is already maximized when the wait ends and
    // the size would be stored.
    pw->zoom();
    pw->simulate_resize({1920, 1040});
    advance(milliseconds(500));
    EXPECT_EQ(stored().window_width, 1200.0f);
    auto debug = log.messages(Level::Debug);
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        "app: the window is hidden, maximized or full screen; its kept size stays"),
              debug.end());
}

TEST_F(MainWindow, TheBackgroundFollowsOpacityAndBlur) {
    struct Case {
        float opacity;
        bool blur;
        ui::WindowBackground want;
        int lines;  // "blur: the window is ..." lines this change logs
    };
    // The order matters, since each case starts from the background the one before it left:
    // blurred, blurred, transparent, opaque, blurred. Full opacity wins over the blur setting, as
    // the third case shows.
    const Case cases[] = {
        {0.9f, true, ui::WindowBackground::Blurred, 0},  // still blurred: nothing to do
        {0.9f, false, ui::WindowBackground::Transparent, 1},
        {1.0f, true, ui::WindowBackground::Opaque, 1},
        {0.5f, true, ui::WindowBackground::Blurred, 1},
    };
    EXPECT_EQ(pw->options().background, ui::WindowBackground::Blurred);
    for (const auto& c : cases) {
        // A new capture for each case keeps the lines of earlier changes out of its count.
        test_support::LogCapture log("nuvoterminal=info");
        ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), [&](settings::Settings& s) {
            s.background_opacity = c.opacity;
            s.background_blur = c.blur;
        }));
        d.test_app().run_until_parked();
        EXPECT_EQ(pw->options().background, c.want);
        auto infos = log.messages(Level::Info);
        EXPECT_EQ(std::count_if(infos.begin(), infos.end(),
                                [](const std::string& m) { return m.starts_with("blur: the window is "); }),
                  c.lines);
    }
}

TEST_F(MainWindow, TheChromeFollowsTheWindowsAppearance) {
    for (auto appearance : {ui::WindowAppearance::Dark, ui::WindowAppearance::Light}) {
        // The capture starts anew for each appearance, so the count of one below is per change,
        // not for both together.
        test_support::LogCapture log("nuvoterminal=info");
        d.platform().simulate_appearance(appearance);
        d.test_app().run_until_parked();
        EXPECT_EQ(themes::chrome::window_appearance(d.app()), appearance);
        auto infos = log.messages(Level::Info);
        EXPECT_EQ(
            std::count_if(infos.begin(), infos.end(), [](const std::string& m) { return m.starts_with("theme: "); }),
            1);
    }
}

TEST(WindowBlur, ABlurredBackgroundAsksTheCompositorWhereItCan) {
    for (bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "a compositor that blurs" : "a compositor without blur");
        test_support::LogCapture log("nuvoterminal=info");
        Desktop d(std::string(R"({"shell": "/bin/sh", "background_opacity": 0.88, "background_blur": true})"));
        // This has to come before the launch, because the window opens there and asks for the blur
        // at once. The log capture starts earlier still, to catch the line that says so.
        d.platform().set_blur_behind_offered(offered);
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        auto* pw = d.headless(*d.main_window());
        EXPECT_EQ(pw->blur_behind(), offered);
        auto infos = log.messages(Level::Info);
        const std::string said = offered ? "blur: the window asks the compositor to blur what lies behind it"
                                         : "blur: the compositor offers no blur behind windows; the background "
                                           "stays translucent and unblurred";
        EXPECT_EQ(std::count(infos.begin(), infos.end(), said), 1);

        // Leaving the blurred background withdraws the request; coming back asks again.
        auto set_blur = [&](bool blur) {
            // A failing ASSERT leaves just this lambda, not the test; the checks after the call
            // still run.
            ASSERT_TRUE(settings::store::SettingsStore::update(
                d.app(), [&](settings::Settings& s) { s.background_blur = blur; }));
            d.test_app().run_until_parked();
        };
        set_blur(false);
        EXPECT_FALSE(pw->blur_behind());
        set_blur(true);
        EXPECT_EQ(pw->blur_behind(), offered);
    }
}

// Without a compositor the window shows its theme's background as the theme
// gives it, not the translucent colour darkened over black; with one it stays
// translucent. The picture follows the compositor with nothing else changing.
TEST(WindowBackground, WithoutACompositorTheThemesBackgroundIsDrawnOpaque) {
    Desktop d(std::string(R"({"shell": "/bin/sh", "theme": "one-light", "background_opacity": 0.88})"));
    ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
    auto window = d.main_window();
    ASSERT_NE(window, nullptr);
    auto* pw = d.headless(*window);
    // The window's animations (the panel tabs' sliding mark) run on the test clock.
    ASSERT_TRUE(d.run_until([&] {
        // Each poll moves the test clock 50 ms until the window has nothing left to draw. An
        // animation still running would ask for frames of its own and break the needs_draw check
        // in the steps below.
        d.test_app().advance_clock(std::chrono::milliseconds(50));
        return !window->needs_draw();
    }));
    window->refresh();
    pw->simulate_frame();
    if (!pw->last_frame()) GTEST_SKIP() << "no offscreen rendering here";
    // Low in the middle, under the empty lines of the terminal.
    auto pixel = [&] {
        // The frame is fetched at each call, so a sample taken after simulate_frame comes from the
        // new picture.
        const auto& image = *pw->last_frame();
        return image.at(image.width / 2, image.height - 10);
    };
    struct Step {
        const char* name;
        bool compositor;
        int alpha;
        int grey;  // as the pixel holds it: premultiplied
    };
    // An opacity of 0.88 gives an alpha of 0.88 x 255, about 224. Premultiplied, the theme's 0xf9
    // (249) becomes 249 x 224 / 255, about 218.7, which is within 2 of 0xda (218). Without a
    // compositor the alpha is 255 and the grey stays 0xf9.
    const Step steps[] = {
        {"a compositor runs: translucent", true, 224, 0xda},
        {"no compositor: one-light's own #f9f9f9", false, 255, 0xf9},
        {"the compositor is back", true, 224, 0xda},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        d.platform().simulate_compositor(step.compositor);
        // The compositor's change does not mark the window as needing a draw, yet the next frame
        // must already show the new background.
        EXPECT_FALSE(window->needs_draw());
        pw->simulate_frame();
        const auto p = pixel();
        EXPECT_NEAR(p.a, step.alpha, 2);
        for (int channel : {int(p.r), int(p.g), int(p.b)}) EXPECT_NEAR(channel, step.grey, 2);
    }
}

}  // namespace
}  // namespace nuvoterminal::testing
