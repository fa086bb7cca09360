#include "src/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "common/escape.h"
#include "common/utf8.h"
#include "components/lists/tree/tree.h"
#include "src/git/job.h"
#include "src/git/status.h"
#include "src/services/open.h"
#include "src/term/stream/text.h"
#include "ui/base/log.h"
#include "ui/desktop/folders.h"
#include "ui/text/unicode.h"

namespace nuvoterminal::files {
namespace {

namespace fs = std::filesystem;
using nuvo_component::lists::tree::Tree;
using nuvo_component::lists::tree::model::Tone;
using nuvo_component::primitives::icon::IconName;

// Appends the name lower-cased for sorting to `out`, unless it lower-cases to
// itself, which most names of a large folder do; returns whether it appended.
// ASCII lower-cases by itself, which spares ICU the common names.
bool append_lowered(std::string_view name, std::string& out) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return false;
        for (const char c : name) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return true;
    }
    const std::string lower = ui::unicode::lower(name);
    if (lower == name) return false;
    out += lower;
    return true;
}

// A path without trailing separators (but "/" stays itself).
std::string_view trimmed(std::string_view text) {
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    return text;
}

// Whether two paths name the same folder, compared by their components.
bool same(const fs::path& a, const fs::path& b) {
    return fs::path(trimmed(a.native())) == fs::path(trimmed(b.native()));
}

// The text of a path's parent: the path without its last name and the
// separators before it. "/" is the parent of a name at the top; the top
// itself and a relative name alone have none.
std::optional<std::string_view> parent_text(std::string_view path) {
    size_t end = path.find_last_of('/');
    if (end == std::string_view::npos) return std::nullopt;
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) {
        const bool named = path.find_first_not_of('/') != std::string_view::npos;
        return named ? std::optional<std::string_view>("/") : std::nullopt;
    }
    return path.substr(0, end);
}

// Whether the path `text` is `base` or lies below it, by whole names; `base`
// has no trailing separator unless it is "/".
bool within_text(std::string_view text, std::string_view base) {
    if (!text.starts_with(base)) return false;
    return text.size() == base.size() || base.ends_with('/') || text[base.size()] == '/';
}

std::string shown(const fs::path& path) { return common::escaped(path.native()); }

struct Badge {
    const char* text;
    Tone tone;
};

Badge badge_of(GitStatus status) {
    switch (status) {
        case GitStatus::Modified: return {"M", Tone::Warning};
        case GitStatus::Added: return {"A", Tone::Success};
        case GitStatus::Deleted: return {"D", Tone::Danger};
        case GitStatus::Untracked: return {"U", Tone::Success};
        case GitStatus::Renamed: return {"R", Tone::Info};
        case GitStatus::Conflicted: return {"!", Tone::Danger};
    }
    return {"?", Tone::Neutral};
}

// The root's label: its last name, or "~" for the home folder, or the whole
// path when it has no last name ("/").
std::string root_label(const fs::path& root, const std::optional<fs::path>& home) {
    const fs::path bare(trimmed(root.native()));
    const bool at_home = home && same(bare, *home);
    if (bare.has_filename() && !at_home) return label(bare.filename().native());
    if (at_home) return "~";
    return label(root.native());
}

// Each folder in turn, in one background job in the line of the tree's
// `root`; a folder listed as `known` holds it already comes back as that listing.
ui::Task<std::vector<std::pair<Held, fs::path>>> list_all(const ui::BackgroundExecutor& background,
                                                          const fs::path& root, std::vector<fs::path> folders,
                                                          std::shared_ptr<const Folders> known) {
    return background.spawn_in_line(
        root.native(), "files list", [folders = std::move(folders), known = std::move(known)] {
            std::vector<std::pair<Held, fs::path>> out;
            out.reserve(folders.size());
            for (const auto& folder : folders) {
                auto held = known->find(folder.native());
                out.emplace_back(hold(folder, held == known->end() ? nullptr : &held->second), folder);
            }
            return out;
        });
}

// Each task goes round again while a refresh was asked for during its last round.
ui::Task<void> read_task(ui::WeakEntity<Files> self, fs::path root, std::vector<fs::path> folders,
                         std::shared_ptr<const Folders> known, ui::AsyncApp cx) {
    bool again = true;
    while (again) {
        again = false;
        // Made before it is awaited: a lambda with captures inside a co_await expression is destroyed twice by g++ 12.
        auto listing = list_all(cx.background(), root, std::move(folders), std::move(known));
        auto listed = co_await listing;
        // A panel that is gone drops what was read.
        (void)self.update(cx, [&](Files& files, ui::Context<Files>& fcx) {
            again = files.apply(std::move(listed), fcx);
            folders = files.opened();
            known = files.listings();
        });
    }
}

