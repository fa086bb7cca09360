#pragma once
// The Git tab of the main window's right column. It follows one folder, the
// shown session's, reads that folder's repository status and recent history
// on the background executor, and offers the actions of a small Git client:
// stage or unstage a change or a whole section, discard a change once the
// user confirmed it, commit (optionally amending) and open a change's diff.
//
// Actions run one at a time in each repository, in the order asked for there
// (one waiting on a folder that stopped answering holds up no other
// repository's), each against the status the panel last applied for the
// folder it follows (`current`): until the read of a newly followed folder has
// landed every action is refused, so a click on a row still on screen never
// acts on the repository the folder left. After each action the status is
// read again and subscribers get `Acted`.
//
// Every change acts on the repository the user saw when they asked for it,
// or fails (repository.h), and an amend on the commit that was last when
// Amend was ticked, which the tick belongs to: once the panel shows another
// last commit, the tick goes and the panel says so. The panel also looks
// every kWatch whether the shown repository is still what its folder holds
// and whether another program wrote its head or index, and reads again when
// so, so a repository removed, replaced or committed to elsewhere shows as
// what is there now without waiting for the session to report a folder.
//
// The commit box belongs to the repository it was written for, not to its
// folder: moving to another repository, or another repository taking the
// folder's place, keeps its message (and amend) with the one it leaves and
// brings back the other's. A commit belongs to its repository too: one at
// a time in each, shown as running only in its own box, and once made its
// message leaves that repository's box wherever the panel is by then.
// The drawing and the handlers the drawn controls call are in view.cpp.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/forms/text/text_input.h"
#include "components/git/changes.h"
#include "components/git/commits.h"
#include "components/git/diff/diff.h"
#include "components/git/rows.h"
#include "components/primitives/shared_string.h"
#include "src/git/change.h"
#include "src/git/failures.h"
#include "src/git/repository.h"
#include "src/git/status.h"
#include "ui/app/app.h"
#include "ui/base/error.h"
#include "ui/base/log.h"
#include "ui/base/task.h"
#include "ui/element/element.h"

namespace ui {
class Window;
}

namespace nuvoterminal::git::panel {

inline constexpr const char* kTarget = "nuvoterminal::git::panel";

// The newest commits the history shows.
inline constexpr std::size_t kHistory = 50;

using nuvo_component::SharedString;
using nuvo_component::git::ChangeAction;
using nuvo_component::git::ChangeSection;
using nuvo_component::git::Commit;
using nuvo_component::git::rows::DiffLayout;
using Commits = std::shared_ptr<const std::vector<Commit>>;
using Stretches = std::shared_ptr<const std::vector<nuvo_component::git::diff::Stretch>>;

// A stage, unstage, discard or commit has finished, whether it worked or not.
struct Acted {};

// No status is known for the followed folder yet.
struct Reading {
    friend bool operator==(const Reading&, const Reading&) = default;
};
// The folder lies outside any Git work tree.
struct NotRepository {
    friend bool operator==(const NotRepository&, const NotRepository&) = default;
};
// The status or the history could not be read: the error with its causes.
struct Failed {
    SharedString message;
    friend bool operator==(const Failed& a, const Failed& b) { return a.message.view() == b.message.view(); }
};
struct Loaded {
    Repo repo;
    Commits commits;
    friend bool operator==(const Loaded& a, const Loaded& b);
};
// What the last applied status read found.
using State = std::variant<Reading, NotRepository, Failed, Loaded>;

// The notice of the last failed action or diff read.
struct Failure {
    std::string_view label;  // "Stage failed", "Diff failed", ...
    SharedString message;
};

// What the diff dialog shows: the change's lines, or a text in their place.
struct Diff {
    Change change;
    std::variant<Stretches, std::string_view> body;
    ChangeSection section = ChangeSection::Unstaged;
};

// A discard that waits for the user's confirmation.
struct Discarding {
    Change change;
    ChangeSection section = ChangeSection::Unstaged;
    // The repository the dialog was opened for: the discard acts there or not at all.
    Repository repository;
};

// How often the shown repository is looked at on disk.
inline constexpr std::chrono::seconds kWatch{2};

// What the watch looks at: the repository shown, and its git folder's files
// as they were when the shown read began.
struct Watched {
    Repository repository;
    Written written;
    friend bool operator==(const Watched&, const Watched&) = default;
};
// What the watch found of it.
enum class Moved : uint8_t {
    Not,
    Gone,     // the folder holds another repository, or none
    Written,  // its head, branch or index were written since the read
};
// The repositories whose commit box is kept while the panel shows another.
inline constexpr std::size_t kMostDrafts = 16;

class GitPanel {
public:
    // Makes the summary and description inputs; reads nothing until the first `show`.
    static GitPanel make(std::filesystem::path folder, ui::Window& window, ui::Context<GitPanel>& cx);

