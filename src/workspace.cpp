/*
 * Holds the window's terminal sessions and shows one of them at a time. `sessions_` keeps them in
 * order and `shown_` is the place of the visible one; select() moves it, and close() corrects it
 * when places shift. A new session is spawned, appended by add() and then shown by select().
 * Events from each terminal view come to session_event(), which updates that session's record and
 * closes it when its program ends. render() draws the shown view over the theme's background.
 */
#include "src/workspace.h"

#include "src/settings/store.h"
#include "src/term/frame.h"
#include "src/term/shell.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "ui/app/log.h"
#include "ui/app/window.h"
#include "ui/desktop/folders.h"
#include "ui/element/div.h"
#include "ui/element/view.h"

namespace nuvoterminal::workspace {

namespace {

constexpr const char* kApp = "nuvoterminal::app";

// Joins several lambdas into one visitor for std::visit. The using line puts their call operators
// into one overload set; without it the call would be ambiguous.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The right column's panels (Files, Git) follow the shown session's folder.
// They are not part of this window yet; the seam only logs where they would go.
void panels_show(const std::filesystem::path& folder) {
    ui::log::debug(kTarget, "workspace: the right column would show {}", folder.string());
}

}  // namespace

// A name wins over the title, so a title sent by the program changes nothing here while a name is
// set. With both empty the application's name stands in.
std::string Session::label() const {
    if (!name.empty()) return name;
    if (!title.empty()) return title;
    return "NUVOTerminal";
}

// Builds the workspace around a program that is already spawned. The callbacks keep a bare pointer
// to the window, so the window must outlive them.
Workspace Workspace::make(term::pty::Spawned first, term::pty::Launch launch, ui::Window& window,
                          ui::Context<Workspace>& cx) {
    Workspace ws(ui::FocusHandle{});
    const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
    ws.blur_.applied = blur::appearance(settings);
    if (ws.blur_.applied == ui::WindowBackground::Blurred) blur::linux_desktop::blur(window);
    ui::Window* w = &window;
    // render() takes theme and opacity from the settings, so a change to them needs a redraw as
    // well as the new blur.
    ws.settings_watch_ = cx.template observe_global<settings::store::SettingsStore>(
        [w](Workspace& self, ui::Context<Workspace>& c) {
            self.blur_.follow(*w, settings::store::SettingsStore::get(c.app()).settings());
            c.notify();
        });
    ws.add(std::move(first), launch, window, cx);
    // The first select runs once the workspace is the window's root: focus and title need the entity.
    cx.defer([w](Workspace& self, ui::Context<Workspace>& c) { self.select(0, *w, c); });
    return ws;
}

void Workspace::add(term::pty::Spawned spawned, const term::pty::Launch& launch, ui::Window& window,
                    ui::Context<Workspace>& cx) {
    // Read now, because the view's builder moves `pty` away.
    uint32_t pid = spawned.pty.pid();
    ui::Window* w = &window;
    // The builder holds `spawned` by reference and moves out of it, so it has to run before this
    // call returns.
    auto view = cx.app().new_entity<term::TerminalView>(
        [&spawned, w](ui::Context<term::TerminalView>& vcx) {
            return term::TerminalView::make(std::move(spawned.pty), std::move(spawned.events), *w, vcx);
        });
    ui::EntityId id = view.id();
    // The subscription remembers the view's id and not its place, since places shift when an
    // earlier session closes.
    auto events = cx.template subscribe<term::TerminalEvent>(
        view, [w, id](Workspace& self, ui::Entity<term::TerminalView>, const term::TerminalEvent& event,
                      ui::Context<Workspace>& c) { self.session_event(id, event, *w, c); });
    ui::log::info(kApp, "app: session {} opens in {}", pid, launch.folder);
    // Appends only: `shown_` stays as it is, and the caller selects the session afterwards. The
    // record holds the event subscription beside the view, so both go when the session does.
    sessions_.push_back(Session{.title = {},
                                .name = {},
                                .folder = launch.folder,
                                .view = std::move(view),
                                .events = std::move(events),
                                .reports_folder = launch.reports_folder});
}

// Each step that can fail logs and returns before `sessions_` is touched, so a failure leaves the
// window as it was.
void Workspace::new_session(ui::Window& window, ui::Context<Workspace>& cx) {
    auto folders = ui::desktop::folders();
    if (!folders) {
        ui::log::error(kApp, "app: no home folder, so no new session");
        return;
    }
    const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
    std::string start = folders->home;
    // The shown session's last known folder replaces the home folder when the settings ask for it.
    // The range test covers a `shown_` that names no session.
    if (settings.start_in == settings::StartIn::Session && shown_ < sessions_.size()) {
        start = sessions_[shown_].folder.string();
    }
    // Shell integration is optional: without the global, the launch gets an empty path.
    const auto* integration = cx.app().try_global<term::shell::ShellIntegration>();
    auto launch = term::shell::launch(settings.shell, start, integration ? integration->folder : std::filesystem::path());
    if (!launch) {
        ui::log::error(kApp, "app: no new session: {}", launch.error().alternate());
        return;
    }
    auto spawned = term::pty::spawn(*launch, 80, 24, 8, 16, term::frame::emulator_options(settings));
    if (!spawned) {
        ui::log::error(kApp, "app: no new session: {}", spawned.error().alternate());
        return;
    }
    add(std::move(*spawned), *launch, window, cx);
    select(sessions_.size() - 1, window, cx);
}

// A place past the end is ignored. Selecting the shown place again is allowed, and close() relies
// on it after a removal.
void Workspace::select(std::size_t place, ui::Window& window, ui::Context<Workspace>& cx) {
    if (place >= sessions_.size()) return;
    // Only a different session is hidden. After close() has removed the shown one, `shown_`
    // already equals `place` and there is no old view left to hide.
    if (place != shown_ && shown_ < sessions_.size()) {
        sessions_[shown_].view.update(cx.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>&) {
            v.set_shown(false);
        });
    }
    Session& session = sessions_[place];
    // Showing a session clears its marks, as the user now sees it.
    session.bell = false;
    session.waits = false;
    ui::FocusHandle focus = session.view.update(cx.app(), [](term::TerminalView& v, ui::Context<term::TerminalView>&) {
        v.set_shown(true);
        return v.focus();
    });
    window.focus(focus);
    panels_show(session.folder);
    // Has to come before retitle(), which takes the label of the session at `shown_`.
    shown_ = place;
    ui::log::debug(kApp, "app: session {} shown", place + 1);
    retitle(window);
    cx.notify();
}

