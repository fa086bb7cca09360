#pragma once
// The main window's root view: its terminal sessions in column order, which one
// is shown, the right column's Files and Git panels, the window title, and the
// window background's blur. A session's callbacks name it by its view's entity
// id, never by its place, so closing or adding sessions in between cannot
// misdirect them.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/blur/blur.h"
#include "src/files/files.h"
#include "src/git/panel.h"
#include "src/sessions/look.h"
#include "src/sessions/sessions.h"
#include "src/settings/settings.h"
#include "src/term/session/launch.h"
#include "src/term/session/pty.h"
#include "src/term/view/view.h"
#include "ui/app/app.h"
#include "ui/base/subscription.h"
#include "ui/base/task.h"
#include "ui/base/task_lines.h"
#include "ui/element/element.h"
#include "ui/element/focus.h"

namespace ui {
class Window;
}

namespace nuvoterminal::workspace {

inline constexpr const char* kTarget = "nuvoterminal::workspace";

using sessions::Session;

// How long the animation tick waits at `since_start` on the orb clock: until
// 2 ms after the next 80 ms boundary (between 2 and 82 ms), so each render
// lands just inside a new tick of every orb.
ui::Clock::duration tick_wait(ui::Clock::duration since_start);

class Workspace;
// What came of a new session's start, made off the UI thread (workspace.cpp).
struct SessionStarted;

// The sessions column's list of rows, a view of its own so that the window
// keeps its elements and layout from frame to frame: it renders from the
// workspace it reads, so only what the workspace notifies for (a session's
// event, a select, a rename, the orbs' tick) renders it again; a frame for the
// terminal or a panel leaves it as it was.
class SessionList {
public:
    explicit SessionList(ui::WeakEntity<Workspace> owner) : owner_(std::move(owner)) {}
    ui::AnyElement render(ui::Window& window, ui::Context<SessionList>& cx);

private:
    ui::WeakEntity<Workspace> owner_;
};

class Workspace {
public:
    explicit Workspace(ui::FocusHandle focus) : focus_(std::move(focus)) {}
    Workspace(Workspace&&) noexcept = default;
    Workspace& operator=(Workspace&&) = delete;

    // The first session's started Pty with its events and launch.
    static Workspace make(term::pty::Spawned first, term::pty::Launch launch, ui::Window& window,
                          ui::Context<Workspace>& cx);

    // Appends a session; neither shows it nor re-renders.
    void add(term::pty::Spawned spawned, const term::pty::Launch& launch, ui::Window& window,
             ui::Context<Workspace>& cx);
    // Starts a new session (home folder, or the shown session's with start_in
    // "session") and shows it, once the sessions asked for before it in the
    // same folder have started: its folder is looked at and entered off the
    // UI thread, as long as the folder takes to answer.
    void new_session(ui::Window& window, ui::Context<Workspace>& cx);
    // Shows and focuses the session at `place`; places past the end are ignored.
    void select(std::size_t place, ui::Window& window, ui::Context<Workspace>& cx);
    // Closes the session at `place`; the last one closes the window.
    void close(std::size_t place, ui::Window& window, ui::Context<Workspace>& cx);
    // Gives the window the shown session's heading.
    void retitle(ui::Window& window);
    // Applies a change of the column settings through the settings store (columns.cpp).
    void toggle(const std::function<void(settings::Settings&)>& change, ui::Context<Workspace>& cx);

    // ---- events.cpp ----
    // What a session's view said, the session named by its view's entity id.
    void session_event(ui::EntityId view, const term::TerminalEvent& event, ui::Window& window,
                       ui::Context<Workspace>& cx);
    // Offers a pressed system notification to the sessions' views in column
    // order; true when one of them held it.
    bool pressed(std::string_view id, ui::Window& window, ui::Context<Workspace>& cx);

    // ---- rename.cpp ----
    // Opens the rename box of the session at `place`, its label selected.
    void rename(std::size_t place, ui::Window& window, ui::Context<Workspace>& cx);
    // Closes the rename box of the session whose view is `view`, keeping the
    // typed name (trimmed) or not. A second end, or one for a closed session, does nothing.
    void end_rename(ui::EntityId view, bool keep, ui::Window& window, ui::Context<Workspace>& cx);

