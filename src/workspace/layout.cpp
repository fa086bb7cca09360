// The main window's content: the column shell with the sessions column, the
// shown terminal and the right column, inside the focus scope, the resize
// border and the root that carries the key context and the action handlers.
#include <chrono>
#include <memory>
#include <optional>

#include "components/buttons/icon_button.h"
#include "components/buttons/segmented.h"
#include "components/lists/item.h"
#include "components/primitives/focus.h"
#include "components/shell/columns.h"
#include "components/shell/frame.h"
#include "components/theme/theme.h"
#include "src/menus/menus.h"
#include "src/services/notice_cards.h"
#include "src/services/notices.h"
#include "src/sessions/orb.h"
#include "src/settings/store.h"
#include "src/workspace/actions.h"
#include "src/workspace/columns.h"
#include "src/workspace/handlers.h"
#include "src/workspace/keys.h"
#include "src/workspace/workspace.h"
#include "ui/app/async_app.h"
#include "ui/app/listener.h"
#include "ui/app/view.h"
#include "ui/base/log.h"
#include "ui/desktop/folders.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace nuvoterminal::workspace {

ui::Clock::duration tick_wait(ui::Clock::duration since_start) {
    const auto grid = std::chrono::duration_cast<std::chrono::nanoseconds>(sessions::orb::kTick);
    const auto r = std::chrono::duration_cast<std::chrono::nanoseconds>(since_start) % grid;
    return grid + std::chrono::milliseconds(2) - r;
}

namespace {

using nuvo_component::buttons::icon_button::IconButton;
using nuvo_component::primitives::icon::IconName;
namespace columns = nuvo_component::shell::columns;

constexpr float kMinWidth = 160.0f;
constexpr float kMaxWidth = 960.0f;

// Runs `f` on the workspace when it still exists.
template <class F>
void with(const ui::WeakEntity<Workspace>& self, ui::App& app, F&& f) {
    if (auto ws = self.upgrade()) ws->update(app, std::forward<F>(f));
}

ui::Task<void> tick(ui::WeakEntity<Workspace> self, ui::AsyncApp cx) {
    for (;;) {
        co_await cx.timer(tick_wait(sessions::orb::clock(cx.clock().now())));
        auto drawn = self.update(cx, [](Workspace&, ui::Context<Workspace>& c) { c.notify(); });
        if (!drawn) co_return;  // the workspace is gone
    }
}

// The window's own notices over the terminal pane, on a layer above it: they
// take no room from the terminal, whose grid keeps its size while they come
// and go. They stand along the pane's edge away from the caret (`edge`),
// newest nearest to it, and keep clear of the band along that edge where the
// label of a hovered link's address shows.
std::optional<ui::AnyElement> notices(ui::WindowId window, term::view::Edge edge, ui::App& app) {
    const bool top = edge == term::view::Edge::Top;
    auto cards = services::notice_cards(window, true, top ? services::Newest::Top : services::Newest::Bottom, app);
    if (!cards) return std::nullopt;
    // The label's band and a gap as wide as the one between the notices.
    const ui::Length off_edge = ui::px(term::view::kLinkLabelReach + 8);
    ui::Div over;
    over.absolute().left(ui::px(0)).right(ui::px(0)).p(ui::rems(0.75f)).flex_col().items_center();
    if (top) {
        over.top(ui::px(0)).pt(off_edge);
    } else {
        over.bottom(ui::px(0)).pb(off_edge);
    }
    over.child(std::move(*cards));
    return ui::AnyElement(std::move(over));
}

// A cached view's node in its parent: it fills the place it is given, so its
// size never follows what it draws.
ui::LayoutStyle filling() {
    ui::LayoutStyle style;
    style.width = ui::full();
    style.height = ui::full();
    return style;
}

}  // namespace

void Workspace::pace(ui::Clock::time_point now, ui::Context<Workspace>& cx) {
    bool moving = false;
    for (const Session& session : sessions_) moving = sessions::moves(session.noted, now) || moving;
    const bool wanted = moving && settings::store::SettingsStore::get(cx.app()).settings().show_sessions;
    if (wanted && !tick_task_) {
        ui::log::debug(kTarget, "app: status marks {}", "move");
        tick_task_ = cx.spawn(
            [](ui::WeakEntity<Workspace> self, ui::AsyncApp acx) { return tick(std::move(self), std::move(acx)); });
    } else if (!wanted && tick_task_) {
        ui::log::debug(kTarget, "app: status marks {}", "rest");
        tick_task_.reset();
    }
}

ui::AnyElement SessionList::render(ui::Window&, ui::Context<SessionList>& cx) {
    auto owner = owner_.upgrade();
    if (!owner) return ui::AnyElement(ui::div());
    // Read, not observed by hand: the window renders the list again whenever the workspace notifies.
    return owner->read(cx.app()).rows(owner_, cx.app());
}

