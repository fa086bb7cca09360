#pragma once
// The Files tab of the main window's right column: a tree of the shown
// session's folder. A folder is listed when it is first opened in the tree,
// and every later read lists all the folders opened so far again; each listed
// path carries the Git state of its path as a one-letter badge, and folders
// holding changes further down carry a dot. Activating a node opens its path
// with the system.
//
// Listing and the Git query run on the background executor on copies of the
// paths; their results are applied on the UI thread. At most one read and one
// Git query are in flight: starting another drops (cancels) the one before.
// The tree's nodes of a folder's entries are made as their rows are drawn, so
// a folder of hundreds of thousands of files costs a frame its rows in view.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "components/git/status.h"
#include "components/lists/tree/model.h"
#include "components/primitives/shared_string.h"
#include "src/git/failures.h"
#include "ui/app/app.h"
#include "ui/base/error.h"
#include "ui/base/log.h"
#include "ui/base/task.h"
#include "ui/element/element.h"

namespace ui {
class Window;
}

namespace nuvoterminal::git {
struct Marked;
}

namespace nuvoterminal::files {

inline constexpr const char* kTarget = "nuvoterminal::files";

using nuvo_component::GitStatus;
using nuvo_component::SharedString;
using nuvo_component::lists::tree::model::TreeNode;

// One entry of a listed folder.
struct Entry {
    std::filesystem::path name;  // any bytes
    // A symbolic link counts as a folder when what it points to is one.
    bool is_dir = false;

    friend bool operator==(const Entry& a, const Entry& b) {
        return a.is_dir == b.is_dir && a.name.native() == b.name.native();
    }
};

// A folder's entries in display order, or the text of why it could not be listed.
using Listing = std::expected<std::vector<Entry>, std::string>;

// The tree's id of a path: its text when it is UTF-8; otherwise its bytes in
// hexadecimal, a NUL and its text with U+FFFD for what does not decode, so
// two different paths never share a key.
SharedString key(const std::filesystem::path& path);

// The path Git marks are stored and looked up under: NFC when the path is
// UTF-8, its bytes otherwise, so a name stored decomposed on disk meets the
// mark git reports for its composed form. A trailing separator is dropped, as
// paths compare by their components.
std::filesystem::path mark_key(const std::filesystem::path& path);

// `folder`'s entries: folders first, then files; within each by the
// lower-cased name (full Unicode lower-casing, by code point), then by bytes.
Listing list(const std::filesystem::path& folder);

// A name as a node shows it: U+FFFD for what does not decode, controls as
// their pictures, invisible and direction marks dropped.
std::string label(std::string_view name);

// `node` with the badge of `status`, or the folder dot when `dot` and no status.
TreeNode badge(TreeNode node, std::optional<GitStatus> status, bool dot);

// One entry of a listing with what the tree needs of it, worked out with the
// listing. A large folder's items are most of the memory a read touches, so
// an item is its key's text alone for the common entry: its path is the key,
// its mark key the path, and its label its name. Only an entry where one of
// them differs carries the differing texts.
struct Item {
    struct Odd {
        std::string path;                  // when the key is not the path's text
        std::string mark;                  // when the mark key is not the path's text
        std::optional<std::string> label;  // when the label is not the name
    };
    std::string key;
    std::unique_ptr<const Odd> odd;

    std::string_view path_text() const { return odd && !odd->path.empty() ? odd->path : key; }
    std::string_view mark_text() const { return odd && !odd->mark.empty() ? odd->mark : path_text(); }
};

// A listing as `Files` holds it: the listing and its entries' items, in the
// same order. Both are shared, so the tree's nodes take their keys and labels
// from them without copies.
struct Held {
    std::shared_ptr<const Listing> listing;
    std::shared_ptr<const std::vector<Item>> items;
};

// `folder` listed with its items, as one read does on the background executor.
// When `known` lists the same entries, `known` itself: the panel sees at a
// glance that nothing changed, and the copy just made is freed on the
// background executor rather than the UI thread.
Held hold(const std::filesystem::path& folder, const Held* known = nullptr);

// Text keys looked up by string_view without building a string.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// The held listings by the folder's native path.
using Folders = std::unordered_map<std::string, Held>;

// The Git marks of the root: each marked path's state by its mark key's
// native text, and the mark keys of the folders holding a marked path below.
struct Marks {
    std::unordered_map<std::string, GitStatus, TextHash, std::equal_to<>> states;
    TextSet marked;
};

// The marks of `changes` under `root`, a later change of a path replacing an
// earlier one; `known` itself when it marks the same paths alike. A work tree
// can hold as many changes as files, so the Git query works them out on the
// background executor.
std::shared_ptr<const Marks> marks_of(const std::vector<git::Marked>& changes, const std::filesystem::path& root,
                                      const std::shared_ptr<const Marks>& known = nullptr);

class Files {
public:
    // Lists nothing until `show`: the root is open already, so the tree's first
    // load request for it reads nothing.
    explicit Files(std::filesystem::path root, uint64_t generation = 0);
    Files(Files&&) noexcept = default;
    Files& operator=(Files&&) noexcept = default;