    // ---- widths.cpp ----
    enum class Side { Sessions, Panel };
    // One step of a side column's border drag: the width shows at once and is
    // stored 500 ms after the last step.
    void drag(Side side, float width, ui::Context<Workspace>& cx);
    // Stores the pending widths (the save task's work inside the workspace).
    void keep_widths(ui::Context<Workspace>& cx);
    std::optional<float> pending_width(Side side) const {
        return side == Side::Sessions ? pending_sessions_width_ : pending_panel_width_;
    }

    // ---- layout.cpp ----
    ui::AnyElement render(ui::Window& window, ui::Context<Workspace>& cx);
    // The scrolling list of the session rows as of the last render's clock.
    ui::AnyElement rows(const ui::WeakEntity<Workspace>& self, ui::App& app) const;
    // Starts or stops the tick as the sessions' noted looks are at `now`: it
    // runs while a row's orb moves and the sessions column shows.
    void pace(ui::Clock::time_point now, ui::Context<Workspace>& cx);
    bool ticking() const { return tick_task_.has_value(); }

    const std::vector<Session>& sessions() const { return sessions_; }
    std::size_t shown() const { return shown_; }
    const blur::Blur& background() const { return blur_; }
    std::optional<std::size_t> place_of(ui::EntityId view) const;
    const std::string& title() const { return title_; }
    const ui::Entity<files::Files>& files() const { return files_; }
    const ui::Entity<git::GitPanel>& git() const { return git_; }
    // The sessions' looks in column order, published anew whenever the
    // workspace notifies: what the companion's mood follows.
    const ui::Entity<sessions::Looks>& looks() const { return looks_; }
    // The sessions column's list.
    const ui::Entity<SessionList>& list() const { return list_; }

private:
    // Tells both right-column panels to follow the folder of `shown`, the
    // session the window shows, whose program caused what their reads find.
    void panels_show(const Session& shown, ui::Context<Workspace>& cx);
    // Notes the look of the session whose view is `view`, after a frame of
    // that view: a change notifies the workspace (the row's orb, the tick).
    // The render reads no view, so that a frame of a terminal alone leaves
    // the workspace as it was; only while the window's notices stand over the
    // shown one does it read where they go, and so follows its frames.
    void look_again(ui::EntityId view, ui::Context<Workspace>& cx);
    // Reads every session's look into `looks_`, which notifies only when one changed.
    void publish_looks(ui::Context<Workspace>& cx);
    // Adds the new session that started, and shows it, or says why not.
    void started(SessionStarted start, ui::Window& window, ui::Context<Workspace>& cx);

    std::vector<Session> sessions_;
    std::size_t shown_ = 0;
    ui::FocusHandle focus_;
    ui::Entity<files::Files> files_;
    ui::Entity<git::GitPanel> git_;
    blur::Blur blur_;
    ui::Subscription settings_watch_;
    ui::Subscription notices_watch_;
    ui::Subscription git_watch_;
    ui::Entity<sessions::Looks> looks_;
    ui::Subscription looks_watch_;
    std::optional<float> pending_sessions_width_;
    std::optional<float> pending_panel_width_;
    std::optional<ui::Task<void>> save_widths_;
    std::optional<ui::Task<void>> tick_task_;
    // New sessions asked for while those before them still wait for their
    // folders: past this many, folders that do not answer would hold them for good.
    static constexpr std::size_t kSessionsWaiting = 8;
    // The new sessions whose start waits, in a line for each folder.
    ui::TaskLines starting_{kSessionsWaiting};
    ui::Entity<SessionList> list_;
    ui::Clock::time_point now_;           // the clock as the last render read it, for the rows
    std::string title_ = "NUVOTerminal";  // what the window was last given
};

}  // namespace nuvoterminal::workspace

namespace nuvoterminal {
using workspace::Workspace;
}
