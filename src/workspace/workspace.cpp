#include "src/workspace/workspace.h"

#include <cstddef>
#include <optional>
#include <system_error>
#include <utility>

#include "common/escape.h"
#include "src/services/notices.h"
#include "src/settings/store.h"
#include "src/term/paint/frame.h"
#include "src/term/session/shell.h"
#include "ui/base/log.h"
#include "ui/desktop/folders.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"

namespace nuvoterminal::workspace {

Workspace Workspace::make(term::pty::Spawned first, term::pty::Launch launch, ui::Window& window,
                          ui::Context<Workspace>& cx) {
    ui::Window* w = &window;
    auto git = cx.app().new_entity<git::GitPanel>(
        [&](ui::Context<git::GitPanel>& gcx) { return git::GitPanel::make(launch.folder, *w, gcx); });
    // Each finished Git action may change the Files panel's marks.
    auto git_watch = cx.template subscribe<git::Acted>(
        git, [](Workspace& self, ui::Entity<git::GitPanel>, const git::Acted&, ui::Context<Workspace>& c) {
            if (self.shown_ >= self.sessions_.size()) return;
            const Session& shown = self.sessions_[self.shown_];
            std::filesystem::path folder = shown.folder;
            const ui::log::Session session{shown.pid};
            self.files_.update(c.app(),
                               [&](files::Files& f, ui::Context<files::Files>& fcx) { f.show(folder, session, fcx); });
        });
    Workspace ws{ui::FocusHandle{}};
    ws.git_ = std::move(git);
    ws.git_watch_ = std::move(git_watch);
    ws.files_ =
        cx.app().new_entity<files::Files>([&](ui::Context<files::Files>&) { return files::Files(launch.folder); });
    const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
    ws.blur_.applied = blur::appearance(settings);
    if (ws.blur_.applied == ui::WindowBackground::Blurred) blur::linux_desktop::blur(window);
    ws.settings_watch_ =
        cx.template observe_global<settings::store::SettingsStore>([w](Workspace& self, ui::Context<Workspace>& c) {
            self.blur_.follow(*w, settings::store::SettingsStore::get(c.app()).settings());
            c.notify();
        });
    // The window's own notices show over the terminal (layout.cpp).
    ws.notices_watch_ =
        cx.template observe_global<services::Notices>([](Workspace&, ui::Context<Workspace>& c) { c.notify(); });
    ws.list_ =
        cx.app().new_entity<SessionList>([&](ui::Context<SessionList>&) { return SessionList(cx.weak_entity()); });
    ws.looks_ = cx.app().new_entity<sessions::Looks>([](ui::Context<sessions::Looks>&) { return sessions::Looks{}; });
    // Whatever the workspace notifies for may have changed a session's look.
    ws.looks_watch_ = cx.observe(
        cx.entity(), [](Workspace& self, ui::Entity<Workspace>, ui::Context<Workspace>& c) { self.publish_looks(c); });
    ws.add(std::move(first), launch, window, cx);
    // The first select runs once the workspace is the window's root: focus and title need the entity.
    cx.defer([w](Workspace& self, ui::Context<Workspace>& c) { self.select(0, *w, c); });
    return ws;
}

void Workspace::add(term::pty::Spawned spawned, const term::pty::Launch& launch, ui::Window& window,
                    ui::Context<Workspace>& cx) {
    uint32_t pid = spawned.pty.pid();
    ui::Window* w = &window;
    auto view = cx.app().new_entity<term::TerminalView>([&spawned, w](ui::Context<term::TerminalView>& vcx) {
        return term::TerminalView::make(std::move(spawned.pty), std::move(spawned.events), *w, vcx);
    });
    ui::EntityId id = view.id();
    auto events = cx.template subscribe<term::TerminalEvent>(
        view, [w, id](Workspace& self, ui::Entity<term::TerminalView>, const term::TerminalEvent& event,
                      ui::Context<Workspace>& c) { self.session_event(id, event, *w, c); });
    auto frames = cx.observe(view, [id](Workspace& self, ui::Entity<term::TerminalView>, ui::Context<Workspace>& c) {
        self.look_again(id, c);
    });
    ui::log::info(kTarget, "app: session {} opens in {}", pid, common::escaped(launch.folder));
    sessions_.push_back(Session{.title = {},
                                .name = {},
                                .folder = launch.folder,
                                .view = std::move(view),
                                .pid = pid,
                                .events = std::move(events),
                                .frames = std::move(frames),
                                .reports_folder = launch.reports_folder});
}

namespace {

// New sessions asked for while those before them still wait for their
// folders: past this many, a folder that does not answer would hold them for good.
constexpr std::size_t kSessionsWaiting = 8;

// The session starts once the sessions asked for before it have; `start`
// takes the folder it starts in: `folder` if it still is one, else home. The
// folder the program last reported may be gone since (removed, or a mount
// that went away), and starting there would fail every time. It is looked at
// in the background: on a mount that stopped answering, a look there takes as
// long as the mount does.
template <class Start>
ui::Task<void> starting(ui::Task<void> before, std::string home, std::optional<std::filesystem::path> folder,
                        ui::AsyncApp acx, Start start) {
    co_await std::move(before);
    if (!folder) {
        start(std::move(home));
        co_return;
    }
    auto look = acx.background().spawn([folder = *folder] {
        std::error_code error;
        return std::filesystem::is_directory(folder, error);
    });
    if (co_await std::move(look)) {
        start(folder->string());
        co_return;
    }
    ui::log::warn(kTarget, "app: {} is gone, so the new session starts in the home folder",
                  common::escaped(folder->string()));
    start(std::move(home));
}

}  // namespace

void Workspace::new_session(ui::Window& window, ui::Context<Workspace>& cx) {
    auto folders = ui::desktop::folders();
    if (!folders) {
        ui::log::error(kTarget, "app: no home folder, so no new session");
        return;
    }
    const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
    std::optional<std::filesystem::path> folder;
    if (settings.start_in == settings::StartIn::Session && shown_ < sessions_.size()) folder = sessions_[shown_].folder;
    if (!folder && sessions_waiting_ == 0) {
        start_session(folders->home, window, cx);
        return;
    }
    if (sessions_waiting_ >= kSessionsWaiting) {
        ui::log::error(kTarget, "app: no new session: {} new sessions asked for before it still wait for their folders",
                       sessions_waiting_);
        services::Notices::say(cx.app(), "new-session", "Not started",
                               "The new sessions asked for before it still wait for their folders, so NUVOTerminal "
                               "does not start this one.");
        return;
    }
    ++sessions_waiting_;
    starting_ = cx.spawn([before = std::move(starting_), home = folders->home, folder = std::move(folder),
                          id = window.id()](ui::WeakEntity<Workspace> self, ui::AsyncApp acx) mutable {
        auto start = [self, acx, id](std::string in) mutable {
            (void)self.update(acx, [&](Workspace& ws, ui::Context<Workspace>& c) {
                --ws.sessions_waiting_;
                if (auto w = c.app().window(id)) ws.start_session(std::move(in), *w, c);
            });
        };
        return starting(std::move(before), std::move(home), std::move(folder), acx, std::move(start));
    });
}

void Workspace::start_session(std::string folder, ui::Window& window, ui::Context<Workspace>& cx) {
    const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
    const auto* integration = cx.app().try_global<term::shell::ShellIntegration>();
    auto launch = term::shell::launch(settings.shell, std::move(folder),
                                      integration ? integration->folder : std::filesystem::path());
    if (!launch) {
        ui::log::error(kTarget, "app: no new session: {}", launch.error().alternate());
        return;
    }
    // Sessions share the window's terminal area: the new one starts at the
    // size the shown one was laid out at.
    vt::WindowSize grid{24, 80, 8, 16};
    if (shown_ < sessions_.size()) grid = sessions_[shown_].view.read(cx.app()).grid_size();
    auto spawned = term::pty::spawn(*launch, grid.columns, grid.lines, grid.cell_width, grid.cell_height,
                                    term::frame::emulator_options(settings));
    if (!spawned) {
        ui::log::error(kTarget, "app: no new session: {}", spawned.error().alternate());
        return;
    }
    add(std::move(*spawned), *launch, window, cx);
    select(sessions_.size() - 1, window, cx);
}

void Workspace::select(std::size_t place, ui::Window& window, ui::Context<Workspace>& cx) {
    if (place >= sessions_.size()) return;
    if (place != shown_ && shown_ < sessions_.size()) {
        sessions_[shown_].view.update(
            cx.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>& c) { v.set_shown(false, c); });
    }
    Session& session = sessions_[place];
    session.bell = false;
    session.waits = false;
    ui::FocusHandle focus =
        session.view.update(cx.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>& c) {
            v.set_shown(true, c);
            return v.focus();
        });
    window.focus_order().focus(focus);
    panels_show(session, cx);
    shown_ = place;
    ui::log::debug(kTarget, "app: session {} shown", place + 1);
    retitle(window);
    cx.notify();
}

