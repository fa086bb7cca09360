// The atomic save: the new text goes to a fresh file beside the old one, is
// forced to the disk, and then renamed over the old file, so a reader (or a
// crash) sees either the old text or the new one, never a mix.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/unique_fd.h"
#include "src/settings/file.h"
#include "src/settings/store.h"
#include "ui/base/log.h"

namespace nuvoterminal::settings::store {

namespace {

constexpr std::string_view kTarget = "nuvoterminal::settings::store";

std::atomic<uint64_t> SAVES{0};

std::string os_error(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

// Creates the temporary file exclusively and writes, syncs and closes it; the
// error is the failing step's system error.
ui::Result<void> write_new(const std::filesystem::path& tmp, std::string_view bytes) {
    common::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) return ui::fail("{}", os_error(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ui::fail("{}", os_error(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return ui::fail("{}", os_error(errno));
    // A close error can be the delayed report of a failed write.
    if (::close(fd.release()) != 0) return ui::fail("{}", os_error(errno));
    return {};
}

// Makes the rename itself durable. The new file is already in place when this
// runs, so a failure is only logged: reporting it as a failed save would leave
// the program believing the old settings while the file holds the new ones.
void sync_folder(const std::filesystem::path& folder) {
    const common::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0) {
        ui::log::warn(kTarget, "settings: cannot sync {}: {}", folder.string(), os_error(errno));
    }
}

}  // namespace

uint64_t saves_started() { return SAVES.load(); }

ui::Result<void> save(const std::filesystem::path& path, const Settings& settings) {
    const std::filesystem::path folder = path.parent_path();
    if (folder.empty()) return ui::fail("settings: {} has no folder", path.string());

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return ui::fail(
            ui::Error(os_error(ec.value())).context(fmt::format("settings: cannot create {}", folder.string())));
    }

    const std::string bytes = write(settings) + "\n";

    const uint64_t n = SAVES.fetch_add(1);
    std::filesystem::path tmp = path;
    tmp.replace_extension(fmt::format("json.{}-{}.tmp", ::getpid(), n));

    auto written = write_new(tmp, bytes);
    if (written && ::rename(tmp.c_str(), path.c_str()) != 0) written = ui::fail("{}", os_error(errno));
    if (!written) {
        struct stat st {};
        if (::lstat(tmp.c_str(), &st) == 0 && ::unlink(tmp.c_str()) != 0) {
            ui::log::error(kTarget, "settings: {} stays behind: {}", tmp.string(), os_error(errno));
        }
        return ui::fail(
            written.error().context(fmt::format("settings: cannot write {} through {}", path.string(), tmp.string())));
    }
    sync_folder(folder);
    ui::log::info(kTarget, "settings: saved {}", path.string());
    return {};
}

}  // namespace nuvoterminal::settings::store
