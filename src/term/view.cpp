/*
 * Builds a terminal view around a started session and keeps it in step with focus, settings, grid
 * size and the caret's blink. make spawns the pump and blink tasks and registers the focus and
 * settings callbacks; the tasks and focus callbacks reach the view through a weak handle. The
 * emulator lock is held in short scopes, to copy values out or set options, and is released before
 * the view goes on to other work.
 */
#include "src/term/view.h"

#include <chrono>

#include "src/settings/store.h"
#include "src/term/frame.h"
#include "ui/app/log.h"
#include "ui/app/window.h"
#include "vt/modes.h"

namespace nuvoterminal::term::view {

namespace {

constexpr auto kBlinkInterval = std::chrono::milliseconds(600);

ui::Task<void> blink_loop(ui::WeakEntity<TerminalView> self, ui::AsyncApp cx) {
    for (;;) {
        co_await cx.timer(kBlinkInterval);
        auto alive = self.update(cx, [](TerminalView& v, ui::Context<TerminalView>& c) { v.blink_tick(c); });
        // A failed update means the view is gone; the task ends here instead of ticking for
        // nothing.
        if (!alive) co_return;
    }
}

// Drains the session's channel in batches: whatever queued while the UI thread
// was busy is applied in one update with one re-render.
ui::Task<void> pump_loop(ui::Receiver<pty::PtyEvent> events, ui::WeakEntity<TerminalView> self, ui::AsyncApp cx) {
    // recv suspends until an event comes, while try_recv takes what is already queued without
    // waiting. A none from recv ends the pump.
    while (auto first = co_await events.recv()) {
        std::vector<pty::PtyEvent> batch;
        batch.push_back(std::move(*first));
        while (auto more = events.try_recv()) batch.push_back(std::move(*more));
        auto alive =
            self.update(cx, [&batch](TerminalView& v, ui::Context<TerminalView>& c) { v.apply(std::move(batch), c); });
        if (!alive) co_return;
    }
}

}  // namespace

TerminalView TerminalView::make(pty::Pty pty, ui::Receiver<pty::PtyEvent> events, ui::Window& window,
                                ui::Context<TerminalView>& cx) {
    std::size_t columns = 0, rows = 0;
    {
        // The guard lives in its own block so that the lock is released before pty is moved into
        // the view.
        auto term = pty.term()->lock();
        columns = term->columns();
        rows = term->screen_lines();
    }
    TerminalView view(std::move(pty), ui::FocusHandle().tab_stop(true));
    view.columns_ = columns;
    view.rows_ = rows;

    // The view stores the subscriptions made below, so a strong handle in their callbacks would
    // let the view keep itself alive.
    auto self = cx.weak_entity();
    auto refocus = [self](ui::Window& w, ui::App& app) {
        (void)self.update(app, [&w](TerminalView& v, ui::Context<TerminalView>& c) { v.refocus(w, c); });
    };
    view.subscriptions_.push_back(window.on_focus_in(view.focus_, refocus));
    view.subscriptions_.push_back(window.on_focus_out(view.focus_, refocus));
    // Window activation reaches the view through its render (the window
    // re-renders on activation), which calls refocus when the state differs.

    view.pump_task_ = cx.spawn([events = std::move(events)](ui::WeakEntity<TerminalView> s, ui::AsyncApp acx) mutable {
        return pump_loop(std::move(events), std::move(s), std::move(acx));
    });
    view.blink_task_ = cx.spawn(
        [](ui::WeakEntity<TerminalView> s, ui::AsyncApp acx) { return blink_loop(std::move(s), std::move(acx)); });

    view.settings_observer_ =
        cx.template observe_global<settings::store::SettingsStore>([](TerminalView& v, ui::Context<TerminalView>& c) {
            const auto& settings = settings::store::SettingsStore::get(c.app()).settings();
            {
                auto term = v.pty_.term()->lock();
                term->set_options(frame::emulator_options(settings));
            }
            // The new options may have changed the grid, so an open find searches again without
            // jumping to another match.
            v.search(false, c);
            c.notify();
        });
    return view;
}

bool TerminalView::fit(std::size_t columns, std::size_t rows) {
    vt::WindowSize size = pty::fit(columns, rows, cell_width_, cell_height_);
    // Compares the size pty::fit returned, not the one asked for, so a request that comes out at
    // the current size causes no resize.
    if (size.columns == columns_ && size.lines == rows_) return false;
    columns_ = size.columns;
    rows_ = size.lines;
    pty_.resize(columns_, rows_, cell_width_, cell_height_);
    ui::log::debug(kTarget, "terminal {}: {} by {}", pid(), columns_, rows_);
    return true;
}

bool TerminalView::fit(std::size_t columns, std::size_t rows, ui::Context<TerminalView>& cx) {
    if (!fit(columns, rows)) return false;
    search(false, cx);
    return true;
}

void TerminalView::refocus(ui::Window& window, ui::Context<TerminalView>& cx) {
    window_active_ = window.is_active();
    bool focused = focus_.is_focused(window);
    // Both must hold: switching to another window counts as losing focus even though the view
    // keeps it within its own window.
    bool state = focused && window_active_;
    if (state == focus_reported_) {
        cx.notify();
        return;
    }
    // Recorded even when the program did not ask for reports. One that turns the mode on later
    // hears of the next change, not of this one.
    focus_reported_ = state;
    bool reports = false;
    {
        auto term = pty_.term()->lock();
        reports = term->mode().has(vt::Mode::FocusInOut);
    }
    ui::log::debug(kTarget, "terminal {}: focus {}{}", pid(), state ? "in" : "out", reports ? ", reported" : "");
    if (reports) (void)pty_.sender().input(std::string_view(state ? "\x1b[I" : "\x1b[O"));
    cx.notify();
}

void TerminalView::blink_tick(ui::Context<TerminalView>& cx) {
    if (!blinking_) return;
    caret_on_ = !caret_on_;
    cx.notify();
}

void TerminalView::painted(ui::Point origin, ui::Size cell, std::optional<ui::Bounds> caret) {
    grid_origin_ = origin;
    grid_cell_ = cell;
    // Without a caret the last bounds stay, so caret_bounds() still answers with the last known
    // place.
    if (caret && !(*caret == caret_bounds_)) {
        ui::log::trace("nuvoterminal::term::paint", "terminal {}: the caret moves to {},{} {}x{}", pid(),
                       caret->origin.x, caret->origin.y, caret->size.width, caret->size.height);
        caret_bounds_ = *caret;
    }
}

}  // namespace nuvoterminal::term::view