    // Shows `folder`, the folder of `session`: another root starts a fresh
    // state under the next generation; then every open folder is read and the
    // Git marks asked for. The same root is the refresh. What the reads find
    // is logged limited and counted for `session`, which reports the folder as
    // often as its program writes; a folder the user opened in the tree is
    // told in full when its first listing fails.
    void show(const std::filesystem::path& folder, ui::log::Session session, ui::Context<Files>& cx);
    // Lists the open folders and asks for the marks again, but never restarts
    // a read or query in flight: one more round is due after it instead,
    // however often this is asked meanwhile.
    void refresh(ui::Context<Files>& cx);

    // Lists every open folder in the background and applies what changed.
    void read(ui::Context<Files>& cx);

    // The path a tree key stands for, or none when no held listing has it.
    std::optional<std::filesystem::path> path(std::string_view key) const;

    // The node of `folder` with its children: loaded, pending, or none with
    // "unreadable" when its listing failed.
    TreeNode folder(const std::filesystem::path& folder, std::string label, bool parent_untracked) const;

    // The tree opened a folder whose children are pending.
    void load(std::string_view key, ui::Context<Files>& cx);
    // The user activated a node: its path opens with the system.
    void activate(std::string_view key, ui::Context<Files>& cx);

    ui::AnyElement render(ui::Window& window, ui::Context<Files>& cx);

    const std::filesystem::path& root() const { return root_; }
    ui::log::Session session() const { return session_; }
    uint64_t generation() const { return generation_; }

    // Applying the results of a read and of a Git query (the foreground side
    // of their tasks); true when a refresh was asked for meanwhile, so another
    // round is due.
    bool apply(std::vector<std::pair<Held, std::filesystem::path>> read, ui::Context<Files>& cx);
    bool apply_marks(const ui::Result<std::shared_ptr<const Marks>>& marks, ui::Context<Files>& cx);
    // The same with the changes as Git gives them (none outside a work tree), worked out here.
    bool apply_marks(const ui::Result<std::optional<std::vector<git::Marked>>>& changes, ui::Context<Files>& cx);
    // The folders opened so far, each listed by every read.
    const std::vector<std::filesystem::path>& opened() const { return open_; }
    // The listings and the marks held now, which a read and a Git query
    // compare theirs with.
    const std::shared_ptr<const Folders>& listings() const { return folders_; }
    const std::shared_ptr<const Marks>& marks() const { return marks_; }

private:
    void mark(ui::Context<Files>& cx);

    std::filesystem::path root_;
    // Whose folder it shows.
    ui::log::Session session_;
    ui::Task<void> reading_;
    ui::Task<void> marking_;
    // The listings and the marks are each replaced whole, never changed: the
    // tree's nodes, made from them as its rows are drawn, keep the ones they
    // were made from.
    std::shared_ptr<const Folders> folders_ = std::make_shared<const Folders>();
    // The open folders in the order they were opened; `opened_` holds their native paths.
    std::vector<std::filesystem::path> open_;
    std::unordered_set<std::string> opened_;
    // The folders the tree shows open, as it last reported them: the tree's
    // own state is gone once the right column has been hidden for a frame.
    std::vector<SharedString> shown_open_;
    std::shared_ptr<const Marks> marks_ = std::make_shared<const Marks>();
    // The root's node as the last render made it, until the listings or the
    // marks change: the tree walks its rows again only when it changed.
    std::optional<TreeNode> tree_;
    // The Git queries' failures the log has told of, kept across folders.
    git::Failures failures_;
    // A refresh was asked for while a read or query ran.
    bool read_again_ = false;
    bool mark_again_ = false;
    uint64_t generation_ = 0;
};

}  // namespace nuvoterminal::files

namespace nuvoterminal {
using files::Files;
}
