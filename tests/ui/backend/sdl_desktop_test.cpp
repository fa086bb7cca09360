// What SDL2 does not do for an X11 window: a visual with alpha for see-through
// windows when a compositor runs, and the desktop's scale. Real windows on the
// X server of the test run (xvfb-run); the compositor is stood in for by
// claiming its selection, which is all a window can see of one.

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/unique_fd.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/backend/display_turn.h"
#include "ui/backend/kept_contents.h"
#include "ui/backend/sdl/sdl_platform.h"
#include "ui/backend/sdl/sdl_window.h"
#include "ui/backend/sdl/x11_desktop.h"
#include "ui/base/log.h"
#include "ui/gpu/scene.h"

namespace ui::sdl {
namespace {

TEST(X11Visual, SeeThroughWindowsTakeTheAlphaVisualWhereThereIsOne) {
    struct Case {
        WindowBackground background;
        std::optional<VisualId> argb;
        std::optional<VisualId> visual;
        bool opaque_fallback;
    };
    const Case cases[] = {
        {WindowBackground::Opaque, 0x55, std::nullopt, false},
        {WindowBackground::Opaque, std::nullopt, std::nullopt, false},
        {WindowBackground::Transparent, 0x55, 0x55, false},
        {WindowBackground::Blurred, 0x55, 0x55, false},
        {WindowBackground::Transparent, std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.background) << " " << c.argb.has_value());
        VisualChoice v = choose_visual(c.background, c.argb);
        EXPECT_EQ(v.visual, c.visual);
        EXPECT_EQ(v.opaque_fallback, c.opaque_fallback);
    }
}

TEST(Drawing, TheEnvironmentDecidesElseAMachineWithoutAGpuDrawsWithTheCpu) {
    struct Case {
        std::optional<std::string_view> requested;
        bool has_gpu;
        Drawing drawing;
        std::optional<std::string> unknown;
    };
    const Case cases[] = {
        {std::nullopt, true, Drawing::Gpu, std::nullopt},
        {std::nullopt, false, Drawing::Software, std::nullopt},
        {"", false, Drawing::Software, std::nullopt},
        {"gl", false, Drawing::Gpu, std::nullopt},
        {"software", true, Drawing::Software, std::nullopt},
        {"vulkan", true, Drawing::Gpu, "vulkan"},
        {"GL", false, Drawing::Software, "GL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.requested ? *c.requested : "(unset)") << " gpu=" << c.has_gpu);
        DrawingChoice d = choose_drawing(c.requested, c.has_gpu);
        EXPECT_EQ(d.drawing, c.drawing);
        EXPECT_EQ(d.unknown, c.unknown);
    }

    const test_support::TempDir made("nuvo-dri");
    const std::filesystem::path& dir = made.path();
    std::filesystem::create_directories(dir / "by-path");
    EXPECT_FALSE(machine_has_gpu(dir.c_str()));  // a folder of links to nothing is no GPU
    EXPECT_FALSE(machine_has_gpu((dir / "missing").c_str()));
    std::ofstream(dir / "renderD128").put('x');
    EXPECT_TRUE(machine_has_gpu(dir.c_str()));
}

TEST(ComposeCache, LibX11GetsOurFolderOnlyWhereItHasNoneOfItsOwn) {
    test_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto home = dir.path() / "home";
    std::filesystem::create_directories(home);
    const auto wanted = dir.path() / "cache" / "app" / "x11-compose";
    struct Case {
        const char* name;
        std::optional<std::string_view> xcomposecache;
        bool home_cache;
        std::filesystem::path wanted;
        bool offered;
    };
    const std::string blocked = (dir.path() / "file" / "x11-compose").string();
    std::ofstream(dir.path() / "file").put('x');  // a file where a folder should go
    for (const Case& c : {
             Case{"nothing set", std::nullopt, false, wanted, true},
             Case{"set but empty", std::string_view(""), false, wanted, true},
             Case{"the user's variable", std::string_view("/elsewhere"), false, wanted, false},
             Case{"the user's ~/.compose-cache", std::nullopt, true, wanted, false},
             Case{"a relative folder", std::nullopt, false, "cache/x11-compose", false},
             Case{"a folder that cannot be made", std::nullopt, false, std::filesystem::path(blocked), false},
         }) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path() / "cache");
        std::filesystem::remove_all(home / ".compose-cache");
        if (c.home_cache) std::filesystem::create_directories(home / ".compose-cache");
        auto got = compose_cache_folder(c.xcomposecache, home.string(), c.wanted);
        EXPECT_EQ(got.has_value(), c.offered);
        if (!c.offered) {
            EXPECT_FALSE(std::filesystem::exists(wanted));
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.wanted);
        EXPECT_EQ(std::filesystem::status(*got).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        // A second start finds the folder made by the first.
        EXPECT_EQ(compose_cache_folder(c.xcomposecache, home.string(), c.wanted), got);
    }
}

// The desktop's connection opened on a thread while the UI thread does other
// work: what take() hands over is a working connection once the thread is
// done, none for a display that cannot be opened, and an opening never taken
// ends with its thread joined (an unjoined thread would end the process).
TEST(X11DesktopOpening, HandsOverTheConnectionOrNoneAndEndsUntaken) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    // Other shards claim the compositor selection on the same display.
    test::DisplayTurn turn(display);
    struct Case {
        const char* name;
        const char* display;
        bool opens;
    };
    for (const Case& c : {Case{"the environment's display", nullptr, true}, Case{"the display named", display, true},
                          Case{"a display with no server", ":4095", false}}) {
        SCOPED_TRACE(c.name);
        X11DesktopOpening opening(c.display);
        std::unique_ptr<X11Desktop> desktop = opening.take();
        ASSERT_EQ(desktop != nullptr, c.opens);
        // Taken once only.
        EXPECT_EQ(opening.take(), nullptr);
        if (!desktop) continue;
        // Round trips on the handed-over connection answer on this thread.
        if (desktop->compositor_running()) continue;
        desktop->claim_compositor_selection();
        EXPECT_TRUE(desktop->compositor_running());
        desktop->release_compositor_selection();
        EXPECT_FALSE(desktop->compositor_running());
    }
    X11DesktopOpening untaken(nullptr);
}

