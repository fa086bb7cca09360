#pragma once
// The App as a task sees it across its awaits: a weak handle, since the App may
// be gone by the time the task resumes, plus the executors, which stay valid.

#include <memory>
#include <type_traits>
#include <utility>

#include "ui/base/error.h"
#include "ui/base/executor.h"

namespace ui {

class App;

class AsyncApp {
public:
    AsyncApp(std::weak_ptr<App> app, ForegroundExecutor fg, BackgroundExecutor bg)
        : app_(std::move(app)), foreground_(std::move(fg)), background_(std::move(bg)) {}

    std::shared_ptr<App> upgrade() const { return app_.lock(); }
    bool alive() const { return !app_.expired(); }

    // Runs `f(App&)` in an update when the App still exists; otherwise the
    // error "app released".
    template <class F>
    auto update(F&& f) const {
        using R = std::remove_cvref_t<std::invoke_result_t<F&, App&>>;
        auto app = app_.lock();
        if (!app) return Result<R>(fail("app released"));
        if constexpr (std::is_void_v<R>) {
            update_void(*app, std::forward<F>(f));
            return Result<R>();
        } else {
            return Result<R>(update_value<R>(*app, std::forward<F>(f)));
        }
    }

    const ForegroundExecutor& foreground() const { return foreground_; }
    const BackgroundExecutor& background() const { return background_; }
    Task<void> timer(Clock::duration delay) const { return foreground_.timer(delay); }
    const Clock& clock() const { return foreground_.clock(); }

    // Starts another task on the UI thread: `f(AsyncApp)`.
    template <class F>
    auto spawn(F f) const {
        return foreground_.spawn([f = std::move(f), cx = *this]() mutable { return f(cx); });
    }

private:
    // Defined in app.h, where App is complete.
    template <class F>
    static void update_void(App& app, F&& f);
    template <class R, class F>
    static R update_value(App& app, F&& f);

    std::weak_ptr<App> app_;
    ForegroundExecutor foreground_;
    BackgroundExecutor background_;
};

}  // namespace ui
