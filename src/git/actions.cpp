#include "src/git/actions.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/escape.h"
#include "common/utf8.h"
#include "src/git/git.h"
#include "ui/base/log.h"

namespace nuvoterminal::git {
namespace {

const Args kStage = {"add", "-A", "--pathspec-from-file=-", "--pathspec-file-nul"};
const Args kUnstage = {"reset", "-q", "--pathspec-from-file=-", "--pathspec-file-nul"};
const Args kRemove = {"rm", "-f", "-q", "--pathspec-from-file=-", "--pathspec-file-nul"};
const Args kRestore = {"restore", "--worktree", "--pathspec-from-file=-", "--pathspec-file-nul"};

ui::Result<void> with_paths(const Repository& repository, const Args& args, const std::vector<Change>& changes) {
    auto input = pathspecs(changes);
    if (!input) return std::unexpected(std::move(input.error()));
    auto out = run(repository, args, *input, Names::Entries);
    if (!out) return std::unexpected(std::move(out.error()));
    return {};
}

// What stands at a path, in the words of a message.
std::string_view kind_of(mode_t type) {
    switch (type) {
        case S_IFDIR: return "a folder";
        case S_IFREG: return "a file";
        case S_IFLNK: return "a link";
        default: return "something else";
    }
}

// What stands at `path` under `root`, not following a link; none when nothing does.
std::optional<mode_t> kind_at(const std::filesystem::path& root, const std::string& path) {
    struct stat st {};
    if (::lstat((root / path).c_str(), &st) != 0) return std::nullopt;
    return st.st_mode & S_IFMT;
}

std::unexpected<ui::Error> other_kind(const std::string& name, mode_t type, bool listed_folder) {
    return ui::fail("git: {} is {} now, not the {} that was listed; nothing was deleted", shown(name), kind_of(type),
                    listed_folder ? "folder" : "file");
}

// The untracked entry git listed at `path` ("name/" for a folder) is still of
// its kind, or nothing is there (git then removes nothing, and says so). A
// `git clean` given a path removes whatever it finds there, a folder with all
// it holds as readily as a file, so the kind is checked just before.
ui::Result<void> same_kind(const std::filesystem::path& root, const std::filesystem::path& path) {
    std::string name = path.native();
    const bool folder = name.ends_with('/');
    if (folder) name.pop_back();
    const auto type = kind_at(root, name);
    if (!type || (*type == S_IFDIR) == folder) return {};
    return other_kind(name, *type, folder);
}

// A tracked file is put back, or taken out of the index and the work tree,
// only where no folder stands in its place and a folder still stands at each
// folder of its path: `git restore` would remove the folder with all it holds
// to write the file, and a file (or a link) made where one of its folders was
// to make that folder again. A submodule (an index entry of mode 160000) is a
// folder in its own right.
ui::Result<void> no_folder_in_place(const Repository& repository, const Change& change) {
    const std::string& name = change.path.native();
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        const std::string folder = name.substr(0, slash);
        const auto type = kind_at(repository.root, folder);
        if (!type) break;  // nothing there, nor below: git makes the folders
        if (*type == S_IFDIR) continue;
        return ui::fail("git: {} is {} now, not the folder that {} lies in; nothing was deleted", shown(folder),
                        kind_of(*type), shown(name));
    }
    const auto type = kind_at(repository.root, name);
    if (type != S_IFDIR) return {};
    auto entry = run(repository, {"ls-files", "--stage", "-z", "--", literal(change.path)}, "", Names::Entries);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (entry->starts_with("160000 ")) return {};
    return other_kind(name, *type, false);
}

// The hash of the commit HEAD is now; empty where there is none.
ui::Result<std::string> head_of(const Repository& repository) {
    auto out = git(repository, {"rev-parse", "--verify", "-q", "HEAD^{commit}"}, "");
    if (!out) return std::unexpected(std::move(out.error()));
    if (!out->status.success()) return std::string();
    std::string head = std::move(out->out);
    while (!head.empty() && head.back() == '\n') head.pop_back();
    return head;
}

// Pieces of `text` between `separator`s; empty pieces dropped.
std::vector<std::string> pieces(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t at = text.find(separator);
        const std::string_view piece = text.substr(0, at);
        if (!piece.empty()) out.emplace_back(piece);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + separator.size());
    }
    return out;
}

// At most kMaxFieldChars characters of a field, cut ones ending in "…".
std::string bounded(std::string_view text) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < kMaxFieldChars && at < text.size(); ++n) common::utf8::decode(text, at);
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + "\u2026";
}

// HEAD (alone or "HEAD -> branch") first, then branches, then tags: the
// names a reader looks for when a commit has more than fit.
int rank(std::string_view name) {
    if (name == "HEAD" || name.starts_with("HEAD -> ")) return 0;
    return name.starts_with("tag: ") ? 2 : 1;
}

// The decoration's names, kMaxRefs of them at most, in git's order within
// each rank, and how many there are in all. Only the kept ones are copied: a
// commit can carry tens of thousands.
struct Refs {
    std::vector<std::string> kept;
    std::size_t total = 0;
};

Refs refs_of(std::string_view field) {
    std::vector<std::string_view> names;
    std::size_t total = 0;
    // Kept while scanning, so the list never grows past kMaxRefs.
    auto keep = [&](std::string_view name) {
        ++total;
        auto worse =
            std::find_if(names.begin(), names.end(), [&](std::string_view kept) { return rank(kept) > rank(name); });
        if (names.size() < kMaxRefs) {
            names.insert(worse, name);
        } else if (worse != names.end()) {
            names.pop_back();
            names.insert(worse, name);
        }
    };
    constexpr std::string_view kSeparator = ", ";
    while (true) {
        const std::size_t at = field.find(kSeparator);
        const std::string_view piece = field.substr(0, at);
        if (!piece.empty()) keep(piece);
        if (at == std::string_view::npos) break;
        field.remove_prefix(at + kSeparator.size());
    }
    Refs out;
    out.kept.reserve(names.size());
    for (std::string_view name : names) out.kept.push_back(bounded(name));
    out.total = total;
    return out;
}

}  // namespace

