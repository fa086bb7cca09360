#include "ui/base/executor.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace ui::detail {

void run_apart(const char* name, Runnable job, Dispatcher& fallback) {
    // Shared, so that the job is still there to hand to the pool when the
    // thread that was to run it could not be started.
    auto held = std::make_shared<Runnable>(std::move(job));
    try {
        std::thread([name, held] {
            ::pthread_setname_np(::pthread_self(), name);
            Runnable run = std::move(*held);
            run();
        }).detach();
    } catch (const std::system_error&) {
        fallback.dispatch_background(std::move(*held));
    }
}

}  // namespace ui::detail
