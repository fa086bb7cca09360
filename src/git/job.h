#pragma once
// Git work on the background executor whose git stops with it. A Job owns
// its background task and the stop flag that the git it runs watches:
// dropping the Job (or the coroutine that awaits it) cancels the task and
// kills and reaps a git still running, with whatever git started, so replaced
// status reads never pile up behind a slow repository. The work waits in a
// line of its folder (BackgroundExecutor::spawn_in_line), so that a folder
// that stops answering holds up its own line alone.
//
//     ui::Task<void> read(ui::WeakEntity<Panel> self, std::filesystem::path folder, ui::AsyncApp cx) {
//         auto job = git::job(cx.background(), folder, "git panel read", [folder](const ui::desktop::StopFlag& stop) {
//             return git::repo(folder, &stop);
//         });
//         auto repo = co_await job;
//         ...
//     }

#include <filesystem>
#include <memory>
#include <type_traits>
#include <utility>

#include "ui/base/executor.h"
#include "ui/base/task.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git {

template <class T>
class [[nodiscard]] Job {
public:
    Job() = default;
    Job(ui::Task<T> task, std::shared_ptr<ui::desktop::StopFlag> stop)
        : task_(std::move(task)), stop_(std::move(stop)) {}
    Job(Job&&) noexcept = default;
    Job& operator=(Job&& other) noexcept {
        if (this != &other) {
            halt();
            task_ = std::move(other.task_);
            stop_ = std::move(other.stop_);
        }
        return *this;
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() { halt(); }

    bool is_ready() const { return task_.is_ready(); }

    // Awaiting leaves the Job in place, so the awaiting coroutine's end ends it too.
    auto operator co_await() & { return task_.operator co_await(); }

private:
    void halt() {
        if (stop_) stop_->stop();
    }

    ui::Task<T> task_;
    std::shared_ptr<ui::desktop::StopFlag> stop_;
};

// Runs `f(stop)` on the background executor, in the line of `folder` and
// `name` (a thread's name, at most 15 bytes); `f` passes `stop` to the git
// operations it calls.
template <class F>
auto job(const ui::BackgroundExecutor& background, const std::filesystem::path& folder, const char* name, F f) {
    using R = std::invoke_result_t<F&, const ui::desktop::StopFlag&>;
    auto stop = std::make_shared<ui::desktop::StopFlag>();
    auto task =
        background.spawn_in_line(folder.native(), name, [stop, f = std::move(f)]() mutable { return f(*stop); });
    return Job<R>(std::move(task), std::move(stop));
}

}  // namespace nuvoterminal::git
