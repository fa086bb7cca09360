// The atomic save: the new text goes to a fresh file beside the old one, is
// forced to the disk, and then renamed over the old file, so a reader (or a
// crash) sees either the old text or the new one, never a mix.
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/unique_fd.h"
#include "src/settings/file.h"
#include "src/settings/store.h"
#include "ui/base/log.h"

namespace nuvoterminal::settings::store {

namespace {

constexpr std::string_view kSaveTarget = "nuvoterminal::settings::store";

std::atomic<uint64_t> SAVES{0};

// Creates the temporary file exclusively and writes, syncs and closes it; the
// error is the failing step's system error. `mode` is the permission bits of
// the file it replaces, if there is one: a file the user made private stays so.
ui::Result<void> write_new(const std::filesystem::path& tmp, std::string_view bytes, std::optional<mode_t> mode) {
    common::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) return ui::fail(ui::Error::os(errno));
    if (mode && ::fchmod(fd.get(), *mode) != 0) return ui::fail(ui::Error::os(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ui::fail(ui::Error::os(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return ui::fail(ui::Error::os(errno));
    // A close error can be the delayed report of a failed write.
    if (::close(fd.release()) != 0) return ui::fail(ui::Error::os(errno));
    return {};
}

// Makes the rename itself durable. The new file is already in place when this
// runs, so a failure is only logged: reporting it as a failed save would leave
// the program believing the old settings while the file holds the new ones.
void sync_folder(const std::filesystem::path& folder) {
    const common::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0) {
        ui::log::warn(kSaveTarget, "settings: cannot sync {}: {}", folder.string(), ui::os_error(errno));
    }
}

// Where a save writes: `path`, or, when `path` is a symbolic link, the file
// its chain of links ends at (which need not exist yet). Renaming over the
// link itself would turn the user's link into a plain file.
ui::Result<std::filesystem::path> through_links(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    // The kernel's own bound on links followed in one lookup.
    constexpr int kMaxLinks = 40;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            // Nothing there yet, or a file where a folder should be: the save itself says what fails.
            if (errno == ENOENT || errno == ENOTDIR) return at;
            return ui::fail(ui::Error::os(errno));
        }
        if (!S_ISLNK(st.st_mode)) return at;
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
        if (ec) return ui::fail(ui::Error::os(ec.value()));
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return ui::fail(ui::Error::os(ELOOP));
}

}  // namespace

uint64_t saves_started() { return SAVES.load(); }

std::filesystem::path temporary_path(const std::filesystem::path& file, long pid, uint64_t n) {
    std::filesystem::path tmp = file;
    tmp.replace_extension(fmt::format("json.{}-{}.tmp", pid, n));
    return tmp;
}

ui::Result<void> save(const std::filesystem::path& path, const Settings& settings) {
    if (path.parent_path().empty()) return ui::fail("settings: {} has no folder", path.string());
    auto target = through_links(path);
    if (!target) return ui::fail(target.error().context(fmt::format("settings: cannot write {}", path.string())));
    const std::filesystem::path folder = target->parent_path();

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return ui::fail(ui::Error::os(ec.value()).context(fmt::format("settings: cannot create {}", folder.string())));
    }

    const std::string bytes = write(settings) + "\n";

    std::optional<mode_t> mode;
    if (struct stat st{}; ::stat(target->c_str(), &st) == 0) mode = st.st_mode & 07777;

    const uint64_t n = SAVES.fetch_add(1);
    const std::filesystem::path tmp = temporary_path(*target, ::getpid(), n);

    auto written = write_new(tmp, bytes, mode);
    if (written && ::rename(tmp.c_str(), target->c_str()) != 0) written = ui::fail(ui::Error::os(errno));
    if (!written) {
        struct stat st {};
        if (::lstat(tmp.c_str(), &st) == 0 && ::unlink(tmp.c_str()) != 0) {
            ui::log::error(kSaveTarget, "settings: {} stays behind: {}", tmp.string(), ui::os_error(errno));
        }
        return ui::fail(
            written.error().context(fmt::format("settings: cannot write {} through {}", path.string(), tmp.string())));
    }
    sync_folder(folder);
    ui::log::info(kSaveTarget, "settings: saved {}", path.string());
    return {};
}

namespace {

// The process id in `name` when it is the name of a temporary file of `file`'s
// saves (see temporary_path): "settings.json.4242-0.tmp" gives 4242.
std::optional<long> saver(std::string_view name, const std::filesystem::path& file) {
    const std::string head = file.stem().string() + ".json.";
    if (!name.starts_with(head) || !name.ends_with(".tmp")) return std::nullopt;
    const std::string_view numbers = name.substr(head.size(), name.size() - head.size() - 4);
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view pid = numbers.substr(0, dash);
    const std::string_view count = numbers.substr(dash + 1);
    auto digits = [](std::string_view d) {
        return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Process ids have at most 7 digits on Linux; more cannot be one.
    if (!digits(pid) || !digits(count) || pid.size() > 9) return std::nullopt;
    return std::stol(std::string(pid));
}

// Whether the process that took that name can still be saving: it runs, and
// it is not this process before its first save.
bool may_still_save(long pid) {
    if (pid == ::getpid()) return SAVES.load() > 0;
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

void sweep_folder(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::directory_iterator it(file.parent_path(), ec);
    if (ec) return;  // no folder yet, or none to read: nothing was left there by us
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        const auto pid = saver(name, file);
        if (!pid || may_still_save(*pid)) continue;
        if (::unlink(entry.path().c_str()) == 0) {
            ui::log::info(kSaveTarget, "settings: removed {}, left by a save that never finished",
                          entry.path().string());
        } else if (errno != ENOENT) {
            ui::log::warn(kSaveTarget, "settings: {} stays behind: {}", entry.path().string(), ui::os_error(errno));
        }
    }
}

}  // namespace

void sweep(const std::filesystem::path& path) {
    sweep_folder(path);
    if (auto target = through_links(path); target && *target != path) sweep_folder(*target);
}

}  // namespace nuvoterminal::settings::store
