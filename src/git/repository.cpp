#include "src/git/repository.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>
#include <string_view>

#include "common/read_file.h"
#include "common/unique_fd.h"

namespace nuvoterminal::git {
namespace {

int64_t nanoseconds(const struct statx_timestamp& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::optional<Seen> look(const std::filesystem::path& path, bool follow, bool modified) {
    struct statx st {};
    const int flags = AT_STATX_SYNC_AS_STAT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return std::nullopt;
    Seen seen{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino, static_cast<mode_t>(st.stx_mode & S_IFMT)};
    if (modified) {
        seen.modified = nanoseconds(st.stx_mtime);
        seen.size = static_cast<int64_t>(st.stx_size);
    }
    if (st.stx_mask & STATX_BTIME) seen.born = nanoseconds(st.stx_btime);
    return seen;
}

// Adds the generation that the file system gave the inode `seen` names, where
// it tells one (ext4, XFS, Btrfs). Only folders and plain files are opened: an
// open has effects on a device, and would wait on a FIFO. An inode that is no
// longer the one seen by the time it is opened leaves the generation unknown,
// which no read that knew it compares equal to.
void add_generation(const std::filesystem::path& path, bool follow, Seen& seen) {
    if (seen.type != S_IFDIR && seen.type != S_IFREG) return;
    const common::UniqueFd file(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
    if (!file) return;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || st.st_dev != seen.device || st.st_ino != seen.inode) return;
    long generation = 0;  // the kernel writes an int or a long, as the file system does
    if (::ioctl(file.get(), FS_IOC_GETVERSION, &generation) != 0) return;
    seen.generation = static_cast<uint32_t>(generation);
}

// Which file or folder stands at `path` now, as far as the file system can tell it.
std::optional<Seen> which(const std::filesystem::path& path, bool follow, bool modified) {
    auto seen = look(path, follow, modified);
    if (seen) add_generation(path, follow, *seen);
    return seen;
}

// The `.git` entry itself, not what a link in its place leads to. A folder is
// the same while it is the same folder (git writes inside it all the time);
// anything else, a `gitdir:` file above all, only while unchanged.
std::optional<Seen> dot_git_of(const std::filesystem::path& root) {
    const std::filesystem::path path = root / ".git";
    auto seen = which(path, false, true);
    if (seen && seen->type == S_IFDIR) seen->modified = seen->size = std::nullopt;
    return seen;
}

// A file of the git folder as text, when it holds a short one.
std::optional<std::string> small_file(const std::filesystem::path& path) {
    auto text = common::read_file(path, 4096);
    if (!text) return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
    return std::move(*text);
}

// The branch a `ref: refs/heads/...` HEAD names, when it names one in refs/.
std::optional<std::string> branch_named(std::string_view head) {
    constexpr std::string_view kRef = "ref: ";
    if (!head.starts_with(kRef)) return std::nullopt;
    head.remove_prefix(kRef.size());
    if (!head.starts_with("refs/") || head.find("..") != std::string_view::npos ||
        head.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(head);
}

}  // namespace

std::optional<Seen> stat_of(const std::filesystem::path& path, bool modified) { return look(path, true, modified); }

std::optional<Repository> identify(const std::filesystem::path& root, const std::filesystem::path& git_dir) {
    auto top = which(root, true, false);
    auto git = which(git_dir, true, false);
    if (!top || !git || git->type != S_IFDIR) return std::nullopt;
    return Repository{root, git_dir, *top, dot_git_of(root), *git};
}

bool still_there(const Repository& was) { return identify(was.root, was.git_dir) == was; }

Written written_of(const std::filesystem::path& git_dir) {
    Written out;
    out.head = stat_of(git_dir / "HEAD", true);
    out.index = stat_of(git_dir / "index", true);
    out.log = stat_of(git_dir / "logs" / "HEAD", true);
    // A linked work tree keeps its own HEAD, index and log, and the branches in the common folder.
    std::filesystem::path common = git_dir;
    if (auto named = small_file(git_dir / "commondir")) common = git_dir / *named;
    if (auto head = small_file(git_dir / "HEAD")) {
        if (auto branch = branch_named(*head)) out.branch = stat_of(common / *branch, true);
    }
    out.packed = stat_of(common / "packed-refs", true);
    return out;
}

}  // namespace nuvoterminal::git
