#include "ui/base/apart_threads.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "ui/base/log.h"

namespace ui {

bool ApartThreads::start(const char* name, Runnable& job) {
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    // Shared, so that the job is still the caller's when no thread starts.
    auto held = std::make_shared<Runnable>(std::move(job));
    try {
        std::thread([self = shared_from_this(), name, held] {
            ::pthread_setname_np(::pthread_self(), name);
            {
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
        job = std::move(*held);
        std::lock_guard lock(mutex_);
        --running_;
        ended_.notify_all();
        return false;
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
    return running_;
}

}  // namespace ui
