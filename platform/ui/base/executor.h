#pragma once
// The two executors. The foreground executor runs jobs and coroutine tasks on
// the UI thread; the background executor runs jobs on the backend's thread pool,
// or on threads of their own.
// Both hand out Tasks (task.h) and timers measured on the dispatcher's clock.
// Executors are cheap handles that share the dispatcher, so a task that holds one
// never dangles when the App goes away.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "ui/base/apart_threads.h"
#include "ui/base/dispatcher.h"
#include "ui/base/task.h"

namespace ui {

namespace detail {

// Starts a coroutine task made by `f()`, keeping `f` (and so a lambda's
// captures) alive for as long as the coroutine frame.
template <class F>
auto start_coroutine(const std::shared_ptr<Dispatcher>& dispatcher, F f) {
    auto holder = std::make_shared<F>(std::move(f));
    auto task = (*holder)();
    if (auto& s = task.state()) {
        s->keep_callable(holder);
        s->set_dispatcher(dispatcher);
        s->schedule_start();
    }
    return task;
}

// The job that runs `f` into a task's state: skipped once the task is
// cancelled, otherwise `f`'s value (if it has one) is kept and the task finishes.
template <class R, class F>
auto run_into(std::shared_ptr<TaskState<R>> s, F f) {
    return [s = std::move(s), f = std::move(f)]() mutable {
        if (s->is_cancelled()) return;
        if constexpr (std::is_void_v<R>) {
            f();
        } else {
            s->value.emplace(f());
        }
        s->finish();
    };
}

// Runs `job` on a thread of its own named `name`, or on `fallback`'s pool
// when no thread can be started.
void run_apart(const char* name, Runnable job, Dispatcher& fallback);

}  // namespace detail

// A timer is a task that finishes once its delay has passed on the clock;
// dropping it cancels the wait.
using Timer = Task<void>;

// What both executors are besides where they run jobs: a handle on the
// dispatcher, its clock, and timers on that clock. Waiting never blocks a thread.
class ExecutorBase {
public:
    explicit ExecutorBase(std::shared_ptr<Dispatcher> d) : dispatcher_(std::move(d)) {}

    // Finishes after `delay` on the clock.
    Task<void> timer(Clock::duration delay) const {
        auto s = std::make_shared<detail::TaskState<void>>(dispatcher_);
        std::weak_ptr<detail::TaskState<void>> weak = s;
        dispatcher_->dispatch_after(delay, [weak] {
            if (auto s = weak.lock(); s && !s->is_cancelled()) s->finish();
        });
        return Task<void>(std::move(s));
    }

    const Clock& clock() const { return dispatcher_->clock(); }
    const std::shared_ptr<Dispatcher>& dispatcher() const { return dispatcher_; }

protected:
    std::shared_ptr<Dispatcher> dispatcher_;
};

class ForegroundExecutor : public ExecutorBase {
public:
    using ExecutorBase::ExecutorBase;

    // Runs `f` on the UI thread. When `f` returns a Task (a coroutine), that
    // coroutine is the task; otherwise the task's value is what `f` returns.
    template <class F>
    auto spawn(F f) const {
        using R = std::invoke_result_t<F&>;
        if constexpr (is_task_v<R>) {
            return detail::start_coroutine(dispatcher_, std::move(f));
        } else {
            auto s = std::make_shared<detail::TaskState<R>>(dispatcher_);
            dispatcher_->dispatch_main(detail::run_into(s, std::move(f)));
            return Task<R>(std::move(s));
        }
    }
};

class BackgroundExecutor : public ExecutorBase {
public:
    using ExecutorBase::ExecutorBase;

    // Runs `f` on a background thread; its result is the task's value. `f` must
    // not touch UI state: it gets copies of what it needs.
    template <class F>
    auto spawn(F f) const {
        using R = std::invoke_result_t<F&>;
        static_assert(!is_task_v<R>, "coroutines run on the foreground executor");
        auto s = std::make_shared<detail::TaskState<R>>(dispatcher_);
        dispatcher_->dispatch_background(detail::run_into(s, std::move(f)));
        return Task<R>(std::move(s));
    }

    // `spawn`, but on a thread of its own named `name` (at most 15 bytes), for
    // a job that may wait as long as something outside does (a look into a
    // mount that stopped answering): on the pool it would hold one of a few
    // workers, and every job queued behind it, as long (apart_threads.h). The
    // thread is let go: the program's end waits for it only within its bound.
    // On the pool when no thread can be started.
    template <class F>
    auto spawn_apart(const char* name, F f) const {
        using R = std::invoke_result_t<F&>;
        static_assert(!is_task_v<R>, "coroutines run on the foreground executor");
        auto s = std::make_shared<detail::TaskState<R>>(dispatcher_);
        detail::run_apart(name, detail::run_into(s, std::move(f)), *dispatcher_);
        return Task<R>(std::move(s));
    }

    // `spawn_apart` for work done again and again in a place that may stop
    // answering (a folder): the job waits in the line of `key` and `name`
    // until the jobs queued there before it have run, on a thread of the
    // line's named `name`, so that a folder that hangs holds one thread for
    // each kind of work done there while other folders' work goes on
    // (apart_threads.h). A job dropped before it begins never runs.
    template <class F>
    auto spawn_in_line(const std::string& key, const char* name, F f) const {
        using R = std::invoke_result_t<F&>;
        static_assert(!is_task_v<R>, "coroutines run on the foreground executor");
        auto s = std::make_shared<detail::TaskState<R>>(dispatcher_);
        dispatcher_->apart().queue(name, key, s, detail::run_into(s, std::move(f)), *dispatcher_);
        return Task<R>(std::move(s));
    }
};

}  // namespace ui