    GitPanel(GitPanel&&) noexcept = default;
    GitPanel& operator=(GitPanel&&) = delete;

    // Follows `folder`, the folder of `session`, and reads its status; the
    // same folder (compared component by component) is the refresh. The
    // reads' lines are limited and counted for `session`: it reports the
    // folder as often as its program writes.
    void show(const std::filesystem::path& folder, ui::log::Session session, ui::Context<GitPanel>& cx);
    // Reads the followed folder again, but never restarts a read in flight:
    // one more read is due after it, however often this is asked meanwhile.
    void refresh(ui::Context<GitPanel>& cx);
    // Starts a status read of the followed folder, dropping (and so cancelling) the one in flight.
    void read(ui::Context<GitPanel>& cx);
    // The loaded repository, only while the applied status is the followed folder's.
    const Repo* current() const;
    // Puts `diff` into the diff dialog.
    void shows(Diff diff, ui::Context<GitPanel>& cx);
    // Stages every unstaged change (true) or unstages every staged one (false).
    void all(bool stage, ui::Context<GitPanel>& cx);
    // Commits the staged changes with the message of the two inputs. While a
    // paste into either input waits, the commit waits behind it, after what
    // the user gave that input before, and takes the input's text once the
    // paste has landed; a paste that fails (the input says why) or is given
    // up drops the commit, and so does a move to another repository before
    // it landed, each said as "Not committed". Nothing more is done in the
    // repository while its commit waits or runs.
    void commit(ui::Context<GitPanel>& cx);
    // A commit of the shown repository waits for a paste into the message, or runs.
    bool committing() const;
    // Discards the change that waited for the user's confirmation, in the repository it was shown in.
    void discard(Discarding waiting, ui::Context<GitPanel>& cx);
    // The action of one row of the changes list, known by its shown path.
    void row_action(const SharedString& row, ChangeSection section, ChangeAction action, ui::Context<GitPanel>& cx);

    ui::AnyElement render(ui::Window& window, ui::Context<GitPanel>& cx);

    const std::filesystem::path& folder() const { return folder_; }
    ui::log::Session session() const { return session_; }
    const State& state() const { return state_; }
    const std::optional<Failure>& failure() const { return failure_; }
    const std::optional<Diff>& diff() const { return diff_; }
    const std::optional<Discarding>& discarding() const { return discarding_; }
    const ui::Entity<nuvo_component::forms::text::TextInput>& summary() const { return summary_; }
    const ui::Entity<nuvo_component::forms::text::TextInput>& description() const { return description_; }
    bool amend() const { return amend_.has_value(); }
    DiffLayout layout() const { return layout_; }

    // The view's handlers (view.cpp).
    void set_amend(bool on, ui::Context<GitPanel>& cx);
    void set_layout(DiffLayout layout, ui::Context<GitPanel>& cx);
    void dismiss(ui::Context<GitPanel>& cx);
    void close_diff(ui::Context<GitPanel>& cx);
    void close_discard(ui::Context<GitPanel>& cx);

    // What the background part of an action does, and what its end does on
    // the UI thread (told whether it worked).
    using Work = std::function<ui::Result<void>()>;
    using Ended = std::function<void(GitPanel&, bool worked, ui::Context<GitPanel>&)>;
    // The action chain every action goes through: runs `work` on the
    // repository `at` after the actions asked for there before it, then reads
    // again and emits `Acted`.
    void act(std::string_view label, const Repository& at, Work work, Ended ended, ui::Context<GitPanel>& cx);

