#include "src/workspace/workspace.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/escape.h"
#include "src/services/notices.h"
#include "src/settings/store.h"
#include "src/term/paint/frame.h"
#include "src/term/session/shell.h"
#include "src/term/session/unix.h"
#include "ui/app/long_wait.h"
#include "ui/base/log.h"
#include "ui/desktop/folders.h"
#include "ui/desktop/process.h"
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

// What came of a new session's start.
struct SessionStarted {
    term::pty::Launch launch;  // in the folder the session started in
    std::string asked;         // the folder it was asked to start in
    // Which was no folder when looked at: why (`no_folder`).
    std::optional<int> gone;
    std::optional<int> refused;  // or which could not be entered: why (an errno value)
    // Nor could the home folder be, so it did not start: why (an errno value).
    std::optional<int> home_refused;
    // None when it was given up before its program started, or did not start for want of a folder.
    std::optional<ui::Result<term::pty::Spawned>> spawned;
};

namespace {

// The id of the window's notice that new sessions wait for their folders.
constexpr const char* kStartingNotice = "starting";
// The id of the notice of a new session not started, or not where it was asked to.
constexpr const char* kNewSessionNotice = "new-session";

// What a new session starts with, as it was asked for.
struct Asked {
    term::pty::Launch launch;  // in the folder asked for
    std::string home;
    bool look = false;  // the shown session's folder, which may be gone since it was reported
    vt::WindowSize grid;
    vt::Options options;
};

// Why `folder` is no folder to start in, as a look at it finds: ENOENT when
// it is gone, ENOTDIR when something else stands there, or why the look
// failed (an errno value: a mount that went away); none when it is a folder.
std::optional<int> no_folder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found) return ENOENT;
    if (error) return error.value();
    if (!std::filesystem::is_directory(status)) return ENOTDIR;
    return std::nullopt;
}

// Starts the session in its folder, if it still is one, else at home: the
// folder the program last reported may be gone since (removed, or a mount that
// went away), and starting there would fail every time. It starts at home too
// when its folder cannot be entered (it may not, or the folder went after the
// look), and not at all when the home folder cannot be entered either. It
// runs off the UI thread, on a thread that enters the folder itself and
// starts the program there, so that the program does not enter it again: on
// a mount that stopped answering the look and the entering take as long as
// the mount does, and only this thread waits. A session given up meanwhile
// (its window closed, or the program quit) is not started.
SessionStarted start_session(Asked asked, const ui::desktop::StopFlag& given_up) {
    SessionStarted out{.launch = std::move(asked.launch)};
    term::pty::Launch& launch = out.launch;
    out.asked = launch.folder;
    if (asked.look) {
        out.gone = no_folder(launch.folder);
        if (out.gone) launch.folder = asked.home;
    }
    auto entered = term::unix::enter(launch.folder);
    if (entered && *entered && launch.folder != asked.home) {
        out.refused = *entered;
        launch.folder = asked.home;
        entered = term::unix::enter(launch.folder);
    }
    if (!entered) {
        out.spawned.emplace(std::unexpected(std::move(entered.error())));
        return out;
    }
    if (*entered) {
        out.home_refused = *entered;
        return out;
    }
    launch.entered = true;
    if (!given_up.stopped()) {
        out.spawned.emplace(term::pty::spawn(launch, asked.grid.columns, asked.grid.lines, asked.grid.cell_width,
                                             asked.grid.cell_height, std::move(asked.options)));
    }
    term::unix::leave();
    return out;
}

// `start_session` on a thread of its own. Not a lambda of the coroutine
// below: GCC 12 gets the captures of its state wrong there.
ui::Task<SessionStarted> start_apart(const ui::BackgroundExecutor& background, Asked asked,
                                     std::shared_ptr<const ui::desktop::StopFlag> given_up) {
    return background.spawn_apart("session start", [asked = std::move(asked), given_up]() mutable {
        return start_session(std::move(asked), *given_up);
    });
}

