#include "ui/base/start_marks.h"

#include <sys/resource.h>

#include "ui/base/log.h"

namespace ui::start {

namespace {

constexpr std::string_view kTarget = "start";

double ms(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

}  // namespace

void mark(std::string_view phase) {
    if (!log::enabled(log::Level::Debug, kTarget)) return;
    // The thread first: the process's counts, read after, hold all of it.
    rusage all{}, self{};
    getrusage(RUSAGE_THREAD, &self);
    getrusage(RUSAGE_SELF, &all);
    log::debug(kTarget, "start: {}: {:.1f} ms CPU ({:.1f} on this thread), {} page faults ({} on this thread)", phase,
               ms(all), ms(self), all.ru_minflt + all.ru_majflt, self.ru_minflt + self.ru_majflt);
}

}  // namespace ui::start