ui::Task<void> mark_task(ui::WeakEntity<Files> self, fs::path root, ui::log::Session session,
                         std::shared_ptr<const Marks> known, ui::AsyncApp cx) {
    bool again = true;
    while (again) {
        again = false;
        auto job = git::job(cx.background(), root, "files marks",
                            [root, session, known = std::move(known)](
                                const ui::desktop::StopFlag& stop) -> ui::Result<std::shared_ptr<const Marks>> {
                                auto changes = git::changes(root, &stop, git::read_deadline(), session);
                                if (!changes) return std::unexpected(std::move(changes.error()));
                                return marks_of(*changes ? **changes : std::vector<git::Marked>(), root, known);
                            });
        auto marks = co_await job;
        (void)self.update(cx, [&](Files& files, ui::Context<Files>& fcx) {
            again = files.apply_marks(marks, fcx);
            known = files.marks();
            session = files.session();
        });
    }
}

}  // namespace

SharedString key(const fs::path& path) {
    const std::string& bytes = path.native();
    if (common::utf8::valid(bytes)) return SharedString(bytes);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3 + 1);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    out += '\0';
    out += common::utf8::lossy(bytes);
    return SharedString(std::move(out));
}

namespace {

// The composed form of UTF-8 text, or none when it is composed already (or
// is no UTF-8 at all), which most paths are: checking is cheaper than composing.
std::optional<std::string> composed(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::nullopt;
    }
    if (!common::utf8::valid(bytes)) return std::nullopt;
    return ui::unicode::composed(bytes);
}

// The native text of a path's mark key.
std::string mark_text(std::string_view path) {
    const std::string_view bytes = trimmed(path);
    if (auto nfc = composed(bytes)) return std::move(*nfc);
    return std::string(bytes);
}

}  // namespace

fs::path mark_key(const fs::path& path) { return fs::path(mark_text(path.native())); }

std::shared_ptr<const Marks> marks_of(const std::vector<git::Marked>& changes, const fs::path& root,
                                      const std::shared_ptr<const Marks>& known) {
    auto made = std::make_shared<Marks>();
    for (const auto& m : changes) made->states.insert_or_assign(mark_text(m.path.native()), m.status);
    // Walked as text: a large work tree has as many marks as files, and
    // paths built for each ancestor of each would cost more than the rest.
    const std::string top = mark_text(root.native());
    for (const auto& [k, status] : made->states) {
        for (auto up = parent_text(k); up && within_text(*up, top); up = parent_text(*up)) {
            // Ancestors already added have their own ancestors added too.
            if (made->marked.contains(*up)) break;
            made->marked.emplace(*up);
        }
    }
    if (known && known->states == made->states) return known;
    return made;
}

Listing list(const fs::path& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::unexpected(std::generic_category().message(errno));
    const int fd = ::dirfd(dir.get());
    // Names and their sort keys, computed once, go into one block of text and
    // are sorted as places in it, so sorting moves small records and no strings.
    // A name that lower-cases to itself is its own key; another key follows its
    // name. (A name has at most 255 bytes, its lower-case form at most three
    // times as many.)
    struct Sorted {
        size_t at;
        uint16_t name_size;
        uint16_t key_size;
        bool lowered;
        bool file;
        std::string_view name(std::string_view all) const { return all.substr(at, name_size); }
        std::string_view key(std::string_view all) const { return all.substr(lowered ? at + name_size : at, key_size); }
    };
    std::string text;
    std::vector<Sorted> sorted;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir.get());
        if (!d) {
            if (errno != 0) return std::unexpected(std::generic_category().message(errno));
            break;
        }
        const std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        // The type the folder gives costs no call; a stat only where it gives
        // none, and for a link, which is followed: a link to a folder lists
        // and opens as one, a dangling link is a file.
        unsigned char type = d->d_type;
        struct stat st {};
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                return std::unexpected(std::generic_category().message(errno));
            }
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        bool is_dir = type == DT_DIR;
        if (type == DT_LNK) is_dir = ::fstatat(fd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        const size_t at = text.size();
        text += name;
        const bool lowers = append_lowered(name, text);
        const auto name_size = static_cast<uint16_t>(name.size());
        const auto key_size = static_cast<uint16_t>(lowers ? text.size() - at - name.size() : name.size());
        sorted.push_back({at, name_size, key_size, lowers, !is_dir});
    }
    const std::string_view all(text);
    std::sort(sorted.begin(), sorted.end(), [all](const Sorted& a, const Sorted& b) {
        if (a.file != b.file) return !a.file;
        const int by_key = a.key(all).compare(b.key(all));
        if (by_key != 0) return by_key < 0;
        return a.name(all) < b.name(all);
    });
    std::vector<Entry> out;
    out.reserve(sorted.size());
    for (const Sorted& s : sorted) out.push_back(Entry{fs::path(s.name(all)), !s.file});
    return out;
}

