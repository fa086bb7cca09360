#pragma once
// A headless App with one element window of 400 × 300 and helpers to send input.

#include <functional>
#include <memory>

#include "ui/app/test_app.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace ui::testing {

class WindowFixture {
public:
    WindowFixture() : window_(std::make_shared<Window>(t_.app(), WindowConfig{.size = {400, 300}})) {}

    App& app() { return t_.app(); }
    Window& window() { return *window_; }
    headless::TestApp& test_app() { return t_; }

    // Sets the root and draws the first frame.
    void render(std::function<AnyElement(Window&, App&)> f) {
        window_->set_root(std::move(f));
        draw();
    }
    void draw() {
        window_->draw();
        t_.run_until_parked();
    }
    // Sends input, lets effects run, and redraws when the window asks for it.
    bool send(const PlatformInput& in) {
        bool handled = window_->dispatch_input(in);
        t_.run_until_parked();
        if (window_->needs_draw()) draw();
        return handled;
    }
    void move(Point p, std::optional<MouseButton> held = std::nullopt) { send(MouseMoveEvent{p, held, {}}); }
    void down(Point p, uint32_t clicks = 1, MouseButton b = MouseButton::Left) {
        move(p);
        send(MouseDownEvent{b, p, {}, clicks});
    }
    void up(Point p, uint32_t clicks = 1, MouseButton b = MouseButton::Left) { send(MouseUpEvent{b, p, {}, clicks}); }
    void click(Point p, uint32_t clicks = 1) {
        down(p, clicks);
        up(p, clicks);
    }
    bool key(std::string_view keystroke) { return send(KeyDownEvent{Keystroke::parse_builtin(keystroke)}); }

private:
    headless::TestApp t_;
    std::shared_ptr<Window> window_;
};

}  // namespace ui::testing