// Gives the start up when it goes: with the task that waits for the start,
// however that ends.
struct GiveUp {
    explicit GiveUp(std::shared_ptr<ui::desktop::StopFlag> given_up) : flag(std::move(given_up)) {}
    GiveUp(const GiveUp&) = delete;
    GiveUp& operator=(const GiveUp&) = delete;
    ~GiveUp() { flag->stop(); }
    std::shared_ptr<ui::desktop::StopFlag> flag;
};

// The session starts once the sessions asked for before it in its folder
// have; `done` takes what came of it. `wait` says in the window that it waits,
// should it wait long.
template <class Done>
ui::Task<void> starting(ui::Task<void> before, ui::LongWait wait, Asked asked, ui::AsyncApp acx, Done done) {
    co_await std::move(before);
    const GiveUp give_up(std::make_shared<ui::desktop::StopFlag>());
    auto under_way = start_apart(acx.background(), std::move(asked), give_up.flag);
    SessionStarted started = co_await std::move(under_way);
    wait.end();
    done(std::move(started));
}

// Why the new session is not in `folder`, where it was asked to start, in the
// user's words where the system's code says it plainly.
std::string not_entered(const std::string& folder, int error) {
    const std::string name = services::named(folder);
    switch (error) {
        case EACCES:
        case EPERM: return fmt::format("You may not enter {}, so the new session started in the home folder.", name);
        case ENOENT:
        case ENOTDIR: return fmt::format("{} is gone, so the new session started in the home folder.", name);
        default:
            return fmt::format("The new session could not enter {} ({}), so it started in the home folder.", name,
                               std::strerror(error));
    }
}

// Why the new session is not in `folder`, where it was asked to start, which
// was no folder when looked at (`no_folder`).
std::string not_a_folder(const std::string& folder, int error) {
    switch (error) {
        case ENOENT: return not_entered(folder, error);
        case ENOTDIR:
            return fmt::format("{} is not a folder, so the new session started in the home folder.",
                               services::named(folder));
        default:
            return fmt::format("The new session could not reach {} ({}), so it started in the home folder.",
                               services::named(folder), std::strerror(error));
    }
}

// Why the new session did not start: it could not enter the home folder
// (`start.launch.folder`), nor the folder it was asked to start in.
std::string neither_entered(const SessionStarted& start) {
    const std::string home = services::named(start.launch.folder);
    const std::optional<int> asked = start.gone ? start.gone : start.refused;
    if (!asked || start.asked == start.launch.folder) {
        return fmt::format("The new session could not enter the home folder {} ({}), so NUVOTerminal did not start it.",
                           home, std::strerror(*start.home_refused));
    }
    return fmt::format(
        "The new session could enter neither {} ({}) nor the home folder {} ({}), so NUVOTerminal did not start it.",
        services::named(start.asked), std::strerror(*asked), home, std::strerror(*start.home_refused));
}

// Says in the window that a new session was not started, and why.
void not_started(ui::App& app, std::string why) {
    services::Notices::say(app, kNewSessionNotice, "Not started", std::move(why));
}

// Numbers the new sessions asked for, for the notice that tells of those that wait.
uint64_t asked_for = 0;

}  // namespace

