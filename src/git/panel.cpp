/*
 * Keeps what a git panel shows in step with a repository on disk and turns the user's clicks into
 * git runs off the UI thread. Coroutines held by the panel do the waiting: one reads status and
 * history and hands them to `apply`, one looks for writes made elsewhere and asks for a new read,
 * and changes queue per repository, each ending in `acted`, which reads again. Clicks act only
 * while the loaded state belongs to the followed folder. The commit box belongs to one repository
 * at a time; its text and Amend tick move to and from drafts as the panel changes repository.
 */
#include "src/git/panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/escape.h"
#include "common/utf8.h"
#include "components/git/changes/commit_input.h"
#include "src/git/actions.h"
#include "src/git/diff.h"
#include "src/git/git.h"
#include "src/git/job.h"
#include "src/git/view.h"
#include "ui/base/log.h"

namespace nuvoterminal::git::panel {
namespace {

using nuvo_component::forms::text::PasteEnd;
using nuvo_component::forms::text::TextInput;
using Lines = std::optional<std::vector<nuvo_component::git::diff::Stretch>>;

// Commits compare field by field; two lists shared from one read are the same list.
bool same_commits(const Commits& a, const Commits& b) {
    // The same pointer settles it without a walk through the commits, and so do two null ones.
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

bool same_changes(const std::vector<Change>& a, const std::vector<Change>& b) { return a == b; }

std::string folder_text(const std::filesystem::path& folder) { return common::escaped(folder.string()); }

// `folder` lies inside `root`: its components start with all of the root's.
bool inside(const std::filesystem::path& folder, const std::filesystem::path& root) {
    auto f = folder.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (r->empty()) continue;  // a trailing separator's empty component
        // The folder ended first or a component differs: "/work/repo2" is not inside "/work/repo",
        // though its text begins with it.
        if (f == folder.end() || *f != *r) return false;
    }
    // Every component of the root matched, so the root itself counts as inside too.
    return true;
}

std::string branch_text(const Head& head) { return head.branch ? common::quoted(*head.branch) : "no branch"; }

// The status and history of `folder`, on a background thread, within one
// deadline; git's warnings are `session`'s.
ui::Result<std::optional<Loaded>> loaded(const std::filesystem::path& folder, ui::log::Session session,
                                         const ui::desktop::StopFlag& stop) {
    using Out = ui::Result<std::optional<Loaded>>;
    // Taken once and handed to both runs: a status that needs 10 of the 15 seconds leaves the
    // history 5.
    const Deadline until = read_deadline();
    auto found = git::repo(folder, &stop, until, session);
    if (!found) return Out(std::unexpected(std::move(found.error())));
    // An empty optional inside a successful result means the folder is no repository; a failed
    // read is the error above. `apply` makes a different state of each.
    if (!*found) return Out(std::optional<Loaded>());
    std::vector<Commit> commits;
    // A repository without a commit has no history to ask git for.
    if ((*found)->head.oid) {
        auto history = git::log((*found)->root, kHistory, &stop, until, session);
        if (!history) return Out(std::unexpected(std::move(history.error())));
        commits = std::move(*history);
    }
    // The list is never a null pointer, even with no commits: `apply`, `set_amend` and
    // `untick_stale_amend` dereference it unchecked.
    return Out(std::optional<Loaded>(
        Loaded{std::move(**found), std::make_shared<const std::vector<Commit>>(std::move(commits))}));
}

// Folder and session are the coroutine's own copies, taken anew from the panel after each round,
// so that a further round reads under the session that is current then.
ui::Task<void> reading(ui::WeakEntity<GitPanel> self, std::filesystem::path folder, ui::log::Session session,
                       ui::AsyncApp cx) {
    // Another round while a refresh was asked for during the last one.
    bool again = true;
    while (again) {
        // Cleared before the await: when the panel is gone, the update below does not run its
        // function, and the loop must end.
        again = false;
        auto job =
            git::job(cx.background(), folder, "git panel read",
                     [folder, session](const ui::desktop::StopFlag& stop) { return loaded(folder, session, stop); });
        // The Job is a local of this coroutine, so replacing `reading_` drops it and kills the git
        // it runs.
        auto outcome = co_await job;
        (void)self.update(cx, [&](GitPanel& panel, ui::Context<GitPanel>& pcx) {
            // True when `refresh` was called while this read ran.
            again = panel.apply(std::move(outcome), pcx);
            folder = panel.folder();
            session = panel.session();
        });
    }
}

ui::Task<void> opening(ui::WeakEntity<GitPanel> self, std::filesystem::path root, Change change, ChangeSection section,
                       ui::AsyncApp cx) {
    // The job gets copies, since the coroutine's own change is moved into `opened` once the diff
    // has landed.
    auto job = git::job(cx.background(), root, "git diff", [root, change, section](const ui::desktop::StopFlag& stop) {
        return git::diff::diff(root, change, section, &stop);
    });
    // As in `reading`, the Job dies with this coroutine: assigning `opening_` ends a diff that
    // nobody waits for any more.
    auto outcome = co_await job;
    (void)self.update(cx, [&](GitPanel& panel, ui::Context<GitPanel>& pcx) {
        panel.opened(std::move(change), section, std::move(outcome), pcx);
    });
}

ui::Task<void> acting(ui::WeakEntity<GitPanel> self, ui::Task<void> before, std::string_view label,
                      std::filesystem::path root, GitPanel::Work work, GitPanel::Ended ended, ui::AsyncApp cx) {
    // `before` is the whole coroutine of the previous change in this repository, its call of
    // `acted` included. So changes run in the order they were clicked, and each starts after the
    // one before it has been reported.
    co_await std::move(before);
    // Not a Job: a write that has started runs to its end, even for a panel that is gone.
    auto writing = cx.background().spawn_in_line(root.native(), "git action", std::move(work));
    auto outcome = co_await std::move(writing);
    (void)self.update(
        cx, [&](GitPanel& panel, ui::Context<GitPanel>& pcx) { panel.acted(label, std::move(outcome), ended, pcx); });
}

// Looks at the shown repository on disk every kWatch, off the UI thread (a
// folder on a network mount may not answer), one look at a time; ends once
// the panel shows none.
ui::Task<void> watching(ui::WeakEntity<GitPanel> self, ui::AsyncApp cx) {
    for (;;) {
        co_await cx.timer(kWatch);
        auto shown = self.update(cx, [](GitPanel& panel, ui::Context<GitPanel>&) { return panel.watched(); });
        // The outer optional is empty when the panel is gone, the inner one when it shows no
        // repository. `apply` starts a new watch when a repository is loaded again.
        if (!shown || !*shown) co_return;
        // A copy that outlives any read landing meanwhile; `moved` compares it with what the panel
        // shows by then.
        const Watched was = std::move(**shown);
        // Named, not a temporary of the co_await: GCC 12 destroys a lambda's
        // captures there twice.
        ui::Task<Moved> look = cx.background().spawn_in_line(was.repository.root.native(), "git watch", [was] {
            // Looked at first, because the write stamps mean nothing once another repository, or
            // none, sits at that path.
            if (!still_there(was.repository)) return Moved::Gone;
            return written_of(was.repository.git_dir) == was.written ? Moved::Not : Moved::Written;
        });
        const Moved moved = co_await std::move(look);
        if (moved == Moved::Not) continue;
        (void)self.update(cx, [&](GitPanel& panel, ui::Context<GitPanel>& pcx) { panel.moved(was, moved, pcx); });
    }
}

// The pointer leads into `repo` and lasts no longer than the state that holds it.
const std::vector<Change>* listed(const Repo& repo, ChangeSection section) {
    switch (section) {
        case ChangeSection::Conflicted: return &repo.conflicts;
        case ChangeSection::Staged: return &repo.staged;
        case ChangeSection::Unstaged: return &repo.unstaged;
        case ChangeSection::Untracked: return &repo.untracked;
        // A repository's state has no list of ignored files, so an action on such a row finds no
        // change and does nothing.
        case ChangeSection::Ignored: return nullptr;
    }
    return nullptr;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t start = text.find_first_not_of(blanks);
    // Text of blanks alone gives an empty view; without this, the substr below would start at npos
    // and throw.
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(blanks);
    // Both ends are positions of kept characters, hence the + 1: "  fix \n" has start 2 and end 4,
    // which gives 3 characters, "fix". The result is a view into `text`.
    return text.substr(start, end - start + 1);
}

// The summary, and the description after a blank line when there is one, both trimmed.
std::string message(std::string_view summary, std::string_view description) {
    const std::string_view head = trimmed(summary);
    const std::string_view body = trimmed(description);
    std::string out;
    // Two more bytes for the blank line: "Fix bug" and "Because.\n" become "Fix bug\n\nBecause.",
    // 7 + 2 + 8 bytes.
    out.reserve(head.size() + 2 + body.size());
    out += head;
    if (!body.empty()) {
        out += "\n\n";
        out += body;
    }
    return out;
}

}  // namespace

// The write stamp is compared too. If only it differs, `apply` must still store the new state:
// with the old stamp kept, each look of `watching` would find the repository written again and ask
// for one more read.
bool operator==(const Loaded& a, const Loaded& b) {
    return a.repo.root == b.repo.root && a.repo.repository == b.repo.repository && a.repo.head == b.repo.head &&
           a.repo.written == b.repo.written && same_changes(a.repo.conflicts, b.repo.conflicts) &&
           same_changes(a.repo.staged, b.repo.staged) && same_changes(a.repo.unstaged, b.repo.unstaged) &&
           same_changes(a.repo.untracked, b.repo.untracked) && same_commits(a.commits, b.commits);
}

// `read_folder_` copies the member because the parameter has been moved from by then, so `folder_`
// has to be declared before it.
GitPanel::GitPanel(std::filesystem::path folder, ui::Entity<TextInput> summary, ui::Entity<TextInput> description)
    : folder_(std::move(folder)),
      read_folder_(folder_),
      summary_(std::move(summary)),
      description_(std::move(description)) {}

// Nothing is read here; the first read starts with `show` or `refresh`.
GitPanel GitPanel::make(std::filesystem::path folder, ui::Window& window, ui::Context<GitPanel>& cx) {
    auto summary = cx.app().new_entity<TextInput>([&](ui::Context<TextInput>& tcx) {
        return nuvo_component::git::changes::summary_field(TextInput::create(window, tcx).placeholder("Summary"));
    });
    auto description = cx.app().new_entity<TextInput>([&](ui::Context<TextInput>& tcx) {
        return nuvo_component::git::changes::description_field(
            TextInput::create(window, tcx).multi_line(3, 6).placeholder("Description"));
    });
    return GitPanel(std::move(folder), std::move(summary), std::move(description));
}

void GitPanel::show(const std::filesystem::path& folder, ui::log::Session session, ui::Context<GitPanel>& cx) {
    // Set for an unchanged folder as well, so that the next read's warnings go to the session that
    // reported last.
    session_ = session;
    // path::compare walks the components, so "/a//b" follows the same folder as "/a/b".
    if (folder_ != folder) {
        // Follows every change of the shown session's folder, so only at debug.
        ui::log::debug(kTarget, "git panel: shows {}", folder_text(folder));
        // Inside the loaded repository the old status stays on screen until the new one lands.
        const auto* loaded = std::get_if<Loaded>(&state_);
        // The old status that stays is for looking at only: `current` gives null until the new
        // folder's read lands, so clicks are turned away until then.
        if (!loaded || !inside(folder, loaded->repo.root)) state_ = Reading{};
        folder_ = folder;
        // The notice, the diff, the discard question and a diff still being read all belong to the
        // folder just left.
        failure_.reset();
        diff_.reset();
        discarding_.reset();
        opening_ = ui::Task<void>();
        cx.notify();
        // Not `refresh`: a read in flight is of the wrong folder here, and replacing it stops its
        // git.
        read(cx);
        return;
    }
    refresh(cx);
}

void GitPanel::refresh(ui::Context<GitPanel>& cx) {
    // A read in flight is never restarted: the folder's reports come as fast
    // as a program writes them, and each restart would begin a `git status`
    // over again. One more read follows the running one instead, to see what
    // changed since it began.
    if (!reading_.is_ready()) {
        // `apply` collects the flag and passes it to the loop in `reading`, so any number of calls
        // during one read cost a single further read.
        again_ = true;
        return;
    }
    read(cx);
}

void GitPanel::read(ui::Context<GitPanel>& cx) {
    // The read about to start sees everything that was asked for up to now.
    again_ = false;
    // Assigning drops the coroutine of an earlier read, and its git with it. At most one read is
    // in flight, and what lands in `apply` is always of `folder_`.
    reading_ = cx.spawn([folder = folder_, session = session_](ui::WeakEntity<GitPanel> self, ui::AsyncApp acx) {
        return reading(std::move(self), folder, session, std::move(acx));
    });
}

bool GitPanel::apply(ui::Result<std::optional<Loaded>> outcome, ui::Context<GitPanel>& cx) {
    State next;
    if (!outcome) {
        const std::string message = outcome.error().alternate();
        // Keyed by folder, and cleared below by a read that works, so a folder reported over and
        // over need not log the same failure each time.
        if (failures_.news(folder_.native(), message)) {
            ui::log::limited::error(kTarget, session_, "git panel: {} did not read: {}", folder_text(folder_),
                                    common::escaped(message));
        }
        next = Failed{SharedString(message)};
    } else {
        failures_.cleared(folder_.native());
        if (!*outcome) {
            next = NotRepository{};
        } else {
            next = std::move(**outcome);
        }
    }
    // Has to come before the early return below. A move from "/r/a" to "/r/b" within one
    // repository may read exactly the same state; were the folder not noted then, `current` would
    // stay null and every click would be told to wait.
    read_folder_ = folder_;
    // Taken before the early return as well, or a refresh asked for during this read would be lost
    // when nothing changed.
    const bool due = std::exchange(again_, false);
    // An equal state is neither stored nor logged, and the panel is not drawn again for it.
    if (next == state_) return due;
    if (std::holds_alternative<NotRepository>(next)) {
        ui::log::debug(kTarget, "git panel: {} is no repository", folder_text(folder_));
    } else if (const auto* loaded = std::get_if<Loaded>(&next)) {
        const Repo& repo = loaded->repo;
        ui::log::debug(kTarget, "git panel: {} on {}, {} conflicted, {} staged, {} unstaged, {} untracked, {} commits",
                       folder_text(repo.root), branch_text(repo.head), repo.conflicts.size(), repo.staged.size(),
                       repo.unstaged.size(), repo.untracked.size(), loaded->commits->size());
    }
    state_ = std::move(next);
    if (const auto* loaded = std::get_if<Loaded>(&state_)) {
        // The box comes first: it brings back the Amend tick of this repository's draft, and only
        // that tick may be checked against this repository's last commit.
        own_box(loaded->repo.repository, cx);
        untick_stale_amend(*loaded);
        // A watch still running carries on with whatever is loaded now; a second one would double
        // the looks.
        if (watching_.is_ready()) {
            watching_ = cx.spawn([](ui::WeakEntity<GitPanel> self, ui::AsyncApp acx) {
                return watching(std::move(self), std::move(acx));
            });
        }
    }
    cx.notify();
    return due;
}

// A copy, since `watching` carries it to a background thread while the state may be replaced here.
std::optional<Watched> GitPanel::watched() const {
    const auto* loaded = std::get_if<Loaded>(&state_);
    if (!loaded) return std::nullopt;
    return Watched{loaded->repo.repository, loaded->repo.written};
}

void GitPanel::moved(const Watched& shown, Moved how, ui::Context<GitPanel>& cx) {
    // A read applied since has seen it already.
    if (watched() != shown) return;
    if (how == Moved::Gone) {
        ui::log::info(kTarget, "git panel: the repository at {} is gone or was replaced; {} is read again",
                      folder_text(shown.repository.root), folder_text(folder_));
    } else {
        ui::log::debug(kTarget,
                       "git panel: the head or the index of {} was written since it was read; it is read again",
                       folder_text(shown.repository.root));
    }
    // Through `refresh`, so a read already under way is followed by another and not started over.
    refresh(cx);
}

// The loaded repository, but only when the last read that landed was of the followed folder. The
// pointer leads into `state_`, which the next `apply` or `show` may replace, so work for later
// must copy what it needs.
const Repo* GitPanel::current() const {
    const auto* loaded = std::get_if<Loaded>(&state_);
    if (!loaded || read_folder_ != folder_) return nullptr;
    return &loaded->repo;
}

// True tells the caller to return at once. False promises that `current` is not null, which
// callers rely on when they dereference it. A folder that failed to read or is no repository also
// counts as waiting.
bool GitPanel::waits(std::string_view label) const {
    if (current()) return false;
    ui::log::info(kTarget, "git panel: {} waits for {} to read; nothing done", label, folder_text(folder_));
    return true;
}

void GitPanel::shows(Diff diff, ui::Context<GitPanel>& cx) {
    // Logged before the move below empties `diff`.
    ui::log::info(kTarget, "git panel: shows the diff of {} in {}",
                  common::escaped(view::shown(diff.change.path.native()).view()),
                  nuvo_component::git::changes::name(diff.section));
    diff_ = std::move(diff);
    cx.notify();
}

// `label` travels as a view into a coroutine that outlives this call, so it must be a string
// literal or live as long as one.
void GitPanel::act(std::string_view label, const Repository& at, Work work, Ended ended, ui::Context<GitPanel>& cx) {
    failure_.reset();
    // Drops the chains that have finished, so the map holds no more than the repositories with
    // work pending. It must precede the lookup below, whose reference an erase could leave
    // dangling.
    std::erase_if(acting_, [](const auto& last) { return last.second.is_ready(); });
    ui::Task<void>& chain = acting_[at.root];
    // The new coroutine takes over the previous one. With a stage running and an unstage and a
    // commit clicked after it, the map holds the commit, which owns the unstage, which owns the
    // stage. Overwriting the entry without this would drop changes still waiting their turn.
    ui::Task<void> before = std::exchange(chain, ui::Task<void>());
    chain = cx.spawn([before = std::move(before), label, root = at.root, work = std::move(work),
                      ended = std::move(ended)](ui::WeakEntity<GitPanel> self, ui::AsyncApp acx) mutable {
        return acting(std::move(self), std::move(before), label, std::move(root), std::move(work), std::move(ended),
                      std::move(acx));
    });
    cx.notify();
}

void GitPanel::acted(std::string_view label, ui::Result<void> outcome, const Ended& ended, ui::Context<GitPanel>& cx) {
    if (!outcome) {
        const std::string message = outcome.error().alternate();
        ui::log::error(kTarget, "git panel: {}: {}", label, common::escaped(message));
        failure_ = Failure{label, SharedString(message)};
    }
    // Before the read: after an amend, `committed` clears the tick it used up. Were the tick still
    // set when the read finds the new commit, `untick_stale_amend` would report the user's own
    // amend as a surprise.
    if (ended) ended(*this, outcome.has_value(), cx);
    // Not `refresh`: a read in flight may have begun before the change and would show the status
    // from before it. It follows a failed change too.
    read(cx);
    cx.emit(Acted{});
    cx.notify();
}

void GitPanel::all(bool stage, ui::Context<GitPanel>& cx) {
    if (waits(stage ? "Stage all" : "Unstage all")) return;
    const Repo& repo = *current();
    if (stage) {
        // Takes the unstaged list alone; conflicted and untracked files stay as they are. The work
        // owns copies, as the state may be replaced before its turn comes.
        act(
            "Stage failed", repo.repository,
            [at = repo.repository, list = repo.unstaged] { return git::stage(at, list); }, nullptr, cx);
    } else {
        act(
            "Unstage failed", repo.repository,
            [at = repo.repository, list = repo.staged] { return git::unstage(at, list); }, nullptr, cx);
    }
}

bool GitPanel::committing() const {
    // A commit still running for a repository the panel has left does not count, so the box now
    // shown stays usable.
    return std::any_of(commits_.begin(), commits_.end(), [&](const auto& c) { return c->repository == box_; });
}

void GitPanel::commit(ui::Context<GitPanel>& cx) {
    for (const auto& c : commits_) {
        // One commit at a time for each repository, whether it runs or waits for a paste; a second
        // click changes nothing.
        if (c->repository != box_) continue;
        ui::log::info(kTarget, "git panel: Commit is asked for while one {}; nothing more done",
                      c->waiting > 0 ? "waits for a paste" : "runs");
        return;
    }
    if (waits("Commit")) return;
    // An amend replaces the commit that was last when Amend was ticked, or none.
    auto commitment = std::make_shared<Commitment>(Commitment{
        .repository = current()->repository, .amend = amend_.has_value(), .last = amend_.value_or(std::string())});
    // Listed before the inputs are taken, so that `committing` reports it and a further click is
    // refused while it waits.
    commits_.push_back(commitment);
    take(summary_, true, commitment, cx);
    take(description_, false, commitment, cx);
    // `waiting` counts the inputs with a paste on its way, 0 to 2. At 0 both texts are in hand;
    // otherwise `pasted` starts the commit when the last one lands.
    if (commitment->waiting == 0) {
        run_commit(commitment, cx);
        return;
    }
    cx.notify();
}

void GitPanel::take(const ui::Entity<TextInput>& input, bool summary, const std::shared_ptr<Commitment>& commit,
                    ui::Context<GitPanel>& cx) {
    // True means that a paste is under way and the callback will bring the text to `pasted`; false
    // means that the text is complete and is read below. The callback shares ownership of the
    // commit, which may be dropped from the list before it runs.
    const bool waits = input.update(cx.app(), [&](TextInput& field, ui::Context<TextInput>&) {
        return field.after_paste(
            [self = cx.weak_entity(), commit, summary](PasteEnd how, TextInput& f, ui::Context<TextInput>& fcx) {
                // Dropped meanwhile: by the panel itself too, which gives the
                // paste up as it moves to another repository.
                if (commit->waiting == 0) return;
                (void)self.update(fcx.app(), [&](GitPanel& panel, ui::Context<GitPanel>& pcx) {
                    panel.pasted(commit, summary, how, f.text(), pcx);
                });
            });
    });
    if (waits) {
        ++commit->waiting;
        ui::log::info(kTarget, "git panel: Commit waits for the paste into the {}",
                      summary ? "summary" : "description");
        return;
    }
    // One copy of each input, shared by the job that makes the message and by
    // the check after it: a description of megabytes is copied once on the UI
    // thread, and trimmed and joined off it.
    (summary ? commit->summary : commit->description) =
        std::make_shared<const std::string>(input.read(cx.app()).text());
}

void GitPanel::pasted(const std::shared_ptr<Commitment>& commit, bool summary, PasteEnd how, const std::string& text,
                      ui::Context<GitPanel>& cx) {
    // Dropped already, when the paste into the other input did not land.
    if (commit->waiting == 0) return;
    const std::string_view input = summary ? "summary" : "description";
    if (how != PasteEnd::Landed) {
        // A message the user has not seen whole is never committed.
        const bool given_up = how == PasteEnd::GivenUp;
        ui::log::info(kTarget, "git panel: the paste into the {} {}; the commit that waited for it is dropped", input,
                      given_up ? "was given up" : "pasted nothing");
        // Sets the count to 0, which makes the other input's callback return without effect.
        not_committed(
            commit, fmt::format("The paste into the {} {}.", input, given_up ? "was given up" : "pasted nothing"), cx);
        return;
    }
    (summary ? commit->summary : commit->description) = std::make_shared<const std::string>(text);
    // With pastes into both inputs, the first to land takes the count from 2 to 1 and stops here;
    // the second takes it to 0 and goes on.
    if (--commit->waiting > 0) return;
    // Another repository's read lands in the box's place (own_box); until
    // then a folder outside the repository may be followed.
    const auto* loaded = std::get_if<Loaded>(&state_);
    // Checked at landing, since the panel may have moved on while the paste was under way. A panel
    // still reading another folder fails here as well.
    if (!loaded || loaded->repo.repository != commit->repository) {
        moved_before_paste(commit, cx);
        return;
    }
    const std::size_t characters = common::utf8::characters(*commit->summary);
    // The box let the commit wait while the summary was empty; the paste may have left it so.
    if (!nuvo_component::git::changes::ready(characters, loaded->repo.staged.size(), commit->amend)) {
        ui::log::info(kTarget,
                      "git panel: Commit has no summary or nothing to commit once the paste landed; "
                      "nothing committed");
        // The summary is named first when both it and the staged files are missing.
        not_committed(commit, characters == 0 ? "The summary is empty." : "Nothing is staged.", cx);
        return;
    }
    cx.notify();
    run_commit(commit, cx);
}

void GitPanel::not_committed(const std::shared_ptr<Commitment>& commit, std::string why, ui::Context<GitPanel>& cx) {
    // Paste callbacks may still hold this commit; a count of 0 is how they see that it was
    // dropped.
    commit->waiting = 0;
    // Off the list, the commit no longer blocks a new one in its repository.
    std::erase(commits_, commit);
    failure_ = Failure{"Not committed", SharedString(std::move(why))};
    cx.notify();
}

void GitPanel::moved_before_paste(const std::shared_ptr<Commitment>& commit, ui::Context<GitPanel>& cx) {
    const std::filesystem::path& root = commit->repository.root;
    ui::log::info(kTarget, "git panel: the panel left {} while the commit waited for a paste; nothing committed",
                  folder_text(root));
    not_committed(commit,
                  fmt::format("The panel moved from {} to another folder before the paste into the message landed.",
                              git::shown(root)),
                  cx);
}

void GitPanel::run_commit(const std::shared_ptr<Commitment>& commit, ui::Context<GitPanel>& cx) {
    // The work runs on a background thread, so it captures copies and shared read-only texts and
    // touches nothing of the panel. The amend argument is empty for a plain commit, else the hash
    // that Amend was ticked for, which is an empty string when there was no commit.
    act(
        "Commit failed", commit->repository,
        [at = commit->repository, summary = commit->summary, description = commit->description,
         amends = commit->amend ? std::optional(commit->last) : std::nullopt] {
            return git::commit(at, message(*summary, *description), amends);
        },
        [commit](GitPanel& self, bool worked, ui::Context<GitPanel>& pcx) {
            // Taken off the list after a failure too, so the user can try again; the message is
            // cleared only after a success.
            std::erase(self.commits_, commit);
            if (worked) self.committed(*commit, pcx);
        },
        cx);
}

void GitPanel::committed(const Commitment& commit, ui::Context<GitPanel>& cx) {
    const Repository& repository = commit.repository;
    // The tick the commit was made with, which it used up.
    const std::optional<std::string> ticked = commit.amend ? std::optional(commit.last) : std::nullopt;
    // Only what the user has not changed while the commit ran.
    if (repository == box_) {
        auto clear = [&](const ui::Entity<TextInput>& input, const std::string& was) {
            // Compared with the text that was committed: anything typed into the input since then
            // stays.
            if (input.read(cx.app()).text() != was) return;
            input.update(cx.app(), [](TextInput& field, ui::Context<TextInput>& tcx) { field.set_text("", tcx); });
        };
        clear(summary_, *commit.summary);
        clear(description_, *commit.description);
        // A tick set anew for another commit while this one ran has a different hash, and stays.
        if (amend_ == ticked) amend_.reset();
        return;
    }
    // The panel went to another repository while the commit ran, so `own_box` moved the message
    // into a draft. It is cleaned by the same rule, or the committed message would come back with
    // the repository.
    auto draft =
        std::find_if(drafts_.begin(), drafts_.end(), [&](const Draft& d) { return d.repository == repository; });
    if (draft == drafts_.end()) return;
    if (draft->summary == *commit.summary) draft->summary.clear();
    if (draft->description == *commit.description) draft->description.clear();
    if (draft->amend == ticked) draft->amend.reset();
    // A draft with nothing left in it is not kept, as in `own_box`.
    if (draft->summary.empty() && draft->description.empty() && !draft->amend) drafts_.erase(draft);
}

void GitPanel::own_box(const Repository& repository, ui::Context<GitPanel>& cx) {
    // Runs for each newly stored state; only a change of repository goes on from here.
    if (repository == box_) return;
    // The first repository takes the box as it is.
    if (!box_) {
        // What was typed before any repository had loaded becomes this one's message.
        box_ = repository;
        return;
    }
    // A copy of the repository being left, since `box_` names the new one from here on.
    const Repository left = *std::exchange(box_, repository);
    // A commit still waiting for a paste into the box cannot follow the
    // message away from it, nor the paste land in another repository's box.
    for (const auto& c : std::vector(commits_)) {
        // The loop walks a copy of the list because dropping a commit erases it from `commits_`.
        if (c->waiting > 0 && c->repository == left) moved_before_paste(c, cx);
    }
    // Used only after the waiting commits are dropped: giving up a paste may run the callback set
    // in `take`, which must find a count of 0 and leave the panel alone.
    auto text_of = [&](const ui::Entity<TextInput>& input) {
        return input.update(cx.app(), [](TextInput& field, ui::Context<TextInput>& tcx) {
            (void)field.give_up_paste(tcx);
            return field.text();
        });
    };
    Draft kept{left, text_of(summary_), text_of(description_), amend_};
    // At most one draft for each repository; a newer one replaces it.
    std::erase_if(drafts_, [&](const Draft& d) { return d.repository == left; });
    if (!kept.summary.empty() || !kept.description.empty() || kept.amend) {
        // Drafts are appended as repositories are left, so the front one has been kept the longest
        // and is the one to go.
        if (drafts_.size() >= kMostDrafts) {
            ui::log::warn(kTarget, "git panel: the commit box kept for {} is dropped; only {} are kept",
                          folder_text(drafts_.front().repository.root), kMostDrafts);
            drafts_.erase(drafts_.begin());
        }
        drafts_.push_back(std::move(kept));
    }
    // Without a draft the box comes up empty and unticked, so no text crosses over from the
    // repository just left.
    Draft back{repository, {}, {}, std::nullopt};
    if (auto found =
            std::find_if(drafts_.begin(), drafts_.end(), [&](const Draft& d) { return d.repository == repository; });
        found != drafts_.end()) {
        back = std::move(*found);
        // The draft now lives in the box; leaving the repository again makes a new one.
        drafts_.erase(found);
    }
    auto put = [&](const ui::Entity<TextInput>& input, std::string text) {
        if (input.read(cx.app()).text() == text) return;
        input.update(cx.app(),
                     [&](TextInput& field, ui::Context<TextInput>& tcx) { field.set_text(std::move(text), tcx); });
    };
    put(summary_, std::move(back.summary));
    put(description_, std::move(back.description));
    // The tick keeps the hash it was set for, which may be out of date by now; `apply` calls
    // `untick_stale_amend` right after this.
    amend_ = back.amend;
}

void GitPanel::untick_stale_amend(const Loaded& loaded) {
    if (!amend_) return;
    // The history's front entry is the last commit, the one an amend would replace.
    const Commit* last = loaded.commits->empty() ? nullptr : &loaded.commits->front();
    // No commit compares as an empty string, the value `set_amend` stores in that case, so a tick
    // made before the first commit holds until there is one. A tick for one hash goes off as soon
    // as another commit is last.
    if ((last ? last->hash : std::string()) == *amend_) return;
    ui::log::info(kTarget, "git panel: the last commit in {} is {} now; Amend, ticked for {}, is off",
                  folder_text(loaded.repo.root), last ? short_hash(last->hash) : "none",
                  amend_->empty() ? "none" : short_hash(*amend_));
    // Only after the log line above, which still reads the old hash.
    amend_.reset();
    const std::string now = last ? fmt::format(
                                       "the last commit is {} “{}” now, not the one Amend was ticked for; "
                                       "tick Amend again to amend this one",
                                       short_hash(last->hash), common::escaped(last->subject))
                                 : std::string("there is no commit now to amend");
    // What was said already (a commit refused for this commit) stays said.
    if (failure_) {
        const std::string_view before = failure_->message.view();
        // `before` is a view into the message being replaced; that is sound because the new text
        // is built in full before the assignment. A full stop is added only where the old text
        // lacks one.
        failure_->message =
            SharedString(fmt::format("{}{} Amend is unticked: {}.", before, before.ends_with('.') ? "" : ".", now));
    } else {
        std::string said = now + ".";
        // `now` starts in lower case to follow a colon above, so standing alone it needs a
        // capital. The cast matters: toupper is undefined for negative char values.
        said.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(said.front())));
        failure_ = Failure{"Amend unticked", SharedString(std::move(said))};
    }
}