// Every window test runs with each way of drawing.
class SdlDesktop : public ::testing::TestWithParam<Drawing> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
        turn_.emplace(std::getenv("DISPLAY"));
        auto p = SdlPlatform::create(GetParam());
        ASSERT_TRUE(p) << p.error().alternate();
        platform_ = *p;
        if (!platform_->x11_desktop()) GTEST_SKIP() << "not an X11 display";
    }
    SdlWindow& open(WindowBackground background, Size size = {160, 100}) {
        auto w = platform_->open_window(WindowOptions{.title = "nuvo-desktop", .size = size, .background = background});
        EXPECT_TRUE(w) << w.error().alternate();
        windows_.push_back(std::move(*w));
        auto& window = static_cast<SdlWindow&>(*windows_.back());
        EXPECT_TRUE(test::keep_contents(window.x11_window()));
        return window;
    }
    int depth(SdlWindow& w) { return platform_->x11_desktop()->window_depth(w.x11_window()); }
    std::optional<test::DisplayTurn> turn_;  // released last
    std::shared_ptr<SdlPlatform> platform_;
    std::vector<std::unique_ptr<PlatformWindow>> windows_;
};

// The alpha of a window's pixel as the X server holds it.
std::optional<int> alpha_at(X11Desktop& x11, SdlWindow& w, int x, int y) {
    auto p = x11.window_pixel(w.x11_window(), x, y);
    if (!p) return std::nullopt;
    return int(*p >> 24);
}

