/*
 * Turns git's NUL-separated status output into records and sorts them into the lists its callers
 * take. `repo` and `changes` both start from a snapshot of `shared_read` and pass its records' two
 * codes to `mark`; `repo` then splits a record by side, while `changes` keeps one mark per path
 * under the folder. `find_top` and `read_status` run git themselves, the first to learn where a
 * folder lies, the second to feed `parse`. An empty optional inside a successful result means that
 * there is no repository, which callers must keep apart from an error.
 */
#include "src/git/status.h"

#include <algorithm>

#include "common/escape.h"
#include "src/git/git.h"
#include "src/git/shared.h"

namespace nuvoterminal::git {
namespace {

// A submodule counts as changed when its commit does, not when its work tree
// does: git would learn that by running a status inside it, under the
// submodule's own config, whose filter drivers the read did not list.
constexpr const char* kSubmodules = "--ignore-submodules=dirty";

// A path in the record can hold bytes that are not text, so the entry is decoded and quoted before
// it goes into the message.
std::unexpected<ui::Error> malformed(std::string_view entry) {
    return ui::fail("git: status record {} is malformed", common::quoted(shown(entry)));
}

// The fields after a record's tag: split at single spaces into at most
// `count` fields, the last keeping any spaces of the path.
std::vector<std::string_view> fields(std::string_view text, std::size_t count) {
    std::vector<std::string_view> out;
    // Stopping one short of `count` leaves the rest whole: "a b c d" with a count of 3 gives "a",
    // "b" and "c d". A count of 1 splits nothing. Text with too few spaces gives fewer fields,
    // which `parse` finds by comparing sizes.
    while (out.size() + 1 < count) {
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos) break;
        out.push_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    out.push_back(text);
    return out;
}

// Zero stands for a tag that `parse` refuses. That includes the "!" of ignored files, which
// `read_status` does not ask git for.
std::size_t field_count(char tag) {
    switch (tag) {
        case '1': return 8;   // XY, submodule state, three modes, two hashes, path
        case '2': return 9;   // as "1", then the rename or copy score
        case 'u': return 10;  // XY, submodule state, four modes, three hashes, path
        case '?': return 1;   // the path
        default: return 0;
    }
}

// Takes the two headers the panel needs and passes over the others, such as the upstream's, so a
// header with an unknown key is no error.
void header(std::string_view text, Head& head) {
    const std::string decoded = shown(text);
    const std::size_t space = decoded.find(' ');
    if (space == std::string::npos) return;
    // `key` points into `decoded`, which must stay unchanged until the comparisons are done;
    // `value` is a copy and can be moved from.
    const std::string_view key = std::string_view(decoded).substr(0, space);
    std::string value = decoded.substr(space + 1);
    if (key == "branch.oid") {
        head.oid = value == "(initial)" ? std::nullopt : std::optional(std::move(value));
    } else if (key == "branch.head") {
        head.branch = value == "(detached)" ? std::nullopt : std::optional(std::move(value));
    }
}

// A folder that git finds no repository for, or none it will use: a bare
// repository without a work tree to read, or one that git refuses because it
// was found inside a folder rather than named (its config is whoever's made it).
bool no_repository(std::string_view what) {
    // The test is on git's English wording. Text that matches none of the three is reported by the
    // callers as a failed read, not as a missing repository.
    return what.find("not a git repository") != std::string_view::npos ||
           what.find("must be run in a work tree") != std::string_view::npos ||
           what.find("cannot use bare repository") != std::string_view::npos;
}

ui::Error read_failed(const std::filesystem::path& folder, std::string_view what) {
    return ui::Error(fmt::format("git: rev-parse in {} failed: {}", shown(folder), what));
}

// For a run that succeeded but whose output lacks the expected shape; `read_failed` is for a run
// that git itself ended with an error.
ui::Error printed(const std::filesystem::path& folder, std::string_view output) {
    return ui::Error(fmt::format("git: rev-parse in {} printed {}", shown(folder), common::quoted(shown(output))));
}

}  // namespace

ui::Result<Status> parse(std::string_view output) {
    Status status;
    std::size_t at = 0;
    // The next entry that is not empty; false at the end of the output.
    auto next = [&](std::string_view& entry) {
        while (at < output.size()) {
            // The last entry may lack its NUL. Then `end` is the size and `at` moves one past it,
            // which the loop's `<` also takes as the end.
            std::size_t end = output.find('\0', at);
            if (end == std::string_view::npos) end = output.size();
            entry = output.substr(at, end - at);
            at = end + 1;
            if (!entry.empty()) return true;
        }
        return false;
    };
    std::string_view entry;
    while (next(entry)) {
        // The size is tested first, as `entry[1]` needs two characters.
        if (entry.size() < 2 || entry[1] != ' ') return malformed(entry);
        const char tag = entry[0];
        const std::string_view rest = entry.substr(2);
        if (tag == '#') {
            header(rest, status.head);
            continue;
        }
        const std::size_t count = field_count(tag);
        if (count == 0) return malformed(entry);
        const auto parts = fields(rest, count);
        // The path comes last, so a short record would put some other field in its place. The
        // second test refuses an entry such as "? ", which has its one field but no name in it.
        if (parts.size() != count || parts.back().empty()) return malformed(entry);
        Record record;
        record.path = std::string(parts.back());
        if (tag == '?') {
            // Untracked records carry no codes of their own. Both sides get "?", the pair that
            // `mark` reads as untracked.
            record.x = record.y = '?';
        } else {
            if (parts.front().size() != 2) return malformed(entry);
            record.x = parts.front()[0];
            record.y = parts.front()[1];
        }
        // With `-z` the former name is an entry of its own after the record: "2 R. ... new" is
        // followed by "old". It must be taken here, or the loop would read it as the next record.
        // It goes into its own variable so that the error can still show `entry`.
        if (tag == '2') {
            std::string_view old_path;
            if (!next(old_path)) return malformed(entry);
            record.old_path = std::string(old_path);
        }
        status.records.push_back(std::move(record));
    }
    return status;
}

// The order of the tests decides for a pair with two different codes: "MD" is deleted, "RM"
// renamed and "AM" added. A "." matches no test, so `repo` passes it to ask about one side alone.
ui::Result<GitStatus> mark(std::string_view path, char x, char y) {
    auto either = [&](char c) { return x == c || y == c; };
    if (x == '?' && y == '?') return GitStatus::Untracked;
    // Git's unmerged pairs are those with a "U", and "AA" and "DD". They go before the single
    // codes, which would make "DD" deleted and "AA" added.
    if (either('U') || (x == 'A' && y == 'A') || (x == 'D' && y == 'D')) return GitStatus::Conflicted;
    if (either('D')) return GitStatus::Deleted;
    if (either('R')) return GitStatus::Renamed;
    if (either('A') || either('C')) return GitStatus::Added;
    if (either('M') || either('T')) return GitStatus::Modified;
    // An unknown pair is an error that `repo` and `changes` pass on, so one such record fails the
    // whole reading instead of being left out of it.
    return ui::fail("git: {} has codes {}", shown(path), shown(std::string{x, y}));
}

namespace {

// One value that rev-parse printed alone, without its line feed.
ui::Result<std::optional<std::string>> rev_parse(const std::filesystem::path& folder, const char* what,
                                                 const ui::desktop::StopFlag* stop, Deadline until) {
    auto out = git(folder, {"rev-parse", what}, "", stop, Access::Read, until);
    if (!out) return std::unexpected(std::move(out.error()));
    if (!out->status.success()) {
        const std::string said_text = said(*out);
        if (no_repository(said_text)) return std::optional<std::string>();
        return std::unexpected(read_failed(folder, said_text));
    }
    // Just the final line feed is git's; one before it belongs to the name, so "a\n\n" gives
    // "a\n". A lone line feed gives an empty value, which is the right prefix for the top folder.
    if (out->out.empty() || out->out.back() != '\n') return std::unexpected(printed(folder, out->out));
    return std::optional<std::string>(out->out.substr(0, out->out.size() - 1));
}

}  // namespace

ui::Result<std::optional<Top>> find_top(const std::filesystem::path& folder, const ui::desktop::StopFlag* stop,
                                        Deadline until) {
    auto top = git(folder, {"rev-parse", "--absolute-git-dir", "--show-toplevel", "--show-prefix"}, "", stop,
                   Access::Read, until);
    if (!top) return std::unexpected(std::move(top.error()));
    if (!top->status.success()) {
        const std::string what = said(*top);
        if (no_repository(what)) return std::optional<Top>();
        return std::unexpected(read_failed(folder, what));
    }
    const std::string_view out = top->out;
    // Three lines have three line feeds even when empty, so shorter output cannot be complete.
    if (out.size() < 3 || out.back() != '\n') return std::unexpected(printed(folder, top->out));

    // Three lines, each ended by a line feed, unless a name holds one.
    if (std::count(out.begin(), out.end(), '\n') == 3) {
        // The values come in the order of the options. In "/w/.git\n/w\nsrc/\n", of 16 bytes, the
        // feeds are at 7, 10 and 15, so the prefix starts at 11 and is 16 - 10 - 2 = 4 bytes long:
        // "src/".
        const std::size_t first = out.find('\n');
        const std::size_t second = out.find('\n', first + 1);
        const std::string_view prefix = out.substr(second + 1, out.size() - second - 2);
        // `changes` compares the prefix with the start of each path and relies on the slash: "src"
        // alone would also match "src2/a".
        if (!prefix.empty() && prefix.back() != '/') return std::unexpected(printed(folder, top->out));
        return std::optional<Top>(Top{path_of(out.substr(first + 1, second - first - 1)), std::string(prefix),
                                      path_of(out.substr(0, first))});
    }
    // Names with line feeds: ask for each alone.
    auto git_dir = rev_parse(folder, "--absolute-git-dir", stop, until);
    if (!git_dir) return std::unexpected(std::move(git_dir.error()));
    auto root = rev_parse(folder, "--show-toplevel", stop, until);
    if (!root) return std::unexpected(std::move(root.error()));
    auto prefix = rev_parse(folder, "--show-prefix", stop, until);
    if (!prefix) return std::unexpected(std::move(prefix.error()));
    // The three answers come from separate runs, between which the repository can go. One missing
    // answer makes the whole result none, so that no `Top` is put together from parts.
    if (!*git_dir || !*root || !*prefix) return std::optional<Top>();
    return std::optional<Top>(Top{path_of(**root), std::move(**prefix), path_of(**git_dir)});
}

ui::Result<Status> read_status(const std::filesystem::path& root, const ui::desktop::StopFlag* stop, Deadline until,
                               Reporter reporter) {
    // `parse` depends on `-z`: without it git quotes unusual names and puts both names of a rename
    // in one line. `--branch` adds the lines that `header` reads.
    auto output =
        run(root, {"status", "--porcelain=v2", "--branch", "-z", kSubmodules}, "", stop, Access::Read, until, reporter);
    if (!output) return std::unexpected(std::move(output.error()));
    return parse(*output);
}

ui::Result<std::optional<Repo>> repo(const std::filesystem::path& folder, const ui::desktop::StopFlag* stop,
                                     Deadline until, Reporter reporter) {
    auto snap = shared_read(folder, stop, until, reporter);
    if (!snap) return std::unexpected(std::move(snap.error()));
    if (!*snap) return std::optional<Repo>();

    Repo repo;
    repo.root = (*snap)->root;
    // The identity is taken for the root and git folder the snapshot names, so it belongs to the
    // records listed below.
    auto repository = identify((*snap)->root, (*snap)->git_dir);
    if (!repository) return ui::fail("git: the repository at {} went while it was read", shown((*snap)->root));
    repo.repository = std::move(*repository);
    repo.head = (*snap)->status.head;
    repo.written = (*snap)->written;
    for (const auto& r : (*snap)->status.records) {
        // Both codes are judged together first, as untracked and conflicted are facts about the
        // pair. The `continue` of each case matters: "UU" would otherwise be listed as staged and
        // unstaged too, and "?" with "." is a pair that `mark` refuses.
        auto both = mark(r.path, r.x, r.y);
        if (!both) return std::unexpected(std::move(both.error()));
        if (*both == GitStatus::Untracked) {
            repo.untracked.push_back({path_of(r.path), std::nullopt, *both});
            continue;
        }
        if (*both == GitStatus::Conflicted) {
            repo.conflicts.push_back({path_of(r.path), std::nullopt, *both});
            continue;
        }
        // From here each side is judged alone, so one record can give two entries: "AM" is added
        // in the staged list and modified in the unstaged one.
        if (r.x != '.') {
            auto index = mark(r.path, r.x, '.');
            if (!index) return std::unexpected(std::move(index.error()));
            std::optional<std::filesystem::path> old;
            // A copy also has an old path, but its source still exists, so only a rename in the
            // index passes it on.
            if (r.x == 'R' && r.old_path) old = path_of(*r.old_path);
            repo.staged.push_back({path_of(r.path), std::move(old), *index});
        }
        if (r.y != '.') {
            auto tree = mark(r.path, '.', r.y);
            if (!tree) return std::unexpected(std::move(tree.error()));
            repo.unstaged.push_back({path_of(r.path), std::nullopt, *tree});
        }
    }
    return std::optional<Repo>(std::move(repo));
}

ui::Result<std::optional<std::vector<Marked>>> changes(const std::filesystem::path& folder,
                                                       const ui::desktop::StopFlag* stop, Deadline until,
                                                       Reporter reporter) {
    using Out = std::optional<std::vector<Marked>>;
    auto snap = shared_read(folder, stop, until, reporter);
    if (!snap) return std::unexpected(std::move(snap.error()));
    if (!*snap) return Out();
    // A view into the snapshot, valid while `snap` is held.
    const std::string_view prefix = (*snap)->prefix;

    std::vector<Marked> out;
    for (const auto& r : (*snap)->status.records) {
        // The read covers the whole work tree; the folder asks about its own part.
        if (!std::string_view(r.path).starts_with(prefix)) continue;
        auto both = mark(r.path, r.x, r.y);
        if (!both) return std::unexpected(std::move(both.error()));
        // Built on the folder as the caller named it, not on the snapshot's root, so the marks
        // match the caller's own paths even when a link leads to the folder.
        std::filesystem::path path = folder;
        std::string_view rest = std::string_view(r.path).substr(prefix.size());
        // Adds the names one at a time and skips empty ones, so an untracked folder's "build/"
        // ends as "build" without a trailing separator. With no slash left, `slash` is the size
        // and the last name takes the rest. A path equal to the prefix adds nothing and marks the
        // folder itself.
        while (!rest.empty()) {
            const std::size_t slash = std::min(rest.find('/'), rest.size());
            if (slash > 0) path /= path_of(rest.substr(0, slash));
            rest.remove_prefix(std::min(slash + 1, rest.size()));
        }
        out.push_back({std::move(path), *both});
    }
    return Out(std::move(out));
}

}  // namespace nuvoterminal::git
