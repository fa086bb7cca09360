/*
 * Stands the companion's window on an edge of the main window and translates between positions in
 * it and on the screen, in two ways behind one interface. One works out the spot from the
 * platform's window bounds and moves the window itself; the other hands requests to the desktop's
 * companion service and scales between points and device pixels. Both hold the companion's window
 * weakly, so a window that closes first shows up as a failure, an empty result or a scale of 1.
 * The X11 factory also wires up change notices and alpha frames before it returns a keeper.
 */
#include "src/pet/keeper.h"

#include <utility>

#include "ui/app/app.h"
#include "ui/base/platform_window.h"
#include "ui/element/window.h"

namespace nuvoterminal::pet {

std::string_view name(Edge edge) { return edge == Edge::Top ? "top" : "bottom"; }

namespace {

// The lock ends on return, so the pointer is good only while another owner keeps the window alive:
// use it at once and don't store it.
ui::PlatformWindow* platform_of(const std::weak_ptr<ui::Window>& w) {
    auto window = w.lock();
    return window ? window->platform_window() : nullptr;
}

class FrameKeeper final : public Keeper {
public:
    FrameKeeper(std::weak_ptr<ui::Window> main, std::weak_ptr<ui::Window> her, ui::WindowPlatform* platform)
        : main_(std::move(main)), her_(std::move(her)), platform_(platform) {}

    ui::Result<Edge> place(float left) override {
        ui::PlatformWindow* main = platform_of(main_);
        ui::PlatformWindow* her = platform_of(her_);
        if (!main || !her) return ui::fail("pet: the main window or hers is gone");
        ui::Bounds frame = main->bounds();
        // The area falls back from the main window's display to the primary display and, with
        // neither known, to the window's own frame.
        ui::Bounds area = frame;
        if (auto display = main->display())
            area = display->work_area;
        else if (platform_)
            if (auto primary = platform_->primary_display()) area = primary->work_area;
        ui::desktop::CompanionSpot spot = ui::desktop::companion_spot(frame, area, left, her->bounds().size);
        // Repeated calls with nothing changed issue no move.
        if (her->bounds().origin != spot.origin) her->move_to(spot.origin);
        return spot.edge;
    }

    ui::Result<float> width() const override {
        ui::PlatformWindow* main = platform_of(main_);
        if (!main) return ui::fail("pet: the main window is gone");
        return main->content_size().width;
    }

    std::optional<float> pointer_x() const override {
        if (!platform_) return std::nullopt;
        return platform_->mouse_location().x;
    }

    // Empty once her window is gone, and a press then starts no drag.
    std::optional<float> screen_x(float x) const override {
        ui::PlatformWindow* her = platform_of(her_);
        if (!her) return std::nullopt;
        return her->bounds().origin.x + x;
    }

    bool follows_by_itself() const override { return false; }
    std::string_view how() const override { return "a window placed there"; }

private:
    std::weak_ptr<ui::Window> main_;
    std::weak_ptr<ui::Window> her_;
    ui::WindowPlatform* platform_;
};

// X11 works in device pixels; `left`, widths and the pointer are points.
class X11Keeper final : public Keeper {
public:
    X11Keeper(std::shared_ptr<ui::desktop::CompanionWindow> companion, std::weak_ptr<ui::Window> her)
        : companion_(std::move(companion)), her_(std::move(her)) {}

    ui::Result<Edge> place(float left) override {
        // At scale 2, a `left` of 40 points goes to the service as 80 pixels; `width` turns 1600
        // pixels back into 800 points.
        auto spot = companion_->place(left * scale());
        if (!spot) return std::unexpected(spot.error());
        return spot->edge;
    }

    ui::Result<float> width() const override {
        auto frame = companion_->main_frame();
        if (!frame) return std::unexpected(frame.error());
        return frame->size.width / scale();
    }

    std::optional<float> pointer_x() const override {
        auto x = companion_->pointer_x();
        if (!x) return std::nullopt;
        return *x / scale();
    }

    std::optional<float> screen_x(float x) const override {
        auto on_screen = companion_->screen_x(x * scale());
        if (!on_screen) return std::nullopt;
        return *on_screen / scale();
    }

    std::optional<bool> left_button_held() const override {
        // The outer check asks whether the button could be read, the inner value whether it is
        // down; merging them would end a drag on a failed read.
        auto held = companion_->left_button_held();
        if (!held) return std::nullopt;
        return *held;
    }

    bool follows_by_itself() const override { return true; }
    std::string_view how() const override { return "a window kept there"; }

private:
    // Read anew on each call, so a changed factor takes effect at once. The result is above zero,
    // which the divisions rely on.
    float scale() const {
        ui::PlatformWindow* her = platform_of(her_);
        float s = her ? her->scale_factor() : 1;
        return s > 0 ? s : 1;
    }

    std::shared_ptr<ui::desktop::CompanionWindow> companion_;
    std::weak_ptr<ui::Window> her_;
};

}  // namespace

std::unique_ptr<Keeper> frame_keeper(std::weak_ptr<ui::Window> main, std::weak_ptr<ui::Window> her,
                                     ui::WindowPlatform* platform) {
    return std::make_unique<FrameKeeper>(std::move(main), std::move(her), platform);
}

ui::Result<std::unique_ptr<Keeper>> x11_keeper(ui::Window& main, ui::Window& her, ui::App& cx,
                                               std::function<void(ui::App&)> changed) {
    ui::PlatformWindow* main_pw = main.platform_window();
    ui::PlatformWindow* her_pw = her.platform_window();
    if (!main_pw || !her_pw || !main_pw->x11_window() || !her_pw->x11_window())
        return ui::fail("pet: her window or the main window is no X11 window");
    // The notice goes through the waker, so `changed` runs later with the app at hand, not inside
    // the service's own call.
    ui::Waker waker = cx.waker();
    ui::desktop::CompanionWindow::Options options{
        .window = her_pw->x11_window(),
        .main = main_pw->x11_window(),
        .changed = [waker, changed = std::move(changed)] { waker.post([changed](ui::App& app) { changed(app); }); },
    };
    auto opened = ui::desktop::CompanionWindow::open(nullptr, std::move(options));
    if (!opened) return std::unexpected(opened.error());
    // The keeper becomes the lasting owner. The frame callback holds a weak pointer, so it doesn't
    // keep the service alive after the keeper is gone and then does nothing.
    std::shared_ptr<ui::desktop::CompanionWindow> companion = std::move(*opened);
    // Where no compositor shows her transparency, her window takes the shape of each frame.
    std::weak_ptr<ui::desktop::CompanionWindow> weak = companion;
    her_pw->on_uncomposited_frame([weak](std::span<const uint8_t> alpha, uint32_t width, uint32_t height) {
        auto c = weak.lock();
        if (!c) return;
        if (alpha.empty()) {
            c->shape(nullptr);
        } else {
            // `frame` lives on the stack and views the caller's alpha bytes, so the pointer holds
            // for this call only.
            ui::desktop::FrameAlpha frame{alpha, width, height};
            c->shape(&frame);
        }
    });
    // `her` is a plain reference, so the weak pointer comes from the app's window list by id. If
    // the lookup or the cast fails it stays empty, and the keeper scales by 1.
    std::weak_ptr<ui::Window> her_weak;
    if (auto slot = cx.window(her.id())) her_weak = std::dynamic_pointer_cast<ui::Window>(slot);
    return std::unique_ptr<Keeper>(std::make_unique<X11Keeper>(std::move(companion), std::move(her_weak)));
}

}  // namespace nuvoterminal::pet
