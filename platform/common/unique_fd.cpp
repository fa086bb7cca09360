#include "common/unique_fd.h"

#include <unistd.h>

namespace common {

void UniqueFd::reset(int fd) noexcept {
    const int old = std::exchange(fd_, fd < 0 ? -1 : fd);
    // close(2) releases the descriptor even when it reports EINTR on Linux, so
    // it is never retried: a retry could close a descriptor another thread just got.
    if (old >= 0 && old != fd_) ::close(old);
}

}  // namespace common
