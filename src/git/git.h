#pragma once
// The one way the application runs `git`, and the small operations that turn
// a run into messages.
//
// Every run is without the variables that point git at a repository of their
// own (GIT_DIR, GIT_WORK_TREE, GIT_INDEX_FILE and the rest of `git rev-parse
// --local-env-vars`): one inherited from a hook or an editor never sends a
// commit elsewhere. A change keeps those of them that carry configuration.
//
// Every read gets a fixed prefix: `-c core.fsmonitor=false` (a repository's
// own config must not name a program that a status read runs: the folders we
// read can come from program output), `-c safe.bareRepository=explicit` (a
// folder inside a bare repository that someone committed into a work tree is
// no repository: its config would be the committer's), `-C` the folder,
// `--no-optional-locks` (a status read never rewrites the index) and
// `--literal-pathspecs` (a path is a name, never a pattern). A read runs with
// LC_ALL=C, so its messages are the English ones we look for. A change the
// user asked for runs as a `git` typed in its work tree's top folder would
// (`git(const Repository&, ...)` below).
//
// A read runs nothing the repository chose either. A repository unpacked from
// an archive brings its own config and hooks, and git hashes every file whose
// stat data is stale through the filter driver that `.gitattributes` selects,
// in a status read as in a diff. So a read first lists the filter drivers that
// the configuration names (`git config`, which runs nothing; only a driver
// with a configured command can run) and empties each one's commands for the
// read, through GIT_CONFIG_KEY_<n> and GIT_CONFIG_VALUE_<n>, which take a name
// holding "=" whole where `-c` would split it. Hooks are looked for in
// /dev/null, since even a diff may rewrite the index and so run its
// post-index-change hook. The user's global drivers are emptied for reads
// too: the repository's attributes choose which file they run on.
//
// A read that git has not answered within kReadDeadline is ended: a FIFO
// where git reads a file (a `.gitignore`, `.git/info/exclude`, `.git/config`)
// blocks it for good, and nothing else would. The deadline is the read's, not
// each run's: a read of a folder runs git several times (where its work tree
// is, the filter drivers, the status, the history), and a FIFO fed slowly
// would otherwise keep each run just short of it and the read as long as all
// of them. The deadline leaves room for the slowest real read measured: a
// status of a 100,000-file work tree takes under 1.1 s, and 2.5 to 3.7 s with
// every file's stat data stale (each file hashed again), on one core as on
// six, once the files are in the page cache; four times that covers a cold
// cache and a slower disk. A change the user asked for runs its hooks as long
// as they take.
//
// The runner blocks until git has ended; call it on background threads only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/git/change.h"
#include "src/git/repository.h"
#include "ui/base/error.h"
#include "ui/base/log.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::git {

inline constexpr const char* kTarget = "nuvoterminal::git";

// Arguments as bytes: a path that is not UTF-8 reaches git unchanged.
using Args = std::vector<std::string>;
using Output = ui::desktop::Captured;

// What a run of git is for. A Read runs nothing of the repository's choosing.
// A Change is a command the user gave (stage, unstage, discard, commit) and
// runs what git runs for it: the filters that store a file the way the
// repository keeps it, the hooks, the signing.
enum class Access : uint8_t { Read, Change };

inline constexpr std::chrono::seconds kReadDeadline{15};

// When a read must have ended; every run of one read shares it.
using Deadline = std::chrono::steady_clock::time_point;
inline Deadline read_deadline() { return std::chrono::steady_clock::now() + kReadDeadline; }

// Past this many filter drivers named by the configuration a read is refused
// rather than run with some of them left in place.
inline constexpr std::size_t kMaxFilterDrivers = 256;

// Runs git in `folder` with `input` on its standard input (none when empty).
// Any exit status is a result, and so is the failure of the listing that a
// read makes first (a folder git will not use fails there); only a git that
// cannot be started, fed or awaited is an error, and a read whose filter
// drivers cannot all be turned off, and a read still running at `until`, its
// read's deadline ("git: `git {}` in {}: git did not answer within {} s"); a
// Change has none. `stop`, when given and stopped, kills git and what it
// started, reaps it, and fails the run.
ui::Result<Output> git(const std::filesystem::path& folder, const Args& args, std::string_view input,
                       const ui::desktop::StopFlag* stop = nullptr, Access access = Access::Read,
                       Deadline until = read_deadline());

// The session whose folder report a read answers: its lines are limited
// and counted for that session, as a program reports folders as often as it
// writes. None for a run the user asked for (a change, a diff), whose every
// line is written.
using Reporter = std::optional<ui::log::Session>;

// Like `git`, but an unsuccessful exit fails with "git: `git {}` failed in {}: {}"
// (what git said last); warnings of a success are logged, as `reporter`'s.
// Gives standard output.
ui::Result<std::string> run(const std::filesystem::path& folder, const Args& args, std::string_view input,
                            const ui::desktop::StopFlag* stop = nullptr, Access access = Access::Read,
                            Deadline until = read_deadline(), Reporter reporter = std::nullopt);

// What a change's arguments name: no path, or the entries the user pointed
// at, as `literal` paths. Those are the entries git acts on whatever the
// environment's pathspec variables say (GIT_ICASE_PATHSPECS and the rest), so
// git runs without them; what it runs then (filters, the index's hook) does too.
enum class Names : uint8_t { Nothing, Entries };

// Runs a change the user asked for (Access::Change) in `repository`, in its
// top folder as a `git` typed there would run, with git's search for a
// repository kept from climbing above it, once its work tree is seen to hold
// it still (repository.h). When it does not, git is not run and the change
// fails with "git: the repository at {} is gone or was replaced; nothing was
// changed". None of the reads' options or environment reach what git runs
// for the change (hooks, filters): it gets the program's environment, the
// configuration given there too, as a shell would give it.
ui::Result<Output> git(const Repository& repository, const Args& args, std::string_view input,
                       Names names = Names::Nothing);
// The same, failing as `run` does when git exits unsuccessfully.
ui::Result<std::string> run(const Repository& repository, const Args& args, std::string_view input,
                            Names names = Names::Nothing);

// What git said about its outcome: standard error, else standard output,
// trimmed, else the exit status in words.
std::string said(const Output& output);

// Logs standard error at warn level when it holds text, limited for `reporter`.
void warnings(const std::filesystem::path& folder, const Args& args, const Output& output, Reporter reporter);

// The arguments as text joined by spaces (the fixed prefix is not part of it).
std::string line(const Args& args);

// Up to five paths, then "{} more" for the rest: for log lines.
std::string names(const std::vector<Change>& changes);

// A path that git takes as the name it is, never as a pattern, in a run
// without --literal-pathspecs.
std::string literal(const std::filesystem::path& path);

// Each change's path and then its old path, literal and each ended by a NUL:
// the list git reads with --pathspec-from-file=- --pathspec-file-nul. Fails
// for no change.
ui::Result<std::string> pathspecs(const std::vector<Change>& changes);

// A path made of exactly these bytes.
std::filesystem::path path_of(std::string_view bytes);

// A path or a text from git as text for messages: invalid UTF-8 shows as U+FFFD.
std::string shown(const std::filesystem::path& path);
std::string shown(std::string_view bytes);
inline std::string shown(const std::string& bytes) { return shown(std::string_view(bytes)); }

}  // namespace nuvoterminal::git
