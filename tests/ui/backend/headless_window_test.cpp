/*
 * Drives windows of the headless platform through their simulate calls and checks what comes back:
 * text through a recording input handler, the rest through callbacks that log or count. The
 * fixture holds one platform per test, so windows opened in the same test share its focus,
 * appearance and window list. Callbacks are set before the events they should see, since a log
 * holds only what came after.
 */
#include "ui/backend/headless/headless_window.h"

#include <gtest/gtest.h>

#include "ui/gpu/scene.h"

namespace ui::headless {
namespace {

// Logs text calls in order and drops their ranges, so tests pin the sequence and the text, not
// positions.
struct RecordingHandler : PlatformInputHandler {
    std::vector<std::string> log;
    void replace_text_in_range(std::optional<ByteRange>, std::string_view text) override {
        log.push_back("commit " + std::string(text));
    }
    void replace_and_mark_text_in_range(std::optional<ByteRange>, std::string_view text,
                                        std::optional<ByteRange>) override {
        log.push_back("mark " + std::string(text));
    }
    void unmark_text() override { log.push_back("unmark"); }
    std::optional<Bounds> caret_bounds() override { return std::nullopt; }
};

KeyDownEvent key(std::string name, std::optional<std::string> typed) {
    return KeyDownEvent{.keystroke = Keystroke{.key = std::move(name), .key_char = std::move(typed)}};
}

class HeadlessWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<PlatformWindow> open(WindowOptions o = {}) {
        auto w = platform.open_window(o);
        EXPECT_TRUE(w);
        return std::move(*w);
    }
    // A fixture member, so it outlives the windows held by a test's body.
    HeadlessWindowPlatform platform;
};

TEST_F(HeadlessWindowTest, UnhandledKeysTypeIntoTheInputHandler) {
    auto window = open();
    auto& w = static_cast<HeadlessWindow&>(*window);
    auto handler = std::make_shared<RecordingHandler>();
    w.set_input_handler(handler);
    w.on_input([](const PlatformInput& in) {
        const auto* k = std::get_if<KeyDownEvent>(&in);
        return k && k->keystroke.key == "enter";  // the only bound key
    });
    // True although the callback declines "a": the text typed into the handler counts as handled.
    // Enter carries "\r" but is bound, so nothing is committed; f5 is neither bound nor typed,
    // hence false.
    EXPECT_TRUE(w.simulate_input(key("a", "a")));
    EXPECT_TRUE(w.simulate_input(key("enter", "\r")));
    EXPECT_FALSE(w.simulate_input(key("f5", std::nullopt)));
    w.simulate_composition("にほ");
    // An empty composition arrives as an unmark, not as a mark of empty text.
    w.simulate_composition("");
    w.simulate_text_input("日本");
    EXPECT_EQ(handler->log, (std::vector<std::string>{"commit a", "mark にほ", "unmark", "commit 日本"}));
}

TEST_F(HeadlessWindowTest, CloseRequestsAskTheHook) {
    auto window = open();
    auto& w = static_cast<HeadlessWindow&>(*window);
    bool allow = false;
    int closed = 0;
    w.on_should_close([&] { return allow; });
    w.on_close([&] { ++closed; });
    w.request_close();
    EXPECT_FALSE(w.closed());
    allow = true;
    // The refused request must not have run on_close, so the count ends at 1.
    EXPECT_TRUE(w.simulate_close_request());
    EXPECT_TRUE(w.closed());
    EXPECT_FALSE(w.is_visible());
    EXPECT_EQ(closed, 1);
}

TEST_F(HeadlessWindowTest, StateChangesReachObservers) {
    auto a = open(WindowOptions{.title = "a", .size = {300, 200}, .min_size = Size{100, 100}});
    auto b = open(WindowOptions{.title = "b"});
    auto& wa = static_cast<HeadlessWindow&>(*a);
    auto& wb = static_cast<HeadlessWindow&>(*b);
    std::vector<std::string> log;
    wa.on_resize([&](Size s, float scale) { log.push_back(fmt::format("resize {}x{}@{}", s.width, s.height, scale)); });
    wa.on_active_status_change([&](bool on) { log.push_back(on ? "active" : "inactive"); });
    wa.on_appearance_changed([&] { log.push_back("appearance"); });
    EXPECT_FALSE(wa.is_active());  // b opened later and took the focus
    wa.activate();
    EXPECT_FALSE(wb.is_active());
    // The width of 50 is raised to the minimum of 100, while 400 passes unchanged. The scale
    // change then reports the same logical size at 2.
    wa.resize({50, 400});
    wa.simulate_scale_factor(2);
    platform.simulate_appearance(WindowAppearance::Dark);
    wa.zoom();
    EXPECT_TRUE(wa.is_maximized());
    EXPECT_EQ(wa.bounds(), platform.primary_display()->work_area);
    EXPECT_EQ(log, (std::vector<std::string>{"active", "resize 100x400@1", "resize 100x400@2", "appearance",
                                             "resize 1920x1040@2"}));
    EXPECT_EQ(wa.appearance(), WindowAppearance::Dark);
    EXPECT_EQ(platform.windows().size(), 2u);
    b.reset();
    EXPECT_EQ(platform.windows().size(), 1u);
}

TEST_F(HeadlessWindowTest, FramesAreRequestedDrawnAndReadBack) {
    auto window = open(WindowOptions{.size = {20, 10}});
    auto& w = static_cast<HeadlessWindow&>(*window);
    int frames = 0;
    w.on_request_frame([&] {
        ++frames;
        Scene scene(w.content_size(), w.scale_factor());
        scene.fill({{0, 0}, {10, 10}}, Rgba::hex(0x00ff00ff));
        EXPECT_TRUE(w.draw(scene));
    });
    w.simulate_scale_factor(2);
    // The first frame is due without a request_frame call; after it, one runs only when asked for.
    EXPECT_TRUE(w.simulate_frame());
    EXPECT_FALSE(w.simulate_frame());  // nothing asked for another
    w.request_frame();
    EXPECT_TRUE(w.simulate_frame());
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(w.frames_drawn(), 2u);
    // The counts above hold even where no picture can be read back.
    if (!w.last_frame()) GTEST_SKIP() << "no offscreen rendering: " << platform.render_error().value_or("");
    const RgbaImage& img = *w.last_frame();
    EXPECT_EQ(img.width, 40u);
    EXPECT_EQ(img.height, 20u);
    // At scale 2 the 10x10 square covers pixels 0 to 19, so 19,19 is its last pixel and column 20
    // stays transparent.
    EXPECT_EQ(img.at(19, 19), (RgbaImage::Pixel{0, 255, 0, 255}));
    EXPECT_EQ(img.at(20, 0).a, 0);
}

}  // namespace
}  // namespace ui::headless