void GitPanel::discard(Discarding waiting, ui::Context<GitPanel>& cx) {
    const std::string path = view::shown(waiting.change.path.native()).str();
    if (waits(fmt::format("Discard {}", path))) return;
    ui::log::info(kTarget, "git panel: discarding {} confirmed", common::escaped(path));
    // A copy made beforehand, because `waiting` is moved into the work within the same call and
    // arguments are evaluated in no fixed order.
    const Repository at = waiting.repository;
    act(
        "Discard failed", at,
        [waiting = std::move(waiting)] { return git::discard(waiting.repository, waiting.change, waiting.section); },
        nullptr, cx);
}

void GitPanel::row_action(const SharedString& row, ChangeSection section, ChangeAction action,
                          ui::Context<GitPanel>& cx) {
    const std::string_view verb = nuvo_component::git::changes::name(action);
    const std::string row_text = common::escaped(row.view());
    if (waits(fmt::format("{} {}", verb, row_text))) return;
    const Repo& repo = *current();
    const std::vector<Change>* list = listed(repo, section);
    const Change* found = nullptr;
    if (list) {
        for (const Change& change : *list) {
            // A row knows its path only as the text it shows, so each path is turned into that
            // text before the comparison.
            if (view::shown(change.path.native()) == row) {
                found = &change;
                break;
            }
        }
    }
    const std::string_view section_name = nuvo_component::git::changes::name(section);
    // The status may have been read again between drawing the row and the click.
    if (!found) {
        ui::log::warn(kTarget, "git panel: {} is no longer in {}", row_text, section_name);
        return;
    }
    ui::log::debug(kTarget, "git panel: {} {} in {}", verb, row_text, section_name);
    // `found` points into the loaded state, while the work and the discard question outlast this
    // call.
    Change change = *found;
    switch (action) {
        case ChangeAction::Stage:
            act(
                "Stage failed", repo.repository, [at = repo.repository, change] { return git::stage(at, {change}); },
                nullptr, cx);
            return;
        case ChangeAction::Unstage:
            act(
                "Unstage failed", repo.repository,
                [at = repo.repository, change] { return git::unstage(at, {change}); }, nullptr, cx);
            return;
        case ChangeAction::Discard:
            // Only the question is stored, with the repository it was asked about. `discard` does
            // the work once the user confirms, and in that repository.
            discarding_ = Discarding{std::move(change), section, repo.repository};
            cx.notify();
            return;
        case ChangeAction::Open:
            failure_.reset();
            if (section == ChangeSection::Untracked && change.path.native().ends_with('/')) {
                // Ends a diff still being read, which would otherwise land later and take this
                // one's place.
                opening_ = ui::Task<void>();
                shows(Diff{std::move(change), std::string_view("An untracked folder has no diff."), section}, cx);
                return;
            }
            open(std::move(change), section, cx);
            return;
    }
}

