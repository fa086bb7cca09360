#pragma once
// What the App keeps of each open window. The window layer (element tree,
// renderer, platform window) derives its Window from WindowSlot and registers it
// with App::add_window; the App lists windows, finds their root views, asks
// whether one may close, and tells observers after one has closed ("no window
// with a Workspace left" is such an observer).

#include <compare>
#include <cstdint>
#include <optional>

#include "ui/app/entity.h"

namespace ui {

class App;

struct WindowId {
    uint64_t value = 0;
    friend auto operator<=>(const WindowId&, const WindowId&) = default;
};

class WindowSlot {
public:
    virtual ~WindowSlot() = default;

    // The window's root view, once it has one.
    virtual std::optional<AnyEntity> root_view() const = 0;
    // Asked before the window closes at the user's request (should-close hooks);
    // false keeps it open.
    virtual bool should_close(App&) { return true; }
};

}  // namespace ui
