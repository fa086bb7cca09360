// What SDL2 does not do for an X11 window: a visual with alpha for see-through
// windows when a compositor runs, and the desktop's scale. Real windows on the
// X server of the test run (xvfb-run); the compositor is stood in for by
// claiming its selection, which is all a window can see of one.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/backend/sdl/sdl_platform.h"
#include "ui/backend/sdl/sdl_window.h"
#include "ui/backend/sdl/x11_desktop.h"
#include "ui/gpu/scene.h"

namespace ui::sdl {
namespace {

TEST(X11Visual, ChoosesAlphaOnlyForSeeThroughWindowsUnderACompositor) {
    struct Case {
        WindowBackground background;
        bool compositor;
        std::optional<VisualId> argb;
        std::optional<VisualId> visual;
        bool opaque_fallback;
    };
    const Case cases[] = {
        {WindowBackground::Opaque, true, 0x55, std::nullopt, false},
        {WindowBackground::Opaque, false, std::nullopt, std::nullopt, false},
        {WindowBackground::Transparent, true, 0x55, 0x55, false},
        {WindowBackground::Blurred, true, 0x55, 0x55, false},
        {WindowBackground::Transparent, false, 0x55, std::nullopt, true},
        {WindowBackground::Transparent, true, std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.background) << " " << c.compositor << " " << c.argb.has_value());
        VisualChoice v = choose_visual(c.background, c.compositor, c.argb);
        EXPECT_EQ(v.visual, c.visual);
        EXPECT_EQ(v.opaque_fallback, c.opaque_fallback);
    }
}

class SdlDesktop : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
        auto p = SdlPlatform::create();
        ASSERT_TRUE(p) << p.error().alternate();
        platform_ = *p;
        if (!platform_->x11_desktop()) GTEST_SKIP() << "not an X11 display";
    }
    SdlWindow& open(WindowBackground background, Size size = {160, 100}) {
        auto w = platform_->open_window(WindowOptions{.title = "nuvo-desktop", .size = size, .background = background});
        EXPECT_TRUE(w) << w.error().alternate();
        windows_.push_back(std::move(*w));
        return static_cast<SdlWindow&>(*windows_.back());
    }
    int depth(SdlWindow& w) { return platform_->x11_desktop()->window_depth(w.x11_window()); }
    std::shared_ptr<SdlPlatform> platform_;
    std::vector<std::unique_ptr<PlatformWindow>> windows_;
};

TEST_F(SdlDesktop, SeeThroughWindowStaysOpaqueWithoutACompositor) {
    if (platform_->x11_desktop()->compositor_running()) GTEST_SKIP() << "a compositor runs on this display";
    SdlWindow& w = open(WindowBackground::Transparent);
    // Test processes share one X display, and another may be playing compositor right now.
    if (platform_->x11_desktop()->compositor_running()) GTEST_SKIP() << "a compositor came up on this display";
    EXPECT_FALSE(w.has_alpha_visual());
    EXPECT_NE(depth(w), 32);
    Scene scene(w.content_size(), w.scale_factor());
    scene.fill({{0, 0}, {40, 40}}, Rgba::hex(0xff000080));
    EXPECT_TRUE(w.draw(scene));
}

TEST_F(SdlDesktop, SeeThroughWindowGetsAnAlphaVisualUnderACompositor) {
    X11Desktop& x11 = *platform_->x11_desktop();
    if (!x11.argb_visual()) GTEST_SKIP() << "the X server offers no depth 32 GL visual";
    x11.claim_compositor_selection();
    ASSERT_TRUE(x11.compositor_running());
    SdlWindow& clear = open(WindowBackground::Transparent);
    SdlWindow& opaque = open(WindowBackground::Opaque);
    EXPECT_TRUE(clear.has_alpha_visual());
    EXPECT_EQ(depth(clear), 32);
    EXPECT_FALSE(opaque.has_alpha_visual());
    EXPECT_NE(depth(opaque), 32);

    // Both kinds draw with the one shared context; the see-through one keeps
    // the alpha the scene leaves, premultiplied.
    for (SdlWindow* w : {&opaque, &clear}) {
        Scene scene(w->content_size(), w->scale_factor());
        scene.fill({{0, 0}, {80, 100}}, Rgba::hex(0xff000080));
        ASSERT_TRUE(w->draw(scene));
    }
    auto covered = x11.window_pixel(clear.x11_window(), 10, 50);
    auto uncovered = x11.window_pixel(clear.x11_window(), 150, 50);
    ASSERT_TRUE(covered && uncovered);
    EXPECT_NEAR(int(*covered >> 24), 128, 2);           // alpha
    EXPECT_NEAR(int((*covered >> 16) & 0xff), 128, 2);  // red, premultiplied
    EXPECT_EQ(*uncovered >> 24, 0u);
}

TEST_F(SdlDesktop, WindowsTakeTheDesktopScaleAndRedrawWhenItChanges) {
    platform_->set_desktop_scale(1);
    SdlWindow& w = open(WindowBackground::Opaque, {160, 100});
    EXPECT_EQ(w.scale_factor(), 1);
    std::optional<std::pair<Size, float>> reported;
    w.on_resize([&](Size s, float k) { reported = {s, k}; });
    int frames = 0;
    w.on_request_frame([&] { ++frames; });
    for (int i = 0; i < 50 && frames == 0; ++i) platform_->pump();
    frames = 0;

    platform_->set_desktop_scale(2.1f);  // a quarter step
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->second, 2);
    EXPECT_EQ(reported->first, (Size{80, 50}));  // the same device pixels, half the logical size
    EXPECT_TRUE(w.wants_frame());
    EXPECT_EQ(platform_->displays().front().scale_factor, 2);

    // A window opened now is sized in logical pixels.
    SdlWindow& big = open(WindowBackground::Opaque, {160, 100});
    int pw = 0, ph = 0;
    SDL_GetWindowSize(big.sdl_window(), &pw, &ph);
    EXPECT_EQ(pw, 320);
    EXPECT_EQ(ph, 200);
    EXPECT_EQ(big.content_size(), (Size{160, 100}));
    EXPECT_EQ(big.scale_factor(), 2);
}

}  // namespace
}  // namespace ui::sdl
