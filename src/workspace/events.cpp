/*
 * Turns what a terminal view reports into changes to its session, and finds the session that a
 * pressed notice belongs to. An event arrives with its view's id, which is looked up as a place;
 * an exit closes that session, and the other events update its fields, after which the title and
 * the window are refreshed. A shown session passes a new folder straight to the side panels, while
 * a hidden one collects marks that `select` clears.
 */
#include "src/workspace/events.h"

#include "common/escape.h"
#include "common/overloaded.h"
#include "src/workspace/workspace.h"
#include "ui/base/log.h"
#include "ui/desktop/process.h"
#include "ui/element/window.h"

namespace nuvoterminal::workspace {

void Workspace::session_event(ui::EntityId view, const term::TerminalEvent& event, ui::Window& window,
                              ui::Context<Workspace>& cx) {
    auto place = place_of(view);
    if (!place) return;  // closed meanwhile
    Session& session = sessions_[*place];
    const bool is_shown = *place == shown_;
    const std::size_t position = *place + 1;
    namespace ev = term::view::events;
    // Handled before the visit because `close` erases the session, after which `session` no longer
    // refers to it. `close` also does its own selecting and notifying, hence the return.
    if (const auto* exited = std::get_if<ev::Exited>(&event)) {
        ui::log::info(events::kTarget, "app: session {}'s program ended, {}", session.view.read(cx.app()).pid(),
                      ui::desktop::ExitStatus(exited->status).text());
        close(*place, window, cx);
        return;
    }
    std::visit(common::Overloaded{
                   [&](const ev::Title& t) {
                       ui::log::debug(events::kTarget, "app: session {}'s program names it {}", position,
                                      common::quoted(t.text));
                       session.title = t.text;
                   },
                   [&](const ev::Folder& f) {
                       session.folder = f.path;
                       session.reports_folder = true;
                       // A hidden session only stores its folder; `select` hands it to the panels
                       // later.
                       if (is_shown) panels_show(session, cx);
                   },
                   [&](const ev::Bell&) {
                       if (is_shown) return;
                       // Repeated bells are logged once, until `select` clears the mark.
                       if (!session.bell) ui::log::debug(events::kTarget, "app: a bell in hidden session {}", position);
                       session.bell = true;
                   },
                   [&](const ev::Status& s) {
                       if (is_shown || s.state != term::status::State::Blocked) return;
                       ui::log::debug(events::kTarget, "app: hidden session {} waits", position);
                       session.waits = true;
                   },
                   [](const ev::Exited&) {},
               },
               event);
    if (is_shown) retitle(window);
    cx.notify();
}

bool Workspace::pressed(std::string_view id, ui::Window& window, ui::Context<Workspace>& cx) {
    using term::notices::Pressed;
    for (std::size_t place = 0; place < sessions_.size(); ++place) {
        Pressed outcome = sessions_[place].view.update(
            cx.app(), [&](term::TerminalView& v, ui::Context<term::TerminalView>& vcx) { return v.pressed(id, vcx); });
        // Not this session's notice, so the next is asked. Any other outcome ends the search, and
        // `Front` also raises the window and shows the session.
        if (outcome == Pressed::Elsewhere) continue;
        if (outcome == Pressed::Front) {
            if (auto* pw = window.platform_window()) pw->activate();
            select(place, window, cx);
        }
        return true;
    }
    return false;
}

}  // namespace nuvoterminal::workspace
