#pragma once
// Tasks: work whose result arrives later. A Task<T> is the only handle on its
// work; destroying the handle cancels it (a job not yet started never starts, a
// coroutine waiting on something is destroyed at that point, a background job
// already running finishes and its result is dropped). detach() lets the work
// run to its end with nobody holding it.
//
// A function returning Task<T> may be a coroutine. It runs on the UI thread and
// may `co_await` timers, background jobs, other tasks and channels:
//
//     Task<void> save_later(WeakEntity<Workspace> self, AsyncApp cx) {
//         co_await cx.timer(std::chrono::milliseconds(500));
//         auto widths = co_await cx.background().spawn([] { return read_widths(); });
//         (void)self.update(cx, [&](Workspace& w, Context<Workspace>& cx) { ... });
//     }
//
// Coroutines are only resumed from the UI thread's queue, one step at a time,
// never inside another step; a coroutine task starts at its first step after
// it is spawned (or, when it is awaited without being spawned, when awaited).
// Exceptions are not part of this model: one escaping a task ends the program.

#include <atomic>
#include <coroutine>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "ui/base/dispatcher.h"

namespace ui {

template <class T = void>
class Task;

namespace detail {

class TaskStateBase : public std::enable_shared_from_this<TaskStateBase> {
public:
    TaskStateBase() = default;
    explicit TaskStateBase(const std::shared_ptr<Dispatcher>& d) : dispatcher_(d) {}
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;
    virtual ~TaskStateBase() { destroy_frame(); }

    bool is_done() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    bool is_cancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // Registers the job that resumes whoever awaits this task; it is posted to
    // the UI thread when the task finishes. Returns false when the task has
    // already finished (the caller resumes itself).
    bool set_continuation(Runnable resume) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        continuation_ = std::move(resume);
        return true;
    }

    // Marks the result as available and wakes the awaiter. Any thread.
    void finish() {
        Runnable resume;
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            resume = std::move(continuation_);
        }
        auto d = dispatcher_.lock();
        if (!d) return;
        if (resume) d->dispatch_main(std::move(resume));
        if (adopted_) d->release(this);
    }

    // UI thread (or wherever the only handle lives for a background job).
    void cancel() {
        cancelled_.store(true, std::memory_order_release);
        {
            std::lock_guard lock(mutex_);
            continuation_ = nullptr;
        }
        if (frame_ && !running_) destroy_frame();
    }

    // Keeps the task alive without a handle until it finishes.
    void detach() {
        if (!frame_ || is_done()) return;
        auto d = dispatcher_.lock();
        if (!d) return;
        adopted_ = true;
        d->adopt(this, shared_from_this());
    }

    // One step of a coroutine task: resume it until its next suspension. Runs
    // only on the UI thread, only from the dispatcher's queue or from an await.
    void run_step() {
        if (!frame_ || running_) return;
        auto keep = shared_from_this();  // the step may drop the last handle
        if (is_cancelled()) {
            destroy_frame();
            return;
        }
        running_ = true;
        frame_.resume();
        running_ = false;
        if (frame_.done()) {
            destroy_frame();
            finish();
        } else if (is_cancelled()) {
            destroy_frame();
        }
    }

    // Posts the first step of a coroutine task.
    void schedule_start() {
        auto d = dispatcher_.lock();
        if (!frame_ || started_ || !d) return;
        started_ = true;
        std::weak_ptr<TaskStateBase> weak = weak_from_this();
        d->dispatch_main([weak] {
            if (auto s = weak.lock()) s->run_step();
        });
    }
    // Starts a coroutine task that nobody spawned, at its first await.
    void start_inline() {
        if (!frame_ || started_) return;
        started_ = true;
        run_step();
    }

    // Null once the dispatcher (the App's platform) is gone.
    std::shared_ptr<Dispatcher> dispatcher() const { return dispatcher_.lock(); }
    void set_dispatcher(const std::shared_ptr<Dispatcher>& d) {
        if (dispatcher_.expired()) dispatcher_ = d;
    }
    void set_frame(std::coroutine_handle<> frame) { frame_ = frame; }
    // Holds the callable whose captures a coroutine lambda refers to.
    void keep_callable(std::shared_ptr<void> callable) { callable_ = std::move(callable); }

private:
    void destroy_frame() {
        if (frame_) {
            auto frame = std::exchange(frame_, {});
            frame.destroy();
        }
    }