std::string short_hash(std::string_view hash) { return shown(hash.substr(0, 7)); }

ui::Result<void> stage(const Repository& repository, const std::vector<Change>& changes) {
    if (auto done = with_paths(repository, kStage, changes); !done) return done;
    ui::log::info(kTarget, "git: staged {} in {}", common::escaped(names(changes)),
                  common::escaped(shown(repository.root)));
    return {};
}

ui::Result<void> unstage(const Repository& repository, const std::vector<Change>& changes) {
    if (auto done = with_paths(repository, kUnstage, changes); !done) return done;
    ui::log::info(kTarget, "git: unstaged {} in {}", common::escaped(names(changes)),
                  common::escaped(shown(repository.root)));
    return {};
}

ui::Result<void> discard(const Repository& repository, const Change& change, ChangeSection section) {
    const std::filesystem::path& folder = repository.root;
    if (section == ChangeSection::Unstaged) {
        const bool in_index_only = change.status == GitStatus::Added || change.status == GitStatus::Renamed;
        if (auto file = no_folder_in_place(repository, change); !file) return file;
        if (auto done = with_paths(repository, in_index_only ? kRemove : kRestore, {change}); !done) return done;
    } else if (section == ChangeSection::Untracked) {
        if (auto kind = same_kind(folder, change.path); !kind) return kind;
        // One path as an argument after "--": git reads it as a name, whatever
        // it begins with. A folder's keeps its "/", which only a folder matches.
        const Args args = {"clean", "-f", "-d", "--", literal(change.path)};
        auto out = git(repository, args, "", Names::Entries);
        if (!out) return std::unexpected(std::move(out.error()));
        if (!out->status.success())
            return ui::fail("git: `git {}` failed in {}: {}", line(args), shown(folder), said(*out));
        warnings(folder, args, *out, std::nullopt);
        // git names each entry it removes; nothing named means nothing went.
        if (out->out.empty()) return ui::fail("git: clean removed nothing at {}", shown(change.path));
    } else {
        return ui::fail("git: {} has nothing to discard in {}", shown(change.path),
                        nuvo_component::git::changes::name(section));
    }
    ui::log::info(kTarget, "git: discarded {} in {}", common::escaped(shown(change.path)),
                  common::escaped(shown(folder)));
    return {};
}

ui::Result<void> commit(const Repository& repository, std::string_view message,
                        const std::optional<std::string>& amends) {
    if (amends) {
        // The commit that another program made since the panel read is not the user's to replace.
        auto head = head_of(repository);
        if (!head) return std::unexpected(std::move(head.error()));
        if (head->empty()) {
            return ui::fail("git: {} has no commit now to amend; nothing was committed", shown(repository.root));
        }
        if (amends->empty()) {
            return ui::fail("git: the last commit in {} is {} now, and none was shown; nothing was committed",
                            shown(repository.root), short_hash(*head));
        }
        if (*head != *amends) {
            return ui::fail("git: the last commit in {} is {} now, not {} as shown; nothing was committed",
                            shown(repository.root), short_hash(*head), short_hash(*amends));
        }
    }
    const Args args = amends ? Args{"commit", "-q", "--amend", "-F", "-"} : Args{"commit", "-q", "-F", "-"};
    auto out = run(repository, args, message);
    if (!out) return std::unexpected(std::move(out.error()));
    ui::log::info(kTarget, "git: committed in {}{}", common::escaped(shown(repository.root)),
                  amends ? fmt::format(", amending {}", short_hash(*amends)) : std::string());
    return {};
}

ui::Result<std::vector<Commit>> log(const std::filesystem::path& folder, std::size_t count,
                                    const ui::desktop::StopFlag* stop, Deadline until, Reporter reporter) {
    const Args args = {"log", fmt::format("-n{}", count), "-z", "--no-show-signature",
                       "--format=%H%x00%P%x00%s%x00%an%x00%ar%x00%D"};
    auto out = run(folder, args, "", stop, Access::Read, until, reporter);
    if (!out) return std::unexpected(std::move(out.error()));
    return parse_log(folder, *out);
}

ui::Result<std::vector<Commit>> parse_log(const std::filesystem::path& folder, std::string_view output) {
    const std::string text = shown(output);
    // NUL ends a field: one at the very end makes no empty last field, empty ones inside stay.
    std::vector<std::string_view> fields;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t nul = rest.find('\0');
        fields.push_back(rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }
    if (fields.size() % 6 != 0) {
        return ui::fail("git: log in {} printed {} fields, not six for each commit", shown(folder), fields.size());
    }
    std::vector<Commit> commits;
    commits.reserve(fields.size() / 6);
    for (std::size_t i = 0; i < fields.size(); i += 6) {
        Commit c;
        c.hash = std::string(fields[i]);
        c.parents = pieces(fields[i + 1], " ");
        c.subject = bounded(fields[i + 2]);
        c.author = bounded(fields[i + 3]);
        c.date = bounded(fields[i + 4]);
        Refs refs = refs_of(fields[i + 5]);
        c.unlisted_refs = refs.total - refs.kept.size();
        c.refs = std::move(refs.kept);
        commits.push_back(std::move(c));
    }
    return commits;
}

}  // namespace nuvoterminal::git
