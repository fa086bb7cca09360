#pragma once
// A repository's state from git's machine-readable status (porcelain version
// 2, NUL-separated), sorted the way the Git panel lists it, and the lighter
// reading that gives the Files panel a mark for every changed path.
//
// Paths stay bytes from git's output to the filesystem paths made of them;
// only messages decode them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/git/change.h"
#include "src/git/git.h"
#include "src/git/repository.h"
#include "ui/base/error.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git {

// One entry of the status output as git printed it.
struct Record {
    std::string path;                     // relative to the top folder
    std::optional<std::string> old_path;  // a rename's or copy's former name
    char x = '.';                         // the index side's code
    char y = '.';                         // the work tree side's code
    friend bool operator==(const Record&, const Record&) = default;
};

struct Head {
    std::optional<std::string> oid;     // none before the first commit
    std::optional<std::string> branch;  // none on a detached head
    friend bool operator==(const Head&, const Head&) = default;
};

struct Status {
    Head head;
    std::vector<Record> records;
};

// One read of a repository.
struct Repo {
    std::filesystem::path root;
    // Which repository it is: every change names it to git (repository.h).
    Repository repository;
    std::vector<Change> conflicts;
    std::vector<Change> staged;
    std::vector<Change> unstaged;
    std::vector<Change> untracked;
    Head head;
    // What the git folder's HEAD, branch and index were as the read began.
    Written written;
};

// Where a folder lies in its work tree.
struct Top {
    std::filesystem::path root;     // the work tree's top folder
    std::string prefix;             // the folder under the top, "" or ending with "/"
    std::filesystem::path git_dir;  // where git keeps the repository, absolute
    friend bool operator==(const Top&, const Top&) = default;
};

// One reading of the repository around a folder, that `repo` and `changes` are both made of.
struct Snapshot {
    std::filesystem::path root;     // the work tree's top folder
    std::string prefix;             // the folder under the top, "" or ending with "/"
    std::filesystem::path git_dir;  // where git keeps the repository, absolute
    Status status;                  // of the whole work tree, with its head
    Written written;                // the git folder's files just before the status was read
};

// A changed path under a folder, for the Files panel.
struct Marked {
    std::filesystem::path path;  // absolute: the folder asked about and the rest of git's path
    GitStatus status;
};

// Parses `git status --porcelain=v2 -z` output, with or without branch headers.
ui::Result<Status> parse(std::string_view output);

// The status of a pair of codes (X, Y).
ui::Result<GitStatus> mark(std::string_view path, char x, char y);

// Asks git where the work tree around `folder` is, where the folder lies in
// it and where git keeps the repository; none when the folder is not inside a work tree, or lies inside a
// bare repository that git will not use there.
ui::Result<std::optional<Top>> find_top(const std::filesystem::path& folder, const ui::desktop::StopFlag* stop,
                                        Deadline until);

// The status of the whole work tree whose top folder is `root`, with its head.
// A submodule counts as changed when its commit did, not when its files did.
ui::Result<Status> read_status(const std::filesystem::path& root, const ui::desktop::StopFlag* stop, Deadline until,
                               Reporter reporter);

// The repository around `folder`; none when `find_top` finds none. Fails
// when the repository read is gone before it could be told which it is.
ui::Result<std::optional<Repo>> repo(const std::filesystem::path& folder, const ui::desktop::StopFlag* stop = nullptr,
                                     Deadline until = read_deadline(), Reporter reporter = std::nullopt);

// Every changed path under `folder`; none when `repo` would find none.
// Both read through `shared_read` (shared.h): callers that ask at the same
// time about folders of one work tree share one `git status`.
ui::Result<std::optional<std::vector<Marked>>> changes(const std::filesystem::path& folder,
                                                       const ui::desktop::StopFlag* stop = nullptr,
                                                       Deadline until = read_deadline(),
                                                       Reporter reporter = std::nullopt);

}  // namespace nuvoterminal::git