ui::AnyElement Workspace::rows(const ui::WeakEntity<Workspace>& self, ui::App& app) const {
    std::optional<std::filesystem::path> home;
    if (auto folders = ui::desktop::folders()) home = folders->home;
    auto calls = std::make_shared<const sessions::RowCalls>(sessions::RowCalls{
        .select =
            [self](std::size_t place, ui::Window& w, ui::App& a) {
                with(self, a, [&](Workspace& ws, ui::Context<Workspace>& c) { ws.select(place, w, c); });
            },
        .rename =
            [self](std::size_t place, ui::Window& w, ui::App& a) {
                with(self, a, [&](Workspace& ws, ui::Context<Workspace>& c) { ws.rename(place, w, c); });
            },
        .close =
            [self](std::size_t place, ui::Window& w, ui::App& a) {
                with(self, a, [&](Workspace& ws, ui::Context<Workspace>& c) { ws.close(place, w, c); });
            },
        .cancel_rename =
            [self](ui::EntityId view, ui::Window& w, ui::App& a) {
                with(self, a, [&](Workspace& ws, ui::Context<Workspace>& c) { ws.end_rename(view, false, w, c); });
            },
    });
    nuvo_component::lists::item::List list;
    for (std::size_t place = 0; place < sessions_.size(); ++place) {
        list.child(sessions::row(calls, place, sessions_[place], place == shown_, home, now_, app));
    }
    ui::Div scroller = ui::div();
    scroller.id("sessions").size_full().overflow_y_scroll().p(ui::rems(0.5f)).child(std::move(list));
    return ui::AnyElement(std::move(scroller));
}