void Workspace::close(std::size_t place, ui::Window& window, ui::Context<Workspace>& cx) {
    if (place >= sessions_.size()) return;
    // The session is dropped only at the end, once the workspace no longer lists it.
    Session removed = std::move(sessions_[place]);
    sessions_.erase(sessions_.begin() + static_cast<std::ptrdiff_t>(place));
    ui::log::info(kTarget, "app: session {} closes", removed.view.read(cx.app()).pid());
    if (sessions_.empty()) {
        ui::log::info(kTarget, "app: no session left; the window closes");
        cx.app().remove_window(window.id());
        return;
    }
    std::size_t n = sessions_.size();
    bool was_shown = place == shown_;
    if (place < shown_ || shown_ == n) --shown_;
    if (was_shown) {
        select(shown_, window, cx);
    } else {
        cx.notify();
    }
}

void Workspace::retitle(ui::Window& window) {
    std::string wanted = shown_ < sessions_.size() ? sessions_[shown_].heading() : std::string("NUVOTerminal");
    if (title_ == wanted) return;
    ui::log::debug(kTarget, "app: the title is {}", common::quoted(wanted));
    title_ = wanted;
    if (auto* pw = window.platform_window()) pw->set_title(wanted);
}

std::optional<std::size_t> Workspace::place_of(ui::EntityId view) const {
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].view.id() == view) return i;
    }
    return std::nullopt;
}

