#pragma once
// What a backend gives the App: its run loop, its dispatcher and quitting. The SDL
// backend drives real windows; the headless backend runs everything on the test's
// thread with a fake clock. Windows are opened through the platform too; that part
// of the interface belongs to the window layer (see window_registry.h).

#include <functional>
#include <memory>

#include "ui/base/dispatcher.h"

namespace ui {

class Platform {
public:
    virtual ~Platform() = default;

    // Shared with every executor and task, so that a task can outlive the App
    // without dangling.
    virtual std::shared_ptr<Dispatcher> dispatcher() = 0;

    // Calls `on_launch` on the UI thread once the loop is ready, then runs the
    // loop until quit() is called. Returns when the loop ends.
    virtual void run(std::move_only_function<void()> on_launch) = 0;
    // Ends the loop after the current job. Safe from the UI thread only.
    virtual void quit() = 0;
};

}  // namespace ui