    // Weak: a task must not keep the dispatcher (and the jobs queued in it) alive.
    std::weak_ptr<Dispatcher> dispatcher_;
    mutable std::mutex mutex_;
    bool done_ = false;
    Runnable continuation_;
    std::atomic<bool> cancelled_{false};
    // Coroutine part; UI thread only.
    std::coroutine_handle<> frame_;
    bool running_ = false;
    bool started_ = false;
    bool adopted_ = false;
    std::shared_ptr<void> callable_;  // destroyed after the frame
};

template <class T>
class TaskState : public TaskStateBase {
public:
    using TaskStateBase::TaskStateBase;
    std::optional<T> value;
};

template <>
class TaskState<void> : public TaskStateBase {
public:
    using TaskStateBase::TaskStateBase;
};

// What every awaitable of this framework needs from the awaiting coroutine.
struct PromiseBase {
    TaskStateBase* state_base = nullptr;
};

template <class P>
concept FrameworkPromise = std::is_base_of_v<PromiseBase, P>;

// Resumes the coroutine of `outer` through its task, from the UI thread queue.
inline Runnable resume_job(TaskStateBase& outer) {
    std::weak_ptr<TaskStateBase> weak = outer.weak_from_this();
    return [weak] {
        if (auto s = weak.lock()) s->run_step();
    };
}

template <class T>
struct PromiseCommon : PromiseBase {
    TaskState<T>* state = nullptr;

    Task<T> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { std::terminate(); }
};

template <class T>
struct TaskPromise : PromiseCommon<T> {
    template <class U>
    void return_value(U&& v) {
        this->state->value.emplace(std::forward<U>(v));
    }
};

template <>
struct TaskPromise<void> : PromiseCommon<void> {
    void return_void() {}
};

template <class T>
struct TaskAwaiterBase {
    std::shared_ptr<TaskState<T>> inner;

    bool await_ready() const { return !inner || inner->is_done(); }

    template <FrameworkPromise P>
    void await_suspend(std::coroutine_handle<P> h) {
        TaskStateBase& outer = *h.promise().state_base;
        inner->set_dispatcher(outer.dispatcher());
        if (!inner->set_continuation(resume_job(outer))) {
            // Finished between await_ready and here (a background job).
            if (auto d = outer.dispatcher()) d->dispatch_main(resume_job(outer));
            return;
        }
        inner->start_inline();
    }

    T await_resume() {
        if constexpr (std::is_void_v<T>) {
            return;
        } else {
            if (!inner || !inner->value) std::abort();  // awaited twice or an empty task
            return std::move(*inner->value);
        }
    }
};

// `co_await std::move(task)`: the awaiter owns the task, so destroying the
// awaiting coroutine cancels what it waits for.
template <class T>
struct OwningTaskAwaiter : TaskAwaiterBase<T> {
    Task<T> owned;
};

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {};

}  // namespace detail

template <class T>
constexpr bool is_task_v = detail::IsTask<std::remove_cvref_t<T>>::value;

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using value_type = T;

    // An empty task: already finished, with nothing to wait for.
    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
    Task(Task&&) noexcept = default;
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { cancel(); }

    // A task that has already finished with `value`.
    template <class U = T>
    requires(!std::is_void_v<U>) static Task ready(U value) {
        auto s = std::make_shared<detail::TaskState<T>>();
        s->value.emplace(std::move(value));
        s->finish();
        return Task(std::move(s));
    }
    template <class U = T>
    requires std::is_void_v<U>
    static Task ready() { return Task(); }

    bool is_ready() const { return !state_ || state_->is_done(); }
    bool empty() const { return state_ == nullptr; }

    // Lets the work run to its end; the handle becomes empty.
    void detach() {
        if (state_) {
            state_->detach();
            state_.reset();
        }
    }

    auto operator co_await() & { return detail::TaskAwaiterBase<T>{state_}; }
    auto operator co_await() && {
        detail::OwningTaskAwaiter<T> awaiter{{state_}, std::move(*this)};
        return awaiter;
    }

    // The shared state, for executors and awaitables of this framework.
    const std::shared_ptr<detail::TaskState<T>>& state() const { return state_; }

private:
    void cancel() {
        if (state_) {
            state_->cancel();
            state_.reset();
        }
    }

    std::shared_ptr<detail::TaskState<T>> state_;
};

template <class T>
Task<T> detail::PromiseCommon<T>::get_return_object() {
    auto s = std::make_shared<TaskState<T>>();
    s->set_frame(std::coroutine_handle<TaskPromise<T>>::from_promise(static_cast<TaskPromise<T>&>(*this)));
    state = s.get();
    state_base = s.get();
    return Task<T>(std::move(s));
}

}  // namespace ui