    // Applies a finished status read (the foreground half of `read`); true
    // when a refresh was asked for while it ran, so another read is due.
    bool apply(ui::Result<std::optional<Loaded>> outcome, ui::Context<GitPanel>& cx);
    // Applies a finished diff read (the foreground half of `open`).
    void opened(Change change, ChangeSection section,
                ui::Result<std::optional<std::vector<nuvo_component::git::diff::Stretch>>> outcome,
                ui::Context<GitPanel>& cx);
    // Applies a finished action.
    void acted(std::string_view label, ui::Result<void> outcome, const Ended& ended, ui::Context<GitPanel>& cx);
    // The repository shown, for the watch to look at; none while none is.
    std::optional<Watched> watched() const;
    // The watch found `shown` gone, replaced or written on disk.
    void moved(const Watched& shown, Moved how, ui::Context<GitPanel>& cx);

private:
    // A commit from when it is asked for until it has ended: the repository
    // and amend it was asked for with, each input's text as it is taken, and
    // how many pastes it still waits for before it runs (none once it runs or
    // is dropped).
    struct Commitment {
        Repository repository;
        bool amend = false;
        // The last commit shown when Amend was ticked: the one it replaces.
        std::string last;
        std::shared_ptr<const std::string> summary, description;
        int waiting = 0;
    };
    // The commit box of a repository the panel showed before another.
    struct Draft {
        Repository repository;
        std::string summary, description;
        std::optional<std::string> amend;
    };

    GitPanel(std::filesystem::path folder, ui::Entity<nuvo_component::forms::text::TextInput> summary,
             ui::Entity<nuvo_component::forms::text::TextInput> description);

    // Takes the text of `input` (the summary or not) for `commit`, or holds
    // the taking behind the paste that waits in it.
    void take(const ui::Entity<nuvo_component::forms::text::TextInput>& input, bool summary,
              const std::shared_ptr<Commitment>& commit, ui::Context<GitPanel>& cx);
    // The paste that `commit` waited for in an input ended `how`, the input holding `text`.
    void pasted(const std::shared_ptr<Commitment>& commit, bool summary, nuvo_component::forms::text::PasteEnd how,
                const std::string& text, ui::Context<GitPanel>& cx);
    // Starts `commit` with the inputs' texts it took.
    void run_commit(const std::shared_ptr<Commitment>& commit, ui::Context<GitPanel>& cx);
    // Drops a commit that waited, saying why in the panel.
    void not_committed(const std::shared_ptr<Commitment>& commit, std::string why, ui::Context<GitPanel>& cx);
    // Drops a commit whose repository the panel left while a paste into its message came in.
    void moved_before_paste(const std::shared_ptr<Commitment>& commit, ui::Context<GitPanel>& cx);
    // Takes the message of a commit that was made out of its repository's
    // box, unless the user changed it meanwhile.
    void committed(const Commitment& commit, ui::Context<GitPanel>& cx);
    // Gives the commit box to `repository`, keeping what it held for the one
    // it leaves.
    void own_box(const Repository& repository, ui::Context<GitPanel>& cx);
    // Unticks Amend, saying so, when the last commit shown is no longer the
    // one it was ticked for.
    void untick_stale_amend(const Loaded& loaded);

    // Logs that `label` waits for the followed folder's read; true when it must wait.
    bool waits(std::string_view label) const;
    void open(Change change, ChangeSection section, ui::Context<GitPanel>& cx);

    std::filesystem::path folder_;
    // Whose folder it follows.
    ui::log::Session session_;
    State state_ = Reading{};
    std::filesystem::path read_folder_;
    std::optional<Failure> failure_;
    ui::Entity<nuvo_component::forms::text::TextInput> summary_;
    ui::Entity<nuvo_component::forms::text::TextInput> description_;
    std::optional<Diff> diff_;
    std::optional<Discarding> discarding_;
    // The read failures the log has told of.
    Failures failures_;
    ui::Task<void> reading_;
    ui::Task<void> opening_;
    // The last action asked for in each repository, by its top folder, which
    // the next one there waits for; those that ended go when one is asked for.
    std::map<std::filesystem::path, ui::Task<void>> acting_;
    ui::Task<void> watching_;
    // Commits asked for and not ended, one a repository at most.
    std::vector<std::shared_ptr<Commitment>> commits_;
    // Whose box the inputs and `amend_` are: the repository it was written
    // for, not its folder, as another can stand at the same path; none
    // before the first repository.
    std::optional<Repository> box_;
    // The boxes of the other repositories, the oldest first.
    std::vector<Draft> drafts_;
    // A refresh was asked for while a read ran.
    bool again_ = false;
    // Amend is ticked, for the last commit shown then (its hash; empty when
    // none was shown): only that commit is replaced.
    std::optional<std::string> amend_;
    DiffLayout layout_ = DiffLayout::Unified;
};

}  // namespace nuvoterminal::git::panel

namespace nuvoterminal::git {
using panel::Acted;
using panel::GitPanel;
}  // namespace nuvoterminal::git
