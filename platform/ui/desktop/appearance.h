#pragma once
// The desktop's light or dark preference, from the XDG settings portal
// ("org.freedesktop.appearance" "color-scheme": 1 dark, 2 light, 0 none). It
// is light when the portal is missing or has no preference. Changes are
// followed and reported on the UI thread.

#include <functional>
#include <memory>

#include "ui/base/dispatcher.h"
#include "ui/base/platform_window.h"
#include "ui/desktop/gio_thread.h"

namespace ui::desktop {

// What a color-scheme value means.
WindowAppearance appearance_from_color_scheme(uint32_t value);

class AppearanceWatcher {
public:
    // Reads the preference and follows it; `changed` gets the first answer and
    // every change after it (UI thread).
    AppearanceWatcher(std::shared_ptr<GioThread> gio, std::shared_ptr<Dispatcher> ui,
                      std::function<void(WindowAppearance)> changed);
    ~AppearanceWatcher();

private:
    struct State;
    std::shared_ptr<GioThread> gio_;
    std::shared_ptr<State> state_;
};

}  // namespace ui::desktop
