/*
 * Runs jobs on detached threads, singly or in keyed lines, and counts those threads so that wait
 * can watch them end. queue adds a job to its line and, if the line is new, arranges one drain for
 * it, through start or on the fallback pool. drain then takes jobs until the line is empty and
 * erases it. One mutex guards the lines and both counts, and is released while jobs run.
 */
#include "ui/base/apart_threads.h"

#include <pthread.h>

#include <algorithm>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

#include "ui/base/log.h"
#include "ui/base/task.h"

namespace ui {

bool ApartThreads::start(const char* name, Runnable& job) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the thread exists, so a wait in between cannot miss it.
        ++running_;
    }
    // Shared, so that the job is still the caller's when no thread starts.
    auto held = std::make_shared<Runnable>(std::move(job));
    try {
        std::thread([self = shared_from_this(), name, held] {
            ::pthread_setname_np(::pthread_self(), name);
            {
                // Moved into this scope so the job and its captures are destroyed before the count
                // drops.
                Runnable run = std::move(*held);
                run();
            }
            std::lock_guard lock(self->mutex_);
            --self->running_;
            self->ended_.notify_all();
        }).detach();
        return true;
    } catch (const std::system_error& e) {
        log::warn("ui::apart", "background: no thread of its own for a job of {}: {}", name, e.what());
        // The thread never ran, so the job is still in `held` and goes back to the caller.
        job = std::move(*held);
        std::lock_guard lock(mutex_);
        --running_;
        ended_.notify_all();
        return false;
    }
}

void ApartThreads::queue(const char* name, const std::string& key, std::shared_ptr<const detail::TaskStateBase> task,
                         Runnable job, Dispatcher& fallback) {
    Line line{name, key};
    // Their captures go without the lock: their destructors may queue.
    std::vector<Queued> dropped;
    bool own_thread = false;
    {
        std::lock_guard lock(mutex_);
        // A new entry means nothing is draining this line yet.
        auto [it, fresh] = lines_.try_emplace(line);
        std::deque<Queued>& jobs = it->second;
        // A line whose job hangs holds only the jobs still wanted behind it,
        // not every one dropped since.
        const auto gone =
            std::stable_partition(jobs.begin(), jobs.end(), [](const Queued& q) { return !q.task->is_cancelled(); });
        std::move(gone, jobs.end(), std::back_inserter(dropped));
        jobs.erase(gone, jobs.end());
        jobs.push_back(Queued{std::move(task), std::move(job)});
        // A line with jobs already has what runs them.
        if (!fresh) return;
        // The place is reserved under the lock, so concurrent calls cannot together pass
        // kMostLines.
        own_thread = line_threads_ < kMostLines;
        if (own_thread) ++line_threads_;
    }
    if (own_thread) {
        Runnable run = [self = shared_from_this(), line] { self->drain(line, true); };
        if (start(name, run)) return;
        std::lock_guard lock(mutex_);
        // No thread started, so the reserved place is given back; a drain on the pool takes none.
        --line_threads_;
    }
    fallback.dispatch_background([self = shared_from_this(), line = std::move(line)] { self->drain(line, false); });
}

void ApartThreads::drain(const Line& line, bool own_thread) {
    for (;;) {
        Queued next;
        {
            std::lock_guard lock(mutex_);
            const auto it = lines_.find(line);
            // Checking for empty and erasing happen under one lock, so a job queued at that moment
            // either is seen here or finds no line and starts a new drain.
            if (it->second.empty()) {
                lines_.erase(it);
                if (own_thread) --line_threads_;
                return;
            }
            next = std::move(it->second.front());
            it->second.pop_front();
        }
        // Checked again because the task may have been cancelled since it was queued.
        if (!next.task->is_cancelled()) next.job();
        // Its captures go before the next job begins.
        next = Queued{};
    }
}

std::size_t ApartThreads::wait(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    const auto none = [&] { return running_ == 0; };
    if (deadline) {
        ended_.wait_until(lock, *deadline, none);
    } else {
        ended_.wait(lock, none);
    }
    // Zero unless the deadline passed first.
    return running_;
}

}  // namespace ui
