#include "src/git/repository.h"

#include <sys/stat.h>

namespace nuvoterminal::git {
namespace {

Seen seen_of(const struct stat& st, bool modified) {
    Seen seen{st.st_dev, st.st_ino, static_cast<mode_t>(st.st_mode & S_IFMT), std::nullopt};
    if (modified) seen.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return seen;
}

// The `.git` entry itself, not what a link in its place leads to. A folder is
// the same while it is the same folder (git writes inside it all the time);
// anything else, a `gitdir:` file above all, only while unchanged.
std::optional<Seen> dot_git_of(const std::filesystem::path& root) {
    struct stat st {};
    if (::lstat((root / ".git").c_str(), &st) != 0) return std::nullopt;
    return seen_of(st, (st.st_mode & S_IFMT) != S_IFDIR);
}

}  // namespace

std::optional<Seen> stat_of(const std::filesystem::path& path, bool modified) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return seen_of(st, modified);
}

std::optional<Repository> identify(const std::filesystem::path& root, const std::filesystem::path& git_dir) {
    auto top = stat_of(root);
    auto git = stat_of(git_dir);
    if (!top || !git || git->type != S_IFDIR) return std::nullopt;
    return Repository{root, git_dir, *top, dot_git_of(root), *git};
}

bool still_there(const Repository& was) { return identify(was.root, was.git_dir) == was; }

}  // namespace nuvoterminal::git