ui::AnyElement Workspace::render(ui::Window& window, ui::Context<Workspace>& cx) {
    const ui::Clock::time_point now = cx.clock().now();
    now_ = now;
    pace(now, cx);
    const settings::Settings& s = settings::store::SettingsStore::get(cx.app()).settings();
    const auto& theme = nuvo_component::theme::ActiveTheme::theme(cx.app());
    const auto& palette = theme.palette;
    const ui::WeakEntity<Workspace> self = cx.weak_entity();
    const bool has_shown = shown_ < sessions_.size();

    ui::AnyElement toggle_sessions(column_toggle(self, "toggle-sessions", IconName::PanelLeft,
                                                 toggle_tooltip(s.show_sessions, "sessions"),
                                                 [](settings::Settings& x) { x.show_sessions = !x.show_sessions; }));
    ui::AnyElement toggle_panel(ui::div().flex_row().items_center().child(
        column_toggle(self, "toggle-panel", IconName::PanelRight, toggle_tooltip(s.show_panel, "Git and Files"),
                      [](settings::Settings& x) { x.show_panel = !x.show_panel; })));

    columns::ShellColumn terminal("terminal");
    terminal.title(has_shown ? sessions_[shown_].heading() : std::string("NUVOTerminal"));
    if (!s.show_sessions) terminal.leading(std::move(toggle_sessions));
    // Linux has no menu bar: the menus open from here.
    terminal.action(menus::button(window, cx.app()));
    if (!s.show_panel) terminal.action(std::move(toggle_panel));
    if (has_shown) terminal.child(ui::AnyElement(ui::view(sessions_[shown_].view).cached(filling())));
    // The terminal is read only while the window says something: reading it
    // draws the workspace again with each of its frames, so that the notices
    // follow its caret, and without notices a frame of the terminal alone
    // leaves the workspace as it was.
    const auto edge = has_shown && !services::Notices::shown_in(cx.app(), window.id(), true).empty()
                          ? sessions_[shown_].view.read(cx.app()).quiet_edge()
                          : term::view::Edge::Bottom;
    if (auto said = notices(window.id(), edge, cx.app())) terminal.child(std::move(*said));

    columns::ColumnShell shell("workspace");
    shell.translucent(blur_.applied != ui::WindowBackground::Opaque);

    if (s.show_sessions) {
        IconButton add("new-session", IconName::Plus);
        add.tooltip("New session").on_click(cx.listener(&Workspace::new_session));
        columns::ShellColumn column("sessions");
        column.leading(std::move(toggle_sessions))
            .action(std::move(add))
            .resizable(pending_sessions_width_.value_or(s.sessions_width), kMinWidth, kMaxWidth,
                       cx.listener(&Workspace::drag, Side::Sessions))
            .child(ui::AnyElement(ui::view(list_).cached(filling())));
        shell.column(std::move(column));
    }
    shell.column(std::move(terminal));

    if (s.show_panel) {
        const bool files_tab = s.panel == settings::PanelTab::Files;
        nuvo_component::buttons::segmented::SegmentedControl tabs("panel-tab", files_tab ? "files" : "git");
        tabs.size(nuvo_component::buttons::button::Size::Small)
            .segment("git", "Git")
            .segment("files", "Files")
            .on_change([](const std::string& value, ui::Window&, ui::App& app) { show_tab(value, app); });
        columns::ShellColumn panel("panel");
        panel.action(std::move(toggle_panel))
            .resizable(pending_panel_width_.value_or(s.panel_width), kMinWidth, kMaxWidth,
                       cx.listener(&Workspace::drag, Side::Panel))
            .child(ui::div().flex_row().items_center().p(ui::rems(0.5f)).child(std::move(tabs)));
        if (has_shown && !sessions_[shown_].reports_folder) {
            // Aligned with the panels' captions below it.
            panel.child(ui::div()
                            .padding_x(ui::rems(0.5f))
                            .pb(ui::rems(0.5f))
                            .text_size(ui::rems(0.75f * theme.text_scale))
                            .text_color(palette.text_muted)
                            .child("This shell reports no folder."));
        }
        // Both panels stay in the tree so that switching tabs keeps their state.
        ui::Div git_area = ui::div();
        git_area.id("git-area").flex_grow().min_h(ui::px(0)).child(ui::AnyElement(ui::view(git_).cached(filling())));
        ui::Div files_area = ui::div();
        files_area.id("files-area")
            .flex_grow()
            .min_h(ui::px(0))
            .child(ui::AnyElement(ui::view(files_).cached(filling())));
        if (files_tab) {
            git_area.hidden();
        } else {
            files_area.hidden();
        }
        panel.child(std::move(git_area)).child(std::move(files_area));
        shell.column(std::move(panel));
    }

    nuvo_component::primitives::focus::FocusScope scope(focus_);
    scope.size_full().child(std::move(shell));

    nuvo_component::shell::frame::ResizeBorder border;
    border.transparent(blur_.applied != ui::WindowBackground::Opaque).child(std::move(scope));

    ui::Div body = ui::div();
    body.size_full().child(std::move(border));
    ActionRoot root(kContext, ui::AnyElement(menus::window_actions(std::move(body))));
    root.on_action<ToggleSessions>([self](const ToggleSessions&, ui::DispatchControl&, ui::Window&, ui::App& app) {
            with(self, app, [](Workspace& w, ui::Context<Workspace>& c) {
                w.toggle([](settings::Settings& x) { x.show_sessions = !x.show_sessions; }, c);
            });
        })
        .on_action<TogglePanel>([self](const TogglePanel&, ui::DispatchControl&, ui::Window&, ui::App& app) {
            with(self, app, [](Workspace& w, ui::Context<Workspace>& c) {
                w.toggle([](settings::Settings& x) { x.show_panel = !x.show_panel; }, c);
            });
        })
        .on_action<NewSession>([self](const NewSession&, ui::DispatchControl&, ui::Window& win, ui::App& app) {
            with(self, app, [&](Workspace& w, ui::Context<Workspace>& c) { w.new_session(win, c); });
        })
        .on_action<CloseSession>([self](const CloseSession&, ui::DispatchControl&, ui::Window& win, ui::App& app) {
            with(self, app, [&](Workspace& w, ui::Context<Workspace>& c) { w.close(w.shown(), win, c); });
        })
        .on_action<NextSession>([self](const NextSession&, ui::DispatchControl&, ui::Window& win, ui::App& app) {
            with(self, app, [&](Workspace& w, ui::Context<Workspace>& c) {
                std::size_t n = w.sessions().size();
                if (n > 0) w.select((w.shown() + 1) % n, win, c);
            });
        })
        .on_action<PreviousSession>(
            [self](const PreviousSession&, ui::DispatchControl&, ui::Window& win, ui::App& app) {
                with(self, app, [&](Workspace& w, ui::Context<Workspace>& c) {
                    std::size_t n = w.sessions().size();
                    if (n > 0) w.select((n + w.shown() - 1) % n, win, c);
                });
            })
        .on_action<LastSession>([self](const LastSession&, ui::DispatchControl&, ui::Window& win, ui::App& app) {
            with(self, app, [&](Workspace& w, ui::Context<Workspace>& c) {
                // With no session this is place 0, which select ignores.
                w.select(w.sessions().empty() ? 0 : w.sessions().size() - 1, win, c);
            });
        })
        .on_action<SelectSession>(
            [self](const SelectSession& a, ui::DispatchControl& control, ui::Window& win, ui::App& app) {
                auto ws = self.upgrade();
                if (!ws || a.index >= ws->read(app).sessions().size()) {
                    // Past the last session the key goes on to the terminal, which may send it to the program.
                    control.propagate();
                    return;
                }
                ws->update(app, [&](Workspace& w, ui::Context<Workspace>& c) { w.select(a.index, win, c); });
            });
    return ui::AnyElement(std::move(root));
}

}  // namespace nuvoterminal::workspace
