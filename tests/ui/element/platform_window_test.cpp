// A Window driving a headless platform window: frames on request, input routed
// to elements, the cursor and the focused element's text-input handler handed
// back, the close hook, and accessibility facts recorded per frame.

#include <gtest/gtest.h>

#include "ui/app/test_app.h"
#include "ui/app/windows.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"

namespace ui {
namespace {

// The test compares only this handler's address, so edits are dropped and there is no caret to
// report.
struct NullHandler : PlatformInputHandler {
    void replace_text_in_range(std::optional<ByteRange>, std::string_view) override {}
    void replace_and_mark_text_in_range(std::optional<ByteRange>, std::string_view, std::optional<ByteRange>) override {
    }
    void unmark_text() override {}
    std::optional<Bounds> caret_bounds() override { return std::nullopt; }
};

TEST(PlatformWindowBinding, FramesInputCursorAndInputHandler) {
    headless::TestApp t;
    headless::HeadlessWindowPlatform platform;
    FocusHandle field;
    auto handler = std::make_shared<NullHandler>();
    int clicks = 0;
    bool allow_close = false;
    // The closures passed here keep references to the locals above and run during later frames and
    // events, so those locals must stay in scope for as long as the window is driven.
    auto opened = open_window(t.app(), platform, WindowOptions{.title = "test", .size = {300, 200}}, [&](Window& w) {
        w.set_root([&](Window& win, App&) -> AnyElement {
            // Registered while the root is built, and tied to the field's id: the handler is
            // handed to the platform only once that id has the focus.
            win.focus_order().handle_input(field.id(), handler);
            // The row puts two 40 px boxes side by side: the button spans x 0 to 40 and the field
            // 40 to 80. So (10, 10) hits the button, (50, 10) the field and (150, 150) neither.
            return div()
                .flex()
                .child(div()
                           .id("button")
                           .size(px(40))
                           .cursor(CursorStyle::PointingHand)
                           .role("button")
                           .aria_label("Close")
                           .on_click([&](const ClickEvent&, Window&, App&) { ++clicks; }))
                .child(div().track_focus(field).size(px(40)));
        });
        w.on_should_close([&](Window&, App&) { return allow_close; });
    });
    ASSERT_TRUE(opened);
    Window& w = **opened;
    auto* hw = platform.windows().front();
    ASSERT_TRUE(hw->simulate_frame());
    EXPECT_EQ(hw->frames_drawn(), 1u);
    // Only the button has a role and label; the field, though focusable, adds no entry.
    ASSERT_EQ(w.accessibility().size(), 1u);
    EXPECT_EQ(w.accessibility()[0].label, "Close");

    hw->simulate_input(MouseMoveEvent{{10, 10}, std::nullopt, {}});
    hw->simulate_frame();
    EXPECT_EQ(hw->cursor(), CursorStyle::PointingHand);
    hw->simulate_input(MouseMoveEvent{{150, 150}, std::nullopt, {}});
    hw->simulate_frame();
    EXPECT_EQ(hw->cursor(), CursorStyle::Arrow);
    // Back over the button, with a frame drawn, before the press.
    hw->simulate_input(MouseMoveEvent{{10, 10}, std::nullopt, {}});
    hw->simulate_frame();
    hw->simulate_input(MouseDownEvent{MouseButton::Left, {10, 10}, {}, 1});
    EXPECT_TRUE(hw->simulate_input(MouseUpEvent{MouseButton::Left, {10, 10}, {}, 1}));  // the click handled it
    t.run_until_parked();
    EXPECT_EQ(clicks, 1);

    // The handler has been registered since the first frame, but the click on the button left the
    // field unfocused.
    EXPECT_EQ(hw->input_handler(), nullptr);
    hw->simulate_input(MouseDownEvent{MouseButton::Left, {50, 10}, {}, 1});
    t.run_until_parked();
    // Text typed right after the press goes to the field, not to nowhere.
    EXPECT_EQ(hw->input_handler(), handler) << "with the focus, before the next frame";
    // This frame may build the root again; the handler must still be the same object afterwards.
    hw->simulate_frame();
    EXPECT_EQ(hw->input_handler(), handler);

    // The hook reads the flag by reference, so flipping the local changes its answer without
    // setting the hook again.
    EXPECT_FALSE(hw->simulate_close_request());
    allow_close = true;
    EXPECT_TRUE(hw->simulate_close_request());
}

}  // namespace
}  // namespace ui
