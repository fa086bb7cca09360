#pragma once
// The one way the application runs `git`, and the small operations that turn
// a run into messages.
//
// Every command gets a fixed prefix: `-c core.fsmonitor=false` (a repository's
// own config must not name a program that a status read runs: the folders we
// read can come from program output), `-C` the folder, `--no-optional-locks`
// (a read never rewrites the index) and `--literal-pathspecs` (a path is a
// name, never a pattern). The child runs with LC_ALL=C, so its messages are
// the English ones we look for, and without the variables that point git at
// a repository of their own (GIT_DIR, GIT_WORK_TREE, GIT_INDEX_FILE and the
// rest of `git rev-parse --local-env-vars`): one inherited from a hook or an
// editor never sends a commit elsewhere.
//
// The runner blocks until git has ended; call it on background threads only.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "src/git/change.h"
#include "ui/base/error.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git {

inline constexpr const char* kTarget = "nuvoterminal::git";

// Arguments as bytes: a path that is not UTF-8 reaches git unchanged.
using Args = std::vector<std::string>;
using Output = ui::desktop::Captured;

// Runs git in `folder` with `input` on its standard input (none when empty).
// Any exit status is a result; only a git that cannot be started, fed or
// awaited is an error. `stop`, when given and stopped, kills git and what it
// started, reaps it, and fails the run.
ui::Result<Output> git(const std::filesystem::path& folder, const Args& args, std::string_view input,
                       const ui::desktop::StopFlag* stop = nullptr);

// Like `git`, but an unsuccessful exit fails with "git: `git {}` failed in {}: {}"
// (what git said last); warnings of a success are logged. Gives standard output.
ui::Result<std::string> run(const std::filesystem::path& folder, const Args& args, std::string_view input,
                            const ui::desktop::StopFlag* stop = nullptr);

// What git said about its outcome: standard error, else standard output,
// trimmed, else the exit status in words.
std::string said(const Output& output);

// Logs standard error at warn level when it holds text.
void warnings(const std::filesystem::path& folder, const Args& args, const Output& output);

// The arguments as text joined by spaces (the fixed prefix is not part of it).
std::string line(const Args& args);

// Up to five paths, then "{} more" for the rest: for log lines.
std::string names(const std::vector<Change>& changes);

// Each change's path and then its old path, each ended by a NUL: the list git
// reads with --pathspec-from-file=- --pathspec-file-nul. Fails for no change.
ui::Result<std::string> pathspecs(const std::vector<Change>& changes);

// A path made of exactly these bytes.
std::filesystem::path path_of(std::string_view bytes);

// A path or a text from git as text for messages: invalid UTF-8 shows as U+FFFD.
std::string shown(const std::filesystem::path& path);
std::string shown(std::string_view bytes);
inline std::string shown(const std::string& bytes) { return shown(std::string_view(bytes)); }

}  // namespace nuvoterminal::git
