#pragma once
// What a window needs of the application that owns it. The App implements it;
// the window hands the App on to element and listener callbacks, which see it
// only as the type those callbacks name.

#include <functional>

#include "ui/element/window_id.h"

namespace ui {

class Action;
class App;
class ForegroundExecutor;
class Keymap;

class WindowHost {
public:
    // The application as callbacks receive it.
    virtual App& app() = 0;
    // Runs `f` inside an update: the effects it causes are delivered when the
    // outermost update returns.
    virtual void run_update(const std::function<void(App&)>& f) = 0;
    // Runs `f` after the current update (at once when none is running).
    virtual void run_after_update(std::function<void(App&)> f) = 0;
    // The application's own handlers of an action no element took.
    virtual bool dispatch_app_action(const Action& action) = 0;
    virtual const Keymap& keymap() const = 0;
    // Timers and tasks on the UI thread, and its clock.
    virtual const ForegroundExecutor& foreground_executor() const = 0;
    // The platform window closed: the App forgets the window after the current update.
    virtual void remove_window(WindowId id) = 0;

protected:
    ~WindowHost() = default;
};

}  // namespace ui
