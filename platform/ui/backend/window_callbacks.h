#pragma once
// The callbacks a window keeps for its owner, shared by the backends: each
// setter replaces what was set before, and a backend calls the ones set (an
// empty function is one nobody asked for).

#include <functional>

#include "ui/base/platform_window.h"

namespace ui {

class WindowCallbacks : public PlatformWindow {
public:
    void on_request_frame(std::function<void()> cb) override { on_request_frame_ = std::move(cb); }
    void on_input(std::function<bool(const PlatformInput&)> cb) override { on_input_ = std::move(cb); }
    void on_active_status_change(std::function<void(bool)> cb) override { on_active_ = std::move(cb); }
    void on_hover_status_change(std::function<void(bool)> cb) override { on_hover_ = std::move(cb); }
    void on_resize(std::function<void(Size, float)> cb) override { on_resize_ = std::move(cb); }
    void on_moved(std::function<void()> cb) override { on_moved_ = std::move(cb); }
    void on_appearance_changed(std::function<void()> cb) override { on_appearance_ = std::move(cb); }
    void on_should_close(std::function<bool()> cb) override { on_should_close_ = std::move(cb); }
    void on_close(std::function<void()> cb) override { on_close_ = std::move(cb); }

protected:
    std::function<void()> on_request_frame_;
    std::function<bool(const PlatformInput&)> on_input_;
    std::function<void(bool)> on_active_;
    std::function<void(bool)> on_hover_;
    std::function<void(Size, float)> on_resize_;
    std::function<void()> on_moved_;
    std::function<void()> on_appearance_;
    std::function<bool()> on_should_close_;
    std::function<void()> on_close_;
};

}  // namespace ui
