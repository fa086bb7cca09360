#pragma once
// Which repository a read found, as a change the user asks for must know it.
//
// Git finds a repository by climbing from a folder to the first `.git` it
// meets and following it. The repository a panel showed can stop being there
// while it is still shown: its `.git` removed (git then climbs on to an
// enclosing repository, a home folder kept as one most often), replaced by a
// `gitdir:` file naming another, a submodule deinited, the folder renamed and
// another clone put at its path. A change therefore names the git folder and
// the work tree the read found to git, so git neither climbs nor follows a new
// `.git`, and runs only once the work tree is seen to hold that same
// repository still: the same top folder, the same `.git` in it, the same git
// folder, each by what the read saw on disk.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace nuvoterminal::git {

// What one stat of a path saw.
struct Seen {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0;
    std::optional<int64_t> modified;  // nanoseconds; none where only which file it is counts
    friend bool operator==(const Seen&, const Seen&) = default;
};

// What `path` leads to (following a symbolic link); with `modified`, the time
// it was last changed too. None when nothing is there.
std::optional<Seen> stat_of(const std::filesystem::path& path, bool modified = false);

// A repository as a read found it.
struct Repository {
    std::filesystem::path root;     // the work tree's top folder
    std::filesystem::path git_dir;  // where git keeps the repository, absolute
    // What they were on disk: the top folder; its `.git` itself (a folder, or
    // a file naming the git folder, with its time, as rewriting it in place
    // names another; none for a work tree that a configuration elsewhere
    // names); the git folder.
    Seen top;
    std::optional<Seen> dot_git;
    Seen git;
    friend bool operator==(const Repository&, const Repository&) = default;
};

// The repository whose work tree is `root` and whose git folder is `git_dir`,
// as they are on disk now; none when either is missing or the git folder is
// no folder.
std::optional<Repository> identify(const std::filesystem::path& root, const std::filesystem::path& git_dir);

// `was` is what `root` still holds.
bool still_there(const Repository& was);

}  // namespace nuvoterminal::git
