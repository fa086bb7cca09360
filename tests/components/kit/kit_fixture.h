#pragma once
// A headless App serving the kit's assets, the kit's theme, and one element
// window with a text system holding the kit's fonts; helpers send input and
// draw, each once what it started has run to its end (run_until_idle).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/assets/assets.h"
#include "components/theme/theme.h"
#include "support/log_capture.h"
#include "ui/app/test_app.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace nuvo_component::testing {

// The kit's fonts registered once for the whole test binary.
inline std::shared_ptr<ui::TextSystem> kit_text_system() {
    static std::shared_ptr<ui::TextSystem> ts = [] {
        auto t = std::make_shared<ui::TextSystem>();
        auto loaded = assets::load_fonts(*t);
        EXPECT_TRUE(loaded);
        return t;
    }();
    return ts;
}

class KitFixture {
public:
    // `renders`: the window shapes text with the platform's text system, which
    // its renderer rasterises from, so frames can be drawn to images.
    explicit KitFixture(ui::Size size = {400, 300}, bool decorations = true, bool renders = false)
        : t_(std::make_shared<assets::Assets>()) {
        theme::Theme::init(t_.app());
        std::shared_ptr<ui::TextSystem> text = kit_text_system();
        if (renders) {
            text = platform_.text_system();
            EXPECT_TRUE(assets::load_fonts(*text));
            platform_.set_asset_source(std::make_shared<assets::Assets>());
        }
        window_ = std::make_shared<ui::Window>(t_.app(), ui::WindowConfig{.size = size, .text_system = text});
        // Registered, so that work finishing later finds its window by id.
        window_->set_id(t_.app().add_window(window_));
        auto pw = platform_.open_window(ui::WindowOptions{.size = size, .decorations = decorations});
        EXPECT_TRUE(pw);
        headless_ = static_cast<ui::headless::HeadlessWindow*>(pw->get());
        window_->attach(std::move(*pw));
    }

    ui::App& app() { return t_.app(); }
    ui::Window& window() { return *window_; }
    ui::headless::HeadlessWindow& platform_window() { return *headless_; }
    ui::headless::TestApp& test_app() { return t_; }
    ui::headless::HeadlessWindowPlatform& window_platform() { return platform_; }

    void render(std::function<ui::AnyElement(ui::Window&, ui::App&)> f) {
        window_->set_root(std::move(f));
        draw();
    }
    void draw() {
        window_->draw();
        t_.run_until_idle();
        if (window_->needs_draw()) {
            window_->draw();
            t_.run_until_idle();
        }
    }
    bool send(const ui::PlatformInput& in) {
        bool handled = window_->dispatch_input(in);
        t_.run_until_idle();
        if (window_->needs_draw()) draw();
        return handled;
    }
    void move(ui::Point p, std::optional<ui::MouseButton> held = std::nullopt) {
        send(ui::MouseMoveEvent{p, held, {}});
    }
    void down(ui::Point p, uint32_t clicks = 1) {
        move(p);
        send(ui::MouseDownEvent{ui::MouseButton::Left, p, {}, clicks});
    }
    void up(ui::Point p, uint32_t clicks = 1) { send(ui::MouseUpEvent{ui::MouseButton::Left, p, {}, clicks}); }
    void click(ui::Point p, uint32_t clicks = 1) {
        down(p, clicks);
        up(p, clicks);
    }
    bool key(std::string_view keystroke) { return send(ui::KeyDownEvent{ui::Keystroke::parse_builtin(keystroke)}); }

private:
    // The platform outlives the App: the App's registered window closes its
    // platform window when the App drops it.
    ui::headless::HeadlessWindowPlatform platform_;
    ui::headless::TestApp t_;
    std::shared_ptr<ui::Window> window_;
    ui::headless::HeadlessWindow* headless_ = nullptr;
};

}  // namespace nuvo_component::testing