void GitPanel::open(Change change, ChangeSection section, ui::Context<GitPanel>& cx) {
    // Replaces a diff still being read, so only the last row opened can land. `current` is not
    // null here: `row_action` has checked it in the same call.
    opening_ = cx.spawn(
        [root = current()->root, change = std::move(change), section](ui::WeakEntity<GitPanel> self, ui::AsyncApp acx) {
            return opening(std::move(self), root, change, section, std::move(acx));
        });
    // The cleared notice shows at once, not when the diff lands.
    cx.notify();
}

void GitPanel::opened(Change change, ChangeSection section, ui::Result<Lines> outcome, ui::Context<GitPanel>& cx) {
    // After a failure the diff already on screen stays, with the notice beside it.
    if (!outcome) {
        const std::string message = outcome.error().alternate();
        ui::log::error(kTarget, "git panel: Diff failed: {}", common::escaped(message));
        failure_ = Failure{"Diff failed", SharedString(message)};
        cx.notify();
        return;
    }
    // No value stands for a binary file, an empty list for a change without changed lines; each
    // shows a sentence in place of lines.
    if (!*outcome) {
        shows(Diff{std::move(change), std::string_view("A binary file."), section}, cx);
    } else if ((*outcome)->empty()) {
        shows(Diff{std::move(change), std::string_view("No line changed."), section}, cx);
    } else {
        auto lines = std::make_shared<const std::vector<nuvo_component::git::diff::Stretch>>(std::move(**outcome));
        shows(Diff{std::move(change), Stretches(std::move(lines)), section}, cx);
    }
}

