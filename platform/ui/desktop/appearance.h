#pragma once
// The desktop's light or dark preference, from the XDG settings portal
// ("org.freedesktop.appearance" "color-scheme": 1 dark, 2 light, 0 none). It
// is light when the portal is missing or has no preference. Changes are
// followed and reported on the UI thread.
//
// It is read at every start, so it talks to the session bus through libdbus,
// which the process holds anyway (SDL's sound libraries link it), on a small
// thread of its own; GIO stays unloaded until a service that needs it is used.

#include <functional>
#include <memory>
#include <thread>

#include "common/unique_fd.h"
#include "ui/base/dispatcher.h"
#include "ui/base/platform_window.h"

namespace ui::desktop {

// What a color-scheme value means.
WindowAppearance appearance_from_color_scheme(uint32_t value);

class AppearanceWatcher {
public:
    // Reads the preference and follows it; `changed` gets the first answer and
    // every change after it (UI thread).
    AppearanceWatcher(std::shared_ptr<Dispatcher> ui, std::function<void(WindowAppearance)> changed);
    ~AppearanceWatcher();
    AppearanceWatcher(const AppearanceWatcher&) = delete;
    AppearanceWatcher& operator=(const AppearanceWatcher&) = delete;

    struct State;

private:
    std::shared_ptr<State> state_;
    common::UniqueFd stop_fd_;
    std::thread thread_;
};

}  // namespace ui::desktop
