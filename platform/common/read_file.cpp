/*
 * Opens a path without waiting, checks the size where a regular file reports one, then reads in
 * chunks up to end of file under the same cap.
 */
#include "common/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace common {
namespace {

// Reads errno, so it must run before another call can overwrite it.
std::unexpected<std::error_code> last_error() {
    return std::unexpected(std::error_code(errno, std::system_category()));
}

}  // namespace

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file) return last_error();
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return last_error();
    const auto too_large = std::unexpected(std::make_error_code(std::errc::file_too_large));
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > max_bytes) return too_large;
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        // As the open is non-blocking, a FIFO whose writer has sent nothing yet fails here with
        // EAGAIN.
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The text can pass the cap by at most one buffer before this stops it.
        if (text.size() > max_bytes) return too_large;
    }
    return text;
}

}  // namespace common
