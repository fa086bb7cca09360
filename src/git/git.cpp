#include "src/git/git.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/escape.h"
#include "common/unique_fd.h"
#include "common/utf8.h"
#include "src/git/shared.h"
#include "src/settings/settings.h"
#include "ui/base/log.h"

namespace nuvoterminal::git {
namespace {

// What `git rev-parse --local-env-vars` lists in the git we were built
// against; the running git's own list is added to it.
constexpr std::array<std::string_view, 16> kLocalVariables = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX",
    "GIT_SHALLOW_FILE",
    "GIT_COMMON_DIR",
};

// Asked once per process; the question itself runs at "/" without any of the
// known variables, so no repository is found and none of its config read.
// Never destroyed: a read's thread may still start git after the program's
// statics have gone.
const std::vector<std::string>& local_variables() {
    static const std::vector<std::string>* names = new std::vector<std::string>([] {
        std::vector<std::string> out(kLocalVariables.begin(), kLocalVariables.end());
        ui::desktop::ChildRun run;
        run.program = "git";
        run.arguments = {"rev-parse", "--local-env-vars"};
        run.folder = "/";
        run.unset = out;
        run.set = {{"LC_ALL", "C"}};
        auto listed = ui::desktop::run_child(run);
        if (!listed || !listed->status.success()) {
            ui::log::debug(kTarget, "git: its local environment variables are not known; the built-in list serves");
            return out;
        }
        std::string_view rest = listed->out;
        while (!rest.empty()) {
            const std::size_t nl = std::min(rest.find('\n'), rest.size());
            const std::string_view name = rest.substr(0, nl);
            rest.remove_prefix(std::min(nl + 1, rest.size()));
            if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.emplace_back(name);
        }
        return out;
    }());
    return *names;
}

std::string trimmed(std::string_view bytes) { return std::string(common::utf8::trim(common::utf8::lossy(bytes))); }

std::string where(const Args& args, const std::filesystem::path& folder) {
    return fmt::format("git: `git {}` in {}", line(args), shown(folder));
}

// Every filter driver's configuration, by name only; a listing longer than
// this is no configuration anyone wrote by hand.
const Args kListDrivers = {"config", "--name-only", "-z", "--get-regexp", "^filter\\."};
constexpr std::size_t kMaxDriverListing = std::size_t{1} << 20;

ui::desktop::ChildRun child(const std::filesystem::path& folder, const Args& args, std::string_view input,
                            const ui::desktop::StopFlag* stop) {
    ui::desktop::ChildRun run;
    run.program = "git";
    run.arguments = {"-c",
                     "core.fsmonitor=false",
                     "-c",
                     "safe.bareRepository=explicit",
                     "-C",
                     folder.native(),
                     "--no-optional-locks",
                     "--literal-pathspecs"};
    run.arguments.insert(run.arguments.end(), args.begin(), args.end());
    run.unset = local_variables();
    run.set = {{"LC_ALL", "C"}};
    run.input = std::string(input);
    run.stop = stop;
    return run;
}

// The variables of `git rev-parse --local-env-vars` that carry configuration
// rather than point git at a repository: a change keeps them, as a `git`
// typed in a shell does (`user.email` given so is the commit's author).
constexpr std::array<std::string_view, 3> kConfigVariables = {"GIT_CONFIG", "GIT_CONFIG_PARAMETERS",
                                                              "GIT_CONFIG_COUNT"};

// What makes git read a pathspec as other than the name it is: it would take
// `A.txt` as `a.txt` too (ICASE), or a `:(literal)` name as a file of that
// name and so find none (LITERAL), or refuse it (GLOB).
constexpr std::array<std::string_view, 4> kPathspecVariables = {"GIT_ICASE_PATHSPECS", "GIT_LITERAL_PATHSPECS",
                                                                "GIT_GLOB_PATHSPECS", "GIT_NOGLOB_PATHSPECS"};

// The folder above a work tree's top as GIT_CEILING_DIRECTORIES names it. That
// list is split at every ":", so a folder whose path holds one is named
// through /proc by a descriptor held on it while git runs, which git resolves
// to the folder; git drops an entry it cannot resolve without a word and would
// then climb, so the name is resolved here first. Empty at "/".
struct Ceiling {
    std::string entry;
    common::UniqueFd held;
};

ui::Result<Ceiling> ceiling_above(const std::filesystem::path& root) {
    const std::filesystem::path above = root.parent_path();
    if (above.empty() || above == root) return Ceiling{};
    if (above.native().find(':') == std::string::npos) return Ceiling{above.native(), {}};
    Ceiling out{{}, common::UniqueFd(::open(above.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))};
    if (!out.held) {
        return ui::fail("git: the folder above {} cannot be named to git: {}; nothing was changed", shown(root),
                        ui::os_error(errno));
    }
    out.entry = fmt::format("/proc/{}/fd/{}", ::getpid(), out.held.get());
    std::error_code error;
    if (std::filesystem::read_symlink(out.entry, error) != above) {
        return ui::fail("git: the folder above {} cannot be named to git through {}; nothing was changed", shown(root),
                        out.entry);
    }
    return out;
}

// A change runs as `git` typed in the work tree's top folder runs: git finds
// the repository there by itself, so what it runs for the user (hooks,
// filters) gets what it gets then. Naming the git folder and the work tree
// instead would hand them GIT_DIR and a relative GIT_WORK_TREE, and a hook
// that changes into a subfolder and runs git there would take that subfolder
// for the top. The reads' options that git hands down to what it runs (`-c`,
// --literal-pathspecs, --no-optional-locks) and their locale are left out;
// each path is made literal on its own instead (`pathspecs`), and a change
// that names entries runs without the pathspec variables. What is added is
// GIT_CEILING_DIRECTORIES, the folder above the top before any of the user's
// (an empty entry of theirs would keep git from resolving the ones after it):
// were the `.git` to go between the check and git's start, git stops there
// rather than climbing to a repository around it. A work tree that holds no
// `.git` (its git folder's configuration names it) cannot be found from it,
// and is named to git.
ui::desktop::ChildRun change_child(const Repository& repository, const Args& args, std::string_view input, Names names,
                                   const Ceiling& ceiling) {
    ui::desktop::ChildRun run;
    run.program = "git";
    run.arguments = {"-C", repository.root.native()};
    if (!repository.dot_git) {
        run.arguments.push_back("--git-dir=" + repository.git_dir.native());
        run.arguments.push_back("--work-tree=" + repository.root.native());
    }
    run.arguments.insert(run.arguments.end(), args.begin(), args.end());
    for (const std::string& name : local_variables()) {
        if (std::find(kConfigVariables.begin(), kConfigVariables.end(), name) == kConfigVariables.end()) {
            run.unset.push_back(name);
        }
    }
    if (names == Names::Entries)
        run.unset.insert(run.unset.end(), kPathspecVariables.begin(), kPathspecVariables.end());
    if (!ceiling.entry.empty()) {
        const char* theirs = std::getenv("GIT_CEILING_DIRECTORIES");
        run.set = {{"GIT_CEILING_DIRECTORIES", theirs && *theirs ? ceiling.entry + ":" + theirs : ceiling.entry}};
    }
    run.input = std::string(input);
    return run;
}

std::unexpected<ui::Error> too_late(const std::filesystem::path& folder, const Args& args) {
    return ui::fail("{}: git did not answer within {} s", where(args, folder), kReadDeadline.count());
}

ui::Result<Output> finish(const std::filesystem::path& folder, const Args& args,
                          std::expected<Output, ui::desktop::ChildError> ran, bool timed_out = false) {
    if (!ran && timed_out) return too_late(folder, args);
    if (!ran) {
        const auto& e = ran.error();
        const char* what = e.step == ui::desktop::ChildStep::Start ? "did not start" : "did not end";
        return ui::fail(e.error.context(fmt::format("{} {}", where(args, folder), what)));
    }
    if (ran->status.success() && ran->input_error) {
        return ui::fail(ran->input_error->context(fmt::format("{} took no input", where(args, folder))));
    }
    return std::move(*ran);
}

// The drivers of the listing's "filter.<name>.<key>" names: the name runs to
// the last dot and may hold anything but a line feed ("=" and spaces too).
// Each once, in the order first seen; the search stops past `most` of them.
std::vector<std::string> filter_drivers(std::string_view listing, std::size_t most) {
    constexpr std::string_view kSection = "filter.";
    std::vector<std::string> names;
    while (!listing.empty() && names.size() <= most) {
        const std::size_t nul = std::min(listing.find('\0'), listing.size());
        std::string_view key = listing.substr(0, nul);
        listing.remove_prefix(std::min(nul + 1, listing.size()));
        if (!key.starts_with(kSection)) continue;
        key.remove_prefix(kSection.size());
        const std::size_t dot = key.rfind('.');
        if (dot == std::string_view::npos) continue;
        const std::string_view name = key.substr(0, dot);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    }
    return names;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kEmptied = {{
    {"clean", ""},
    {"smudge", ""},
    {"process", ""},
    {"required", "false"},
}};

// Configuration for this run alone that leaves every named driver without a
// command to run and not required to have one (a required driver without a
// command would fail the read).
void read_only(ui::desktop::ChildRun& run, const std::vector<std::string>& drivers) {
    run.arguments.insert(run.arguments.begin(), {"-c", "core.hooksPath=/dev/null"});
    std::size_t count = 0;
    for (const auto& name : drivers) {
        for (const auto& [key, value] : kEmptied) {
            run.set.emplace_back(fmt::format("GIT_CONFIG_KEY_{}", count), fmt::format("filter.{}.{}", name, key));
            run.set.emplace_back(fmt::format("GIT_CONFIG_VALUE_{}", count), value);
            ++count;
        }
    }
    if (count > 0) run.set.emplace_back("GIT_CONFIG_COUNT", std::to_string(count));
}

// Runs a read until its deadline; a run that the deadline ended, rather than
// the caller's stop or an output past its limit, says so. A read whose
// deadline has passed runs nothing more.
ui::Result<Output> read_run(const std::filesystem::path& folder, const Args& args, ui::desktop::ChildRun& run,
                            Deadline until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return too_late(folder, args);
    run.time_limit = left;
    auto ran = ui::desktop::run_child(run);
    const bool timed_out = !ran && ran.error().step == ui::desktop::ChildStep::Wait &&
                           !(run.stop && run.stop->stopped()) && std::chrono::steady_clock::now() >= until;
    return finish(folder, args, std::move(ran), timed_out);
}

// Standard output of a run that ended well; else what git said, as an error.
ui::Result<std::string> strict(const std::filesystem::path& folder, const Args& args, ui::Result<Output> output,
                               Reporter reporter) {
    if (!output) return std::unexpected(std::move(output.error()));
    if (!output->status.success()) {
        return ui::fail("git: `git {}` failed in {}: {}", line(args), shown(folder), said(*output));
    }
    warnings(folder, args, *output, reporter);
    return std::move(output->out);
}

// Runs a change the user asked for to its end, however long its hooks take.
ui::Result<Output> change(const std::filesystem::path& folder, const Args& args, const ui::desktop::ChildRun& run) {
    auto ran = finish(folder, args, ui::desktop::run_child(run));
    // Whatever it did, a status read started before it has not seen it.
    changed();
    return ran;
}

}  // namespace

std::string shown(const std::filesystem::path& path) { return common::utf8::lossy(path.native()); }
std::string shown(std::string_view bytes) { return common::utf8::lossy(bytes); }

ui::Result<Output> git(const std::filesystem::path& folder, const Args& args, std::string_view input,
                       const ui::desktop::StopFlag* stop, Access access, Deadline until) {
    ui::desktop::ChildRun run = child(folder, args, input, stop);
    if (access == Access::Read) {
        ui::desktop::ChildRun listing = child(folder, kListDrivers, "", stop);
        listing.output_limit = kMaxDriverListing;
        // Named by the read it is made for: a git that cannot start fails both alike.
        auto listed = read_run(folder, args, listing, until);
        if (!listed) return listed;
        // 1: no filter is configured. Any other failure (a folder inside a
        // repository that git will not use) is the read's own outcome.
        if (!listed->status.success() && listed->status.code() != 1) return listed;
        const auto drivers = filter_drivers(listed->out, kMaxFilterDrivers);
        if (drivers.size() > kMaxFilterDrivers) {
            return ui::fail("git: the configuration in {} names more than {} filter drivers; it is not read",
                            shown(folder), kMaxFilterDrivers);
        }
        read_only(run, drivers);
        return read_run(folder, args, run, until);
    }
    return change(folder, args, run);
}

ui::Result<std::string> run(const std::filesystem::path& folder, const Args& args, std::string_view input,
                            const ui::desktop::StopFlag* stop, Access access, Deadline until, Reporter reporter) {
    return strict(folder, args, git(folder, args, input, stop, access, until), reporter);
}

ui::Result<Output> git(const Repository& repository, const Args& args, std::string_view input, Names names) {
    if (!still_there(repository)) {
        return ui::fail("git: the repository at {} is gone or was replaced; nothing was changed",
                        shown(repository.root));
    }
    // Held until git has ended: the ceiling may name the folder through it.
    auto ceiling = ceiling_above(repository.root);
    if (!ceiling) return std::unexpected(std::move(ceiling.error()));
    return change(repository.root, args, change_child(repository, args, input, names, *ceiling));
}

ui::Result<std::string> run(const Repository& repository, const Args& args, std::string_view input, Names names) {
    return strict(repository.root, args, git(repository, args, input, names), std::nullopt);
}

std::string said(const Output& output) {
    if (auto err = trimmed(output.err); !err.empty()) return err;
    if (auto out = trimmed(output.out); !out.empty()) return out;
    return output.status.text();
}

void warnings(const std::filesystem::path& folder, const Args& args, const Output& output, Reporter reporter) {
    const std::string text = trimmed(output.err);
    if (text.empty()) return;
    if (reporter) {
        ui::log::limited::warn(kTarget, *reporter, "git: `git {}` in {} warned: {}", common::escaped(line(args)),
                               common::escaped(shown(folder)), common::escaped(text));
    } else {
        ui::log::warn(kTarget, "git: `git {}` in {} warned: {}", common::escaped(line(args)),
                      common::escaped(shown(folder)), common::escaped(text));
    }
}

std::string line(const Args& args) {
    std::string out;
    for (const auto& a : args) {
        if (!out.empty()) out += ' ';
        out += shown(std::string_view(a));
    }
    return out;
}

std::string names(const std::vector<Change>& changes) {
    std::string out;
    const std::size_t listed = std::min<std::size_t>(changes.size(), 5);
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0) out += ", ";
        out += shown(changes[i].path);
    }
    if (changes.size() > listed) out += fmt::format(", {} more", changes.size() - listed);
    return out;
}

ui::Result<std::string> pathspecs(const std::vector<Change>& changes) {
    if (changes.empty()) return ui::fail("git: no file named");
    std::string out;
    for (const auto& c : changes) {
        out += literal(c.path);
        out += '\0';
        if (c.old_path) {
            out += literal(*c.old_path);
            out += '\0';
        }
    }
    return out;
}

std::string literal(const std::filesystem::path& path) { return ":(literal)" + path.native(); }

std::filesystem::path path_of(std::string_view bytes) { return std::filesystem::path(std::string(bytes)); }

}  // namespace nuvoterminal::git
