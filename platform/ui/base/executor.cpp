/*
 * Offers the job to the apart threads first; a false return sends it to the pool.
 */
#include "ui/base/executor.h"

#include "ui/base/apart_threads.h"

namespace ui::detail {

void run_apart(const char* name, Runnable job, Dispatcher& fallback) {
    if (!fallback.apart().start(name, job)) fallback.dispatch_background(std::move(job));
}

}  // namespace ui::detail