void GitPanel::set_amend(bool on, ui::Context<GitPanel>& cx) {
    ui::log::debug(view::kTarget, "git panel: amend {}", on);
    amend_.reset();
    if (on) {
        const auto* loaded = std::get_if<Loaded>(&state_);
        // Remembers which commit the tick is for, so that an amend cannot silently hit a later
        // one. With no commit known it holds an empty string, which still counts as ticked, unlike
        // an empty optional.
        amend_ = loaded && !loaded->commits->empty() ? loaded->commits->front().hash : std::string();
    }
    cx.notify();
}

void GitPanel::set_layout(DiffLayout layout, ui::Context<GitPanel>& cx) {
    ui::log::debug(view::kTarget, "git panel: the diff lays out {}", nuvo_component::git::rows::name(layout));
    layout_ = layout;
    cx.notify();
}

void GitPanel::dismiss(ui::Context<GitPanel>& cx) {
    failure_.reset();
    cx.notify();
}

void GitPanel::close_diff(ui::Context<GitPanel>& cx) {
    ui::log::debug(view::kTarget, "git panel: the diff closes");
    diff_.reset();
    cx.notify();
}

void GitPanel::close_discard(ui::Context<GitPanel>& cx) {
    // Forgets the question alone; the file and a change already queued are untouched.
    discarding_.reset();
    cx.notify();
}

}  // namespace nuvoterminal::git::panel