void Workspace::new_session(ui::Window& window, ui::Context<Workspace>& cx) {
    auto folders = ui::desktop::folders();
    if (!folders) {
        ui::log::error(kTarget, "app: no home folder, so no new session");
        return;
    }
    const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
    const bool in_shown = settings.start_in == settings::StartIn::Session && shown_ < sessions_.size();
    std::string folder = in_shown ? sessions_[shown_].folder.string() : folders->home;
    if (starting_.full()) {
        ui::log::error(kTarget, "app: no new session: {} new sessions asked for before it still wait for their folders",
                       starting_.waiting());
        not_started(cx.app(),
                    "The new sessions asked for before it still wait for their folders, so NUVOTerminal does not "
                    "start this one.");
        return;
    }
    const auto* integration = cx.app().try_global<term::shell::ShellIntegration>();
    auto launch =
        term::shell::launch(settings.shell, folder, integration ? integration->folder : std::filesystem::path());
    if (!launch) {
        ui::log::error(kTarget, "app: no new session: {}", launch.error().alternate());
        not_started(cx.app(), settings.shell.empty()
                                  ? "NUVOTerminal cannot find your login shell, so it does not start the new session."
                                  : fmt::format("NUVOTerminal cannot run the shell {}, so it does not start the new "
                                                "session.",
                                                services::named(settings.shell)));
        return;
    }
    // Sessions share the window's terminal area: the new one starts at the
    // size the shown one was laid out at.
    vt::WindowSize grid{24, 80, 8, 16};
    if (shown_ < sessions_.size()) grid = sessions_[shown_].view.read(cx.app()).grid_size();
    Asked asked{.launch = std::move(*launch),
                .home = folders->home,
                .look = in_shown,
                .grid = grid,
                .options = term::frame::emulator_options(settings)};
    const uint64_t number = ++asked_for;
    ui::LongWait wait(
        cx.app(),
        ui::WaitWord{.say =
                         [number, folder](ui::App& app) {
                             services::Notices::waits(app, kStartingNotice, number, "Starting",
                                                      fmt::format("The new session waits for its folder {} to answer.",
                                                                  services::named(folder)));
                         },
                     .unsay = [number](ui::App& app) { services::Notices::waited(app, kStartingNotice, number); }});
    starting_.queue(folder, [&](ui::Task<void> before) {
        return cx.spawn([before = std::move(before), wait = std::move(wait), asked = std::move(asked), folder,
                         id = window.id()](ui::WeakEntity<Workspace> self, ui::AsyncApp acx) mutable {
            auto done = [self, acx, id, folder](SessionStarted started) mutable {
                (void)self.update(acx, [&](Workspace& ws, ui::Context<Workspace>& c) {
                    ws.starting_.ended(folder);
                    if (auto w = c.app().window(id)) ws.started(std::move(started), *w, c);
                });
            };
            return starting(std::move(before), std::move(wait), std::move(asked), acx, std::move(done));
        });
    });
}

void Workspace::started(SessionStarted start, ui::Window& window, ui::Context<Workspace>& cx) {
    if (start.gone == ENOENT) {
        ui::log::warn(kTarget, "app: {} is gone, so the new session starts in the home folder",
                      common::escaped(start.asked));
    } else if (start.gone) {
        ui::log::warn(kTarget, "app: the new session cannot start in {}: {}, so it starts in the home folder",
                      common::escaped(start.asked), ui::os_error(*start.gone));
    }
    if (start.refused) {
        ui::log::warn(kTarget, "app: the new session cannot enter {}: {}, so it starts in the home folder",
                      common::escaped(start.asked), ui::os_error(*start.refused));
    }
    if (start.home_refused) {
        ui::log::error(kTarget, "app: no new session: it cannot enter the home folder {}: {}",
                       common::escaped(start.launch.folder), ui::os_error(*start.home_refused));
        not_started(cx.app(), neither_entered(start));
        return;
    }
    if (!start.spawned) return;
    if (!*start.spawned) {
        const ui::Error& error = start.spawned->error();
        ui::log::error(kTarget, "app: no new session: {}", error.alternate());
        not_started(cx.app(), error.os_code() ? fmt::format("NUVOTerminal could not start the new session ({}).",
                                                            std::strerror(*error.os_code()))
                                              : "NUVOTerminal could not start the new session.");
        return;
    }
    if (start.gone) {
        services::Notices::say(cx.app(), kNewSessionNotice, "Started in the home folder",
                               not_a_folder(start.asked, *start.gone));
    }
    if (start.refused) {
        services::Notices::say(cx.app(), kNewSessionNotice, "Started in the home folder",
                               not_entered(start.asked, *start.refused));
    }
    add(std::move(**start.spawned), start.launch, window, cx);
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