TEST_P(SdlDesktop, TheScreenSaverStaysAllowedWhileWindowsAreOpen) {
    open(WindowBackground::Opaque);
    platform_->pump();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_P(SdlDesktop, SeeThroughWindowsFollowTheCompositorComingAndGoing) {
    X11Desktop& x11 = *platform_->x11_desktop();
    if (!x11.argb_visual()) GTEST_SKIP() << "the X server offers no depth 32 GL visual";
    // Test processes share one X display, and another may be playing compositor right now.
    if (x11.compositor_running()) GTEST_SKIP() << "a compositor runs on this display";
    SdlWindow& clear = open(WindowBackground::Transparent);
    SdlWindow& opaque = open(WindowBackground::Opaque);
    EXPECT_EQ(clear.drawn_by_cpu(), GetParam() == Drawing::Software);
    EXPECT_EQ(platform_->drawing(), GetParam());
    EXPECT_TRUE(clear.has_alpha_visual());  // taken although no compositor runs yet
    EXPECT_EQ(depth(clear), 32);
    EXPECT_FALSE(opaque.has_alpha_visual());
    EXPECT_NE(depth(opaque), 32);

    auto draw = [&] {
        for (SdlWindow* w : {&opaque, &clear}) {
            Scene scene(w->content_size(), w->scale_factor());
            scene.fill({{0, 0}, {80, 100}}, Rgba::hex(0xff000080));
            ASSERT_TRUE(w->draw(scene));
        }
    };
    // The selection's change comes back as an event; a loaded machine may take
    // seconds to deliver it, so the guard is generous.
    auto until = [&](bool running) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (platform_->compositor_running() != running && std::chrono::steady_clock::now() < deadline) {
            platform_->pump();
            SDL_Delay(5);
        }
        return platform_->compositor_running() == running;
    };
    struct Step {
        const char* name;
        bool compositor;
        int covered_alpha, uncovered_alpha;
    };
    const Step steps[] = {
        {"no compositor: opaque", false, 255, 255},
        {"a compositor came: see-through, premultiplied", true, 128, 0},
        {"it went: opaque again", false, 255, 255},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.compositor) {
            x11.claim_compositor_selection();
        } else {
            x11.release_compositor_selection();
        }
        ASSERT_TRUE(until(step.compositor)) << "the compositor selection is not followed";
        EXPECT_EQ(clear.see_through(), step.compositor);
        EXPECT_FALSE(opaque.see_through());
        draw();
        auto covered = alpha_at(x11, clear, 10, 50), uncovered = alpha_at(x11, clear, 150, 50);
        ASSERT_TRUE(covered && uncovered);
        EXPECT_NEAR(*covered, step.covered_alpha, 2);
        EXPECT_EQ(*uncovered, step.uncovered_alpha);
    }
    // The red channel is premultiplied while see-through: drawn once more under a compositor.
    x11.claim_compositor_selection();
    ASSERT_TRUE(until(true));
    draw();
    auto p = x11.window_pixel(clear.x11_window(), 10, 50);
    ASSERT_TRUE(p);
    EXPECT_NEAR(int((*p >> 16) & 0xff), 128, 2);
    x11.release_compositor_selection();
}

// Where nothing shows through a window (no compositor runs, or the window is
// opaque) its base colour is under the scene: a translucent background shows as
// its own colour instead of darkened over black, and the picture follows the
// compositor as it comes and goes.
TEST_P(SdlDesktop, WhereNothingShowsThroughTheSceneGoesOverTheBaseColour) {
    X11Desktop& x11 = *platform_->x11_desktop();
    if (!x11.argb_visual()) GTEST_SKIP() << "the X server offers no depth 32 GL visual";
    if (x11.compositor_running()) GTEST_SKIP() << "a compositor runs on this display";
    SdlWindow& clear = open(WindowBackground::Transparent);
    SdlWindow& opaque = open(WindowBackground::Opaque);
    // Each window draws when the platform asks it to, as the UI's windows do.
    int frames = 0;
    for (SdlWindow* w : {&clear, &opaque}) {
        w->set_base_color(Rgba::hex(0xf9f9f920));  // its alpha counts for nothing
        w->on_request_frame([w, &frames] {
            Scene scene(w->content_size(), w->scale_factor());
            scene.fill({{0, 0}, {80, 100}}, Rgba::hex(0xf9f9f9e0));  // a light theme's background at 0.88
            EXPECT_TRUE(w->draw(scene));
            ++frames;
        });
    }
    auto until = [&](auto&& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            platform_->pump();
            SDL_Delay(5);
        }
        return done();
    };
    auto near = [](uint32_t got, uint32_t want, uint32_t mask) {
        for (int shift : {0, 8, 16, 24}) {
            if (!((mask >> shift) & 0xff)) continue;
            if (std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)) > 2) return false;
        }
        return true;
    };
    struct Step {
        const char* name;
        bool compositor;
        uint32_t covered, uncovered;  // ARGB of the see-through window
    };
    const Step steps[] = {
        {"no compositor: the background's own colour", false, 0xfff9f9f9, 0xfff9f9f9},
        {"a compositor came: translucent, premultiplied", true, 0xe0dadada, 0x00000000},
        {"it went: its own colour again", false, 0xfff9f9f9, 0xfff9f9f9},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = frames;
        if (step.compositor) {
            x11.claim_compositor_selection();
        } else {
            x11.release_compositor_selection();
        }
        ASSERT_TRUE(until([&] { return platform_->compositor_running() == step.compositor; }))
            << "the compositor selection is not followed";
        ASSERT_TRUE(until([&] { return frames > before; })) << "no new picture is drawn";
        auto pixel = [&](SdlWindow& w, int x) { return x11.window_pixel(w.x11_window(), x, 50).value_or(0xdeadbeef); };
        EXPECT_PRED3(near, pixel(clear, 10), step.covered, 0xffffffffu);
        EXPECT_PRED3(near, pixel(clear, 150), step.uncovered, 0xffffffffu);
        // The opaque window shows the colour whatever runs (its depth has no alpha to read).
        EXPECT_PRED3(near, pixel(opaque, 10), 0xf9f9f9u, 0x00ffffffu);
        EXPECT_PRED3(near, pixel(opaque, 150), 0xf9f9f9u, 0x00ffffffu);
    }
}