void Workspace::look_again(ui::EntityId view, ui::Context<Workspace>& cx) {
    auto place = place_of(view);
    if (!place) return;
    Session& session = sessions_[*place];
    const sessions::Noted before = session.noted;
    session.note(cx.clock().now(), cx.app());
    if (session.noted != before) cx.notify();
}

void Workspace::publish_looks(ui::Context<Workspace>& cx) {
    std::vector<std::optional<sessions::SessionLook>> now;
    now.reserve(sessions_.size());
    for (const Session& session : sessions_) now.push_back(session.looks(cx.app()));
    looks_.update(cx.app(), [&](sessions::Looks& looks, ui::Context<sessions::Looks>& lcx) {
        if (looks.sessions == now) return;
        looks.sessions = std::move(now);
        lcx.notify();
    });
}

void Workspace::panels_show(const Session& shown, ui::Context<Workspace>& cx) {
    const std::filesystem::path& folder = shown.folder;
    const ui::log::Session session{shown.pid};
    files_.update(cx.app(), [&](files::Files& f, ui::Context<files::Files>& fcx) { f.show(folder, session, fcx); });
    git_.update(cx.app(), [&](git::GitPanel& g, ui::Context<git::GitPanel>& gcx) { g.show(folder, session, gcx); });
}

}  // namespace nuvoterminal::workspace
