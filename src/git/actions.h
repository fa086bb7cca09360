#pragma once
// The changes the Git panel makes to a repository, and its history.
//
// File lists reach git on its standard input as NUL-separated names
// (`pathspecs`), so any name (spaces, line breaks, a leading dash) arrives
// intact and long lists never meet the limits of a command line. Every
// change takes the repository a read found, whose top folder the changes'
// paths are relative to, and acts on that repository or fails (repository.h).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/git/changes.h"
#include "components/git/commits.h"
#include "src/git/change.h"
#include "src/git/git.h"
#include "ui/base/error.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git {

using nuvo_component::git::ChangeSection;
using nuvo_component::git::Commit;

// Stages additions, modifications and deletions of the named paths alike; a rename by both its names.
ui::Result<void> stage(const Repository& repository, const std::vector<Change>& changes);
// Returns the named index entries (both names of a rename) to their committed state.
ui::Result<void> unstage(const Repository& repository, const std::vector<Change>& changes);
// Throws away one change shown in the Unstaged or Untracked list. An untracked
// change is removed only as the kind it was listed as: a folder (its path
// ends in "/") with what it holds, or a file; when the other kind stands at
// its path now, nothing is removed. Nor is a tracked file put back where a
// folder now stands, unless the index holds a submodule there, or where
// something other than a folder stands at one of its folders.
ui::Result<void> discard(const Repository& repository, const Change& change, ChangeSection section);
// Commits the staged changes with `message` as it is. With `amends`, the hash
// of the last commit as the user saw it, the commit replaces that one: when
// HEAD is another commit by then, nothing is committed.
ui::Result<void> commit(const Repository& repository, std::string_view message,
                        const std::optional<std::string>& amends = std::nullopt);
// A commit's hash as messages name it: its first seven characters.
std::string short_hash(std::string_view hash);
// The newest `count` commits, newest first.
ui::Result<std::vector<Commit>> log(const std::filesystem::path& folder, std::size_t count,
                                    const ui::desktop::StopFlag* stop = nullptr, Deadline until = read_deadline(),
                                    Reporter reporter = std::nullopt);

// What one commit keeps of a repository's history, however much the repository
// holds: a row never shows more than a few hundred characters of a subject,
// an author or a name, nor more than a few names beside the subject (the
// panel's column has room for little more than the subject beside them).
// Longer texts are cut and end in "…"; past kMaxRefs names the rest are
// only counted (`Commit::unlisted_refs`), HEAD and the branches kept before
// tags.
inline constexpr std::size_t kMaxFieldChars = 400;
inline constexpr std::size_t kMaxRefs = 4;

// Commits from the NUL-separated output of the log command: six fields each,
// bounded as above.
ui::Result<std::vector<Commit>> parse_log(const std::filesystem::path& folder, std::string_view output);

}  // namespace nuvoterminal::git