void Workspace::close(std::size_t place, ui::Window& window, ui::Context<Workspace>& cx) {
    if (place >= sessions_.size()) return;
    // Moved out before the erase, so the view lives until this method returns and its pid can
    // still be logged.
    Session removed = std::move(sessions_[place]);
    sessions_.erase(sessions_.begin() + static_cast<std::ptrdiff_t>(place));
    ui::log::info(kApp, "app: session {} closes", removed.view.read(cx.app()).pid());
    // Returning here also keeps `shown_` from being lowered below 0 when the last session goes.
    if (sessions_.empty()) {
        ui::log::info(kApp, "app: no session left; the window closes");
        cx.app().remove_window(window.id());
        return;  // the removed session drops here, ending its program
    }
    std::size_t n = sessions_.size();
    // Taken before `shown_` is corrected, as the comparison means nothing afterwards.
    bool was_shown = place == shown_;
    // Take three sessions with place 2 shown. Closing 0 leaves two and lowers `shown_` to 1, the
    // same session. Closing 2 makes `shown_` equal to the count, so it drops to 1, the new last
    // one. With place 1 shown and closed, `shown_` stays and the next session moves into it.
    if (place < shown_ || shown_ == n) --shown_;
    if (was_shown) {
        select(shown_, window, cx);
    } else {
        cx.notify();
    }
}

// `title_` remembers the last title asked for, so programs that send the same title again cause no
// platform call.
void Workspace::retitle(ui::Window& window) {
    std::string wanted = shown_ < sessions_.size() ? sessions_[shown_].label() : std::string("NUVOTerminal");
    if (title_ == wanted) return;
    ui::log::debug(kApp, "app: the title is {:?}", wanted);
    title_ = wanted;
    if (auto* pw = window.platform_window()) pw->set_title(wanted);
}

// Gives nothing when the view's session has already been removed.
std::optional<std::size_t> Workspace::place_of(ui::EntityId view) const {
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].view.id() == view) return i;
    }
    return std::nullopt;
}

// Runs for shown and hidden sessions alike. Each event updates the session's record, but only the
// shown session reaches the window's title or the right column.
void Workspace::session_event(ui::EntityId view, const term::TerminalEvent& event, ui::Window& window,
                              ui::Context<Workspace>& cx) {
    auto place = place_of(view);
    if (!place) return;
    // This reference is good until close() erases the element, so the Exited case must not use it
    // after that call.
    Session& session = sessions_[*place];
    std::visit(Overloaded{
                   [&](const term::view::events::Title& t) {
                       session.title = t.text;
                       if (*place == shown_) retitle(window);
                       cx.notify();
                   },
                   [&](const term::view::events::Folder& f) {
                       session.folder = f.path;
                       session.reports_folder = true;
                       if (*place == shown_) panels_show(session.folder);
                       cx.notify();
                   },
                   [&](const term::view::events::Bell&) {
                       // The mark is for hidden sessions; select() clears it when the session is
                       // shown.
                       if (*place != shown_) session.bell = true;
                       cx.notify();
                   },
                   [&](const term::view::events::Status&) { cx.notify(); },
                   [&](const term::view::events::Exited& e) {
                       // Logged places count from 1, while `place` counts from 0.
                       ui::log::info(kApp, "app: session {} ended with status {}", *place + 1, e.status);
                       close(*place, window, cx);
                   },
               },
               event);
}

ui::AnyElement Workspace::render(ui::Window& window, ui::Context<Workspace>& cx) {
    const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
    themes::Scheme scheme = themes::active(settings, themes::chrome::window_appearance(cx.app()), cx.app());
    ui::Hsla background = scheme.background;
    // The setting replaces the scheme's own alpha. The clamp keeps it in range, so 1.4 becomes
    // 1.0.
    background.a = std::clamp(settings.background_opacity, 0.0f, 1.0f);
    (void)window;
    ui::Div root = ui::div();
    root.size_full().bg(background).track_focus(focus_).key_context("Workspace");
    // Only the shown view is drawn. With no session at `shown_`, the window is plain background.
    if (shown_ < sessions_.size()) root.child(ui::AnyElement(ui::view(sessions_[shown_].view)));
    return ui::AnyElement(std::move(root));
}

bool Workspace::pressed(std::string_view id, ui::Window& window, ui::Context<Workspace>& cx) {
    (void)id, (void)window, (void)cx;
    return false;
}

}  // namespace nuvoterminal::workspace