TEST_P(SdlDesktop, AWindowCutToItsDrawingGetsEachFramesAlphaWhileNoCompositorRuns) {
    X11Desktop& x11 = *platform_->x11_desktop();
    if (x11.compositor_running()) GTEST_SKIP() << "a compositor runs on this display";
    SdlWindow& w = open(WindowBackground::Transparent);
    struct Seen {
        size_t bytes = 0;
        uint32_t width = 0, height = 0;
        int covered = -1, uncovered = -1;
    };
    std::vector<Seen> seen;
    w.on_uncomposited_frame([&](std::span<const uint8_t> alpha, uint32_t width, uint32_t height) {
        Seen s{alpha.size(), width, height};
        if (!alpha.empty()) s.covered = alpha[10 * width + 10], s.uncovered = alpha[50 * width + 150];
        seen.push_back(s);
    });
    auto draw = [&] {
        Scene scene(w.content_size(), w.scale_factor());
        scene.fill({{0, 0}, {80, 100}}, Rgba::hex(0xff0000ff));
        ASSERT_TRUE(w.draw(scene));
    };
    draw();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].bytes, size_t(seen[0].width) * seen[0].height);
    EXPECT_EQ(seen[0].covered, 255);
    EXPECT_EQ(seen[0].uncovered, 0);  // kept transparent for the cut, not cleared opaque
    // A compositor takes over: one empty report, then none while it runs.
    x11.claim_compositor_selection();
    // The desktop watcher follows the selection on its own thread, which a
    // loaded machine may leave waiting for seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!platform_->compositor_running() && std::chrono::steady_clock::now() < deadline) {
        platform_->pump();
        SDL_Delay(5);
    }
    ASSERT_TRUE(platform_->compositor_running());
    draw();
    draw();
    x11.release_compositor_selection();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].bytes, 0u);
}

