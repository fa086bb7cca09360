// A real window on the X server of the test run (xvfb-run): it opens, draws a
// frame, receives a key sent by xdotool, and closes through its hook.

#include "ui/backend/sdl/sdl_platform.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <SDL2/SDL_timer.h>

#include <cstdlib>

#include "ui/gpu/scene.h"

extern char** environ;

namespace ui::sdl {
namespace {

// Runs a program from an argument list and waits for it; its exit status.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SdlWindow, OpensDrawsTakesAKeyAndCloses) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set (run the suite under xvfb-run)";
    auto platform = SdlPlatform::create();
    ASSERT_TRUE(platform) << platform.error().alternate();
    auto& p = **platform;
    auto opened = p.open_window(WindowOptions{.title = "nuvo-smoke", .size = {320, 200}, .min_size = Size{100, 100}});
    ASSERT_TRUE(opened) << opened.error().alternate();
    PlatformWindow& w = **opened;

    int frames = 0;
    std::vector<std::string> keys;
    w.on_request_frame([&] {
        Scene scene(w.content_size(), w.scale_factor());
        scene.fill({{0, 0}, w.content_size()}, Rgba::hex(0x336699ff));
        scene.fill({{20, 20}, {100, 60}}, Rgba::hex(0xff0000ff), Corners::all(8));
        EXPECT_TRUE(w.draw(scene));
        ++frames;
    });
    w.on_input([&](const PlatformInput& in) {
        if (const auto* k = std::get_if<KeyDownEvent>(&in)) keys.push_back(k->keystroke.to_string());
        return true;
    });
    bool allow_close = false;
    w.on_should_close([&] { return allow_close; });

    for (int i = 0; i < 200 && frames == 0; ++i) p.pump();
    EXPECT_GE(frames, 1);
    EXPECT_EQ(w.content_size(), (Size{320, 200}));

    if (run({"xdotool", "search", "--sync", "--name", "nuvo-smoke", "windowfocus", "--sync", "key", "--delay", "0", "ctrl+b"}) != 0)
        GTEST_SKIP() << "xdotool could not reach the window";
    // Events arrive through the X server; pump until the key shows up (bounded).
    for (int i = 0; i < 500 && keys.empty(); ++i) {
        p.dispatcher()->dispatch_after(std::chrono::milliseconds(5), [] {});
        p.pump();
        SDL_Delay(1);
    }
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), "ctrl-b");

    w.request_close();
    EXPECT_TRUE(w.is_visible());  // the hook said no
    allow_close = true;
    w.request_close();
    EXPECT_FALSE(w.is_visible());
}

}  // namespace
}  // namespace ui::sdl
