#pragma once
// Which repository a read found, as a change the user asks for must know it.
//
// Git finds a repository by climbing from a folder to the first `.git` it
// meets and following it. The repository a panel showed can stop being there
// while it is still shown: its `.git` removed (git then climbs on to an
// enclosing repository, a home folder kept as one most often), replaced by a
// `gitdir:` file naming another, a submodule deinited, the folder renamed or
// removed and another clone put at its path. A change therefore runs only
// once the work tree is seen to hold that same repository still: the same top
// folder, the same `.git` in it, the same git folder, each by what the read
// saw on disk. A folder made anew at the same path is another folder even
// where the file system hands it the inode number the old one had (ext4 does
// so at once): its birth time, and the inode's generation where the file
// system tells it, tell them apart.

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
    // Nanoseconds, and bytes: the last change of what it holds. None where
    // only which file it is counts.
    std::optional<int64_t> modified;
    std::optional<int64_t> size;
    // When it was made, in nanoseconds, where the file system keeps that.
    std::optional<int64_t> born;
    // The inode's generation, where the file system tells it and it was asked for.
    std::optional<uint32_t> generation;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// What `path` leads to (following a symbolic link); with `modified`, the time
// it was last changed and its size too. None when nothing is there.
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

// What git rewrites as a repository's history or index moves: HEAD, the
// branch it names (alone or among the packed refs), the index and HEAD's log.
// A commit, an amend, a reset or a checkout by any program changes one of
// them at least. Each is none when nothing is there.
struct Written {
    std::optional<Seen> head, branch, packed, index, log;
    friend bool operator==(const Written&, const Written&) = default;
};

// What those files of the git folder `git_dir` are now.
Written written_of(const std::filesystem::path& git_dir);

}  // namespace nuvoterminal::git