// A frame after a small change draws and shows only what changed: the screen
// then holds, pixel for pixel, the picture a whole frame would show, the parts
// kept from the frame before included.
TEST_P(SdlDesktop, AFrameShowsWhatChangedOverWhatItKept) {
    X11Desktop& x11 = *platform_->x11_desktop();
    SdlWindow& w = open(WindowBackground::Opaque, {64, 40});
    const uint32_t background = 0x202020, strip = 0x00ff00, square = 0xff0000;
    const Bounds kept_strip{{4, 30}, {56, 6}};
    auto draw = [&](float square_x) {
        Scene scene(w.content_size(), w.scale_factor());
        scene.fill({{0, 0}, {64, 40}}, Rgba::hex(background << 8 | 0xff));
        scene.fill(kept_strip, Rgba::hex(strip << 8 | 0xff));
        scene.fill({{square_x, 4}, {8, 8}}, Rgba::hex(square << 8 | 0xff));
        ASSERT_TRUE(w.draw(scene));
    };
    draw(4);
    draw(40);
    draw(40);  // nothing changed: nothing drawn
    // What a whole frame shows: the edges of each box rounded to device pixels.
    const float k = w.scale_factor();
    auto inside = [&](const Bounds& b, int x, int y) {
        return x >= std::lround(b.left() * k) && x < std::lround(b.right() * k) && y >= std::lround(b.top() * k) &&
               y < std::lround(b.bottom() * k);
    };
    const Bounds moved{{40, 4}, {8, 8}};
    // The frames reach the X server on the drawing's own connection, which a
    // loaded machine may not have flushed yet when this one reads: wait for
    // the picture a while before judging it.
    std::vector<std::string> wrong;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        wrong.clear();
        for (int y = 0; y < int(std::lround(40 * k)); ++y)
            for (int x = 0; x < int(std::lround(64 * k)); ++x) {
                const uint32_t want = inside(moved, x, y) ? square : inside(kept_strip, x, y) ? strip : background;
                auto p = x11.window_pixel(w.x11_window(), x, y);
                ASSERT_TRUE(p);
                if ((*p & 0xffffff) != want)
                    wrong.push_back(fmt::format("pixel {},{} is {:06x}, not {:06x}", x, y, *p & 0xffffff, want));
            }
        if (wrong.empty()) break;
        platform_->pump();
        SDL_Delay(10);
    } while (std::chrono::steady_clock::now() < deadline);
    for (size_t i = 0; i < std::min<size_t>(wrong.size(), 5); ++i) ADD_FAILURE() << wrong[i];
    EXPECT_EQ(wrong.size(), 0u);
}

TEST_P(SdlDesktop, ASeeThroughWindowThatCannotBeMadeOpensOpaqueAndSaysSoOnce) {
    X11Desktop& x11 = *platform_->x11_desktop();
    x11.override_argb_visual(VisualId{0x7ffffff0});  // no such visual
    test_support::LogCapture log;
    SdlWindow& first = open(WindowBackground::Transparent);
    SdlWindow& second = open(WindowBackground::Blurred);
    EXPECT_TRUE(log.one_warning("window: no see-through window can be made", test_support::LogCapture::Match::Prefix));
    EXPECT_EQ(log.messages(log::Level::Error), std::vector<std::string>{});
    EXPECT_FALSE(first.has_alpha_visual());
    EXPECT_FALSE(second.has_alpha_visual());
    Scene scene(first.content_size(), first.scale_factor());
    scene.fill({{0, 0}, {40, 40}}, Rgba::hex(0xff000080));
    EXPECT_TRUE(first.draw(scene));
}

TEST_P(SdlDesktop, ABlurredBackgroundAsksTheCompositorForItsBlurWhereOffered) {
    X11Desktop& x11 = *platform_->x11_desktop();
    if (!x11.argb_visual()) GTEST_SKIP() << "the X server offers no depth 32 GL visual";
    x11.offer_blur_behind(false);
    SdlWindow& unoffered = open(WindowBackground::Blurred);
    EXPECT_FALSE(unoffered.can_blur_behind());
    EXPECT_FALSE(x11.has_blur_behind(unoffered.x11_window()));

    x11.offer_blur_behind(true);
    SdlWindow& blurred = open(WindowBackground::Blurred);
    SdlWindow& opaque = open(WindowBackground::Opaque);
    EXPECT_TRUE(blurred.can_blur_behind());
    EXPECT_TRUE(x11.has_blur_behind(blurred.x11_window()));
    EXPECT_FALSE(opaque.can_blur_behind());  // nothing shows through it to blur
    EXPECT_FALSE(opaque.set_blur_behind(true));
    blurred.set_background(WindowBackground::Transparent);
    EXPECT_FALSE(x11.has_blur_behind(blurred.x11_window()));
    blurred.set_background(WindowBackground::Blurred);
    EXPECT_TRUE(x11.has_blur_behind(blurred.x11_window()));
    x11.offer_blur_behind(false);
}

TEST_P(SdlDesktop, WindowsTakeTheDesktopScaleAndRedrawWhenItChanges) {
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

INSTANTIATE_TEST_SUITE_P(Drawings, SdlDesktop, ::testing::Values(Drawing::Gpu, Drawing::Software),
                         [](const ::testing::TestParamInfo<Drawing>& i) {
                             return i.param == Drawing::Gpu ? std::string("OpenGL") : std::string("Cpu");
                         });

}  // namespace
}  // namespace ui::sdl