namespace {

// Printable ASCII shows as itself; most names of a large folder are just that.
bool plain(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

std::string label(std::string_view name) {
    if (plain(name)) return std::string(name);
    return term::text::clean(name);
}

TreeNode badge(TreeNode node, std::optional<GitStatus> status, bool dot) {
    if (status) {
        const Badge b = badge_of(*status);
        node.badge = SharedString(b.text);
        node.tone = b.tone;
    } else if (dot) {
        node.badge = SharedString("•");
        node.tone = Tone::Warning;
    }
    return node;
}

Held hold(const fs::path& folder, const Held* known) {
    auto listing = std::make_shared<const Listing>(list(folder));
    if (known && *known->listing == *listing) return *known;
    auto items = std::make_shared<std::vector<Item>>();
    if (*listing) {
        items->reserve((*listing)->size());
        // The full path is joined once as text; its key and mark key are
        // taken from that text, and kept apart from it only when they differ.
        std::string base = folder.native();
        if (!base.empty() && base.back() != '/') base += '/';
        for (const Entry& e : **listing) {
            std::string full = base + e.name.native();
            Item::Odd odd;
            if (auto nfc = composed(full)) odd.mark = std::move(*nfc);
            if (!plain(e.name.native())) {
                std::string shows = label(e.name.native());
                if (shows != e.name.native()) odd.label = std::move(shows);
            }
            Item item;
            if (common::utf8::valid(full)) {
                item.key = std::move(full);
            } else {
                item.key = key(fs::path(full)).str();
                odd.path = std::move(full);
            }
            if (!odd.path.empty() || !odd.mark.empty() || odd.label) {
                item.odd = std::make_unique<const Item::Odd>(std::move(odd));
            }
            items->push_back(std::move(item));
        }
    }
    return Held{std::move(listing), std::move(items)};
}

namespace {

// What the tree's nodes are made of: the listings and the marks a render saw.
struct FilesKnown {
    std::shared_ptr<const Folders> folders;
    std::shared_ptr<const Marks> marks;

    std::optional<GitStatus> marked_as(std::string_view mark) const {
        if (marks->states.empty()) return std::nullopt;
        auto found = marks->states.find(mark);
        if (found == marks->states.end()) return std::nullopt;
        return found->second;
    }
    TreeNode folder(const fs::path& folder, SharedString label, bool parent_untracked) const;
    TreeNode entry(const Held& held, size_t index, bool untracked) const;
};

// A listed folder's entries as the tree's children, each made when its row is
// drawn: a folder of 800,000 files makes the few nodes in view, and looks up
// the marks of those alone.
class FolderEntries final : public nuvo_component::lists::tree::model::NodeSource {
public:
    FolderEntries(FilesKnown known, Held held, bool untracked)
        : known_(std::move(known)), held_(std::move(held)), untracked_(untracked) {}

    size_t size() const override { return held_.items->size(); }
    TreeNode make(size_t index) const override { return known_.entry(held_, index, untracked_); }
    std::string_view id(size_t index) const override { return (*held_.items)[index].key; }
    std::string_view label(size_t index) const override {
        const Item& item = (*held_.items)[index];
        if (item.odd && item.odd->label) return *item.odd->label;
        return (**held_.listing)[index].name.native();
    }
    bool expandable(size_t index) const override { return (**held_.listing)[index].is_dir; }

private:
    FilesKnown known_;
    Held held_;
    bool untracked_;
};

TreeNode FilesKnown::folder(const fs::path& folder, SharedString label, bool parent_untracked) const {
    const std::string mark = mark_key(folder).native();
    std::optional<GitStatus> state = marked_as(mark);
    if (!state && parent_untracked) state = GitStatus::Untracked;
    const bool untracked = state == GitStatus::Untracked;

    TreeNode node(key(folder), std::move(label));
    node.icon = IconName::Folder;
    auto held = folders->find(folder.native());
    if (held == folders->end()) {
        node.pending();
    } else if (!*held->second.listing) {
        node.children({});
        node.badge = SharedString("unreadable");
        node.tone = Tone::Danger;
        return node;
    } else {
        node.children_from(std::make_shared<const FolderEntries>(*this, held->second, untracked));
    }
    return badge(std::move(node), state, !state && marks->marked.contains(mark));
}

TreeNode FilesKnown::entry(const Held& held, size_t index, bool untracked) const {
    const Entry& e = (**held.listing)[index];
    const Item& item = (*held.items)[index];
    // The node's texts are the held ones, shared with the listing and items that own them.
    const bool own_label = item.odd && item.odd->label;
    SharedString label = own_label ? SharedString(std::shared_ptr<const std::string>(held.items, &*item.odd->label))
                                   : SharedString(std::shared_ptr<const std::string>(held.listing, &e.name.native()));
    if (e.is_dir) return folder(fs::path(item.path_text()), std::move(label), untracked);
    TreeNode node(SharedString(std::shared_ptr<const std::string>(held.items, &item.key)), std::move(label));
    node.icon = IconName::File;
    std::optional<GitStatus> state = marked_as(item.mark_text());
    if (!state && untracked) state = GitStatus::Untracked;
    return badge(std::move(node), state, false);
}

}  // namespace

Files::Files(fs::path root, uint64_t generation) : root_(std::move(root)), generation_(generation) {
    open_.push_back(root_);
    opened_.insert(root_.native());
    shown_open_.push_back(key(root_));
}

void Files::show(const fs::path& folder, ui::log::Session session, ui::Context<Files>& cx) {
    session_ = session;
    if (!same(folder, root_)) {
        // Follows every change of the shown session's folder, so only at debug.
        ui::log::debug(kTarget, "files: the tree shows {}", shown(folder));
        // Dropping the old state drops its read and Git query with it; what
        // the log was told of failures stays.
        git::Failures told = std::move(failures_);
        *this = Files(folder, generation_ + 1);
        session_ = session;
        failures_ = std::move(told);
        cx.notify();
        read(cx);
        mark(cx);
        return;
    }
    refresh(cx);
}

void Files::refresh(ui::Context<Files>& cx) {
    // A read or query in flight is never restarted: the folder's reports come
    // as fast as a program writes them, and each restart would list the
    // folders and run `git status` over again. One more round follows the
    // running one instead, to see what changed since it began.
    if (reading_.is_ready()) {
        read(cx);
    } else {
        read_again_ = true;
    }
    if (marking_.is_ready()) {
        mark(cx);
    } else {
        mark_again_ = true;
    }
}

void Files::read(ui::Context<Files>& cx) {
    read_again_ = false;
    reading_ =
        cx.spawn([root = root_, folders = open_, known = folders_](ui::WeakEntity<Files> self, ui::AsyncApp acx) {
            return read_task(std::move(self), root, folders, known, std::move(acx));
        });
}

void Files::mark(ui::Context<Files>& cx) {
    mark_again_ = false;
    marking_ =
        cx.spawn([root = root_, session = session_, known = marks_](ui::WeakEntity<Files> self, ui::AsyncApp acx) {
            return mark_task(std::move(self), root, session, known, std::move(acx));
        });
}

bool Files::apply(std::vector<std::pair<Held, fs::path>> read, ui::Context<Files>& cx) {
    const bool due = std::exchange(read_again_, false);
    std::shared_ptr<Folders> changed;
    for (auto& [held, folder] : read) {
        auto found = folders_->find(folder.native());
        // A listing the read found unchanged comes back as the one held.
        if (found != folders_->end() &&
            (found->second.listing == held.listing || *found->second.listing == *held.listing)) {
            continue;
        }
        const Listing& listing = *held.listing;
        if (listing) {
            ui::log::debug(kTarget, "files: {} holds {}", shown(folder), listing->size());
        } else if (found == folders_->end() && !same(folder, root_)) {
            // The first listing of a folder below the root: the user opened it in the tree.
            ui::log::warn(kTarget, "files: {} is unreadable: {}", shown(folder), common::escaped(listing.error()));
        } else {
            ui::log::limited::warn(kTarget, session_, "files: {} is unreadable: {}", shown(folder),
                                   common::escaped(listing.error()));
        }
        if (!changed) changed = std::make_shared<Folders>(*folders_);
        changed->insert_or_assign(folder.native(), std::move(held));
    }
    if (!changed) return due;
    folders_ = std::move(changed);
    tree_.reset();
    cx.notify();
    return due;
}

bool Files::apply_marks(const ui::Result<std::shared_ptr<const Marks>>& marks, ui::Context<Files>& cx) {
    std::shared_ptr<const Marks> made;
    if (!marks) {
        const std::string message = marks.error().alternate();
        if (failures_.news(root_.native(), message)) {
            ui::log::limited::error(kTarget, session_, "files: no Git marks in {}: {}", shown(root_),
                                    common::escaped(message));
        }
    } else {
        failures_.cleared(root_.native());
        made = *marks;
    }
    if (!made) made = std::make_shared<const Marks>();
    // Marks the query found unchanged come back as the ones held: the tree's
    // nodes stay, and comparing every mark is worth it only for the line it decides.
    if (made != marks_) {
        if (ui::log::enabled(ui::log::Level::Debug, kTarget) && made->states != marks_->states) {
            ui::log::debug(kTarget, "files: {} Git marks in {}", made->states.size(), shown(root_));
        }
        marks_ = std::move(made);
        tree_.reset();
    }
    cx.notify();
    return std::exchange(mark_again_, false);
}

bool Files::apply_marks(const ui::Result<std::optional<std::vector<git::Marked>>>& changes, ui::Context<Files>& cx) {
    if (!changes) return apply_marks(ui::Result<std::shared_ptr<const Marks>>(std::unexpected(changes.error())), cx);
    if (!*changes) return apply_marks(std::make_shared<const Marks>(), cx);
    return apply_marks(marks_of(**changes, root_), cx);
}

std::optional<fs::path> Files::path(std::string_view k) const {
    if (key(root_) == k) return root_;
    // Only loading and opening a node look keys up: going over the held items
    // takes milliseconds for a folder of 800,000 files, where an index of them
    // all would freeze the window to build and hold tens of megabytes. Most
    // keys are a path's text, so the folder the text names comes first.
    auto look = [k](const Held& held) -> const Item* {
        for (const Item& item : *held.items) {
            if (item.key == k) return &item;
        }
        return nullptr;
    };
    const Held* first = nullptr;
    if (auto up = parent_text(k)) {
        auto found = folders_->find(std::string(*up));
        if (found != folders_->end()) first = &found->second;
    }
    if (first) {
        if (const Item* item = look(*first)) return fs::path(item->path_text());
    }
    for (const auto& [folder, held] : *folders_) {
        if (&held == first) continue;
        if (const Item* item = look(held)) return fs::path(item->path_text());
    }
    return std::nullopt;
}

TreeNode Files::folder(const fs::path& folder, std::string label, bool parent_untracked) const {
    return FilesKnown{folders_, marks_}.folder(folder, SharedString(std::move(label)), parent_untracked);
}

void Files::load(std::string_view k, ui::Context<Files>& cx) {
    auto found = path(k);
    if (!found) {
        ui::log::warn(kTarget, "files: {} to read is gone", common::escaped(k));
        return;
    }
    if (!opened_.insert(found->native()).second) return;
    open_.push_back(std::move(*found));
    read(cx);
}

void Files::activate(std::string_view k, ui::Context<Files>& cx) {
    auto found = path(k);
    if (!found) {
        ui::log::warn(kTarget, "files: {} to open is gone", common::escaped(k));
        return;
    }
    ui::log::info(kTarget, "files: opening {}", shown(*found));
    // The opener hands the path over as one argument and opens folders and
    // documents alone; the window says why it did not open another.
    services::open_path(cx.app(), found->native());
}

ui::AnyElement Files::render(ui::Window& window, ui::Context<Files>& cx) {
    (void)window;
    std::optional<fs::path> home;
    if (auto folders = ui::desktop::folders()) home = fs::path(folders->home);
    std::string label = root_label(root_, home);
    if (!tree_ || tree_->label != label) tree_ = folder(root_, std::move(label), false);
    std::vector<TreeNode> roots{*tree_};
    auto self = cx.weak_entity();
    return Tree(ui::ElementId(ui::ElementId("files"), ui::ElementId(generation_)), std::move(roots))
        .open(shown_open_)
        .on_open([self](std::vector<SharedString> ids, ui::Window&, ui::App& app) {
            // No notify: the tree draws the change itself.
            (void)self.update(app, [&](Files& files, ui::Context<Files>&) { files.shown_open_ = std::move(ids); });
        })
        .on_load([self](SharedString id, ui::Window&, ui::App& app) {
            (void)self.update(app, [&](Files& files, ui::Context<Files>& fcx) { files.load(id.view(), fcx); });
        })
        .on_activate([self](SharedString id, ui::Window&, ui::App& app) {
            (void)self.update(app, [&](Files& files, ui::Context<Files>& fcx) { files.activate(id.view(), fcx); });
        })
        .size_full();
}

}  // namespace nuvoterminal::files
