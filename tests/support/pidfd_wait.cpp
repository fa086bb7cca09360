#include "support/pidfd_wait.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace test_support {

// glibc 2.36 declares pidfd_open without C linkage, so it is called through syscall.
ProcessWatch::ProcessWatch(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {
    if (!fd_) open_error_ = errno;
}

bool ProcessWatch::ends(std::chrono::milliseconds guard) const {
    if (!fd_) return open_error_ == ESRCH;
    pollfd p{fd_.get(), POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(guard.count())) == 1;
}

bool process_ends(pid_t pid) { return ProcessWatch(pid).ends(); }

}  // namespace test_support
