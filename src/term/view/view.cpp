// The view's own work: it is built around a started session and composes its
// parts, fits the grid, follows focus, and applies the pump's batches.
#include "src/term/view/view.h"

#include <chrono>
#include <cstdint>
#include <variant>

#include "common/utf8.h"
#include "src/services/services.h"
#include "src/settings/store.h"
#include "src/term/paint/frame.h"
#include "src/term/view/view_host.h"
#include "src/term/view/zoom.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"
#include "vt/modes.h"
#include "vt/term.h"

namespace nuvoterminal::term::view {

namespace {

ui::Task<void> blink_loop(ui::WeakEntity<TerminalView> self, ui::AsyncApp cx,
                          std::function<void(TerminalView&, ui::Context<TerminalView>&)> tick) {
    for (;;) {
        co_await cx.timer(caret::kBlinkInterval);
        if (!self.update(cx, tick)) co_return;
    }
}

ui::Task<void> after(ui::WeakEntity<TerminalView> self, ui::AsyncApp cx, ui::Clock::duration wait,
                     std::function<void(TerminalView&, ui::Context<TerminalView>&)> then) {
    co_await cx.timer(wait);
    (void)self.update(cx, then);
}

}  // namespace

TerminalView::TerminalView(pty::Pty pty, ui::FocusHandle focus)
    : pty_(std::move(pty)),
      focus_(std::move(focus)),
      pump_(pty_.pid()),
      notices_(pty_.pid()),
      keyboard_(pty_.pid()),
      find_(pty_.term(), pty_.pid()) {}

TerminalView TerminalView::make(pty::Pty pty, outbox::Reader events, ui::Window& window,
                                ui::Context<TerminalView>& cx) {
    std::size_t columns = 0, rows = 0;
    {
        auto term = pty.term()->lock();
        columns = term->columns();
        rows = term->screen_lines();
    }
    TerminalView view(std::move(pty), ui::FocusHandle().tab_stop(true));
    view.columns_ = columns;
    view.rows_ = rows;

    auto refocus = cx.listener(&TerminalView::refocus);
    view.subscriptions_.push_back(window.focus_order().on_focus_in(view.focus_, refocus));
    view.subscriptions_.push_back(window.focus_order().on_focus_out(view.focus_, refocus));
    // Window activation reaches the view through its render (the window
    // re-renders on activation), which calls refocus when the state differs.

    view.output_hold_ = events.output_hold();
    view.pump_task_ = cx.spawn([events = std::move(events)](ui::WeakEntity<TerminalView> s, ui::AsyncApp acx) mutable {
        auto apply = [s, acx](std::vector<pty::PtyEvent> batch) mutable {
            return bool(s.update(
                acx, [&batch](TerminalView& v, ui::Context<TerminalView>& c) { v.apply(std::move(batch), c); }));
        };
        return pump::drain(std::move(events), std::move(apply), acx);
    });
    view.blink_task_ = cx.spawn([](ui::WeakEntity<TerminalView> s, ui::AsyncApp acx) {
        return blink_loop(std::move(s), std::move(acx), [](TerminalView& v, ui::Context<TerminalView>& c) {
            if (v.caret_.tick()) c.notify();
        });
    });
    view.herdr_task_ = cx.spawn([](ui::WeakEntity<TerminalView> s, ui::AsyncApp acx) {
        auto reach = [s, acx](const std::function<void(herdr::Host&)>& step) mutable {
            return bool(s.update(acx, [&step](TerminalView& v, ui::Context<TerminalView>& c) {
                Host host(v, c);
                step(host);
            }));
        };
        return herdr::follow(std::move(reach), std::move(acx));
    });

    view.settings_observer_ =
        cx.template observe_global<settings::store::SettingsStore>([](TerminalView& v, ui::Context<TerminalView>& c) {
            const auto& settings = settings::store::SettingsStore::get(c.app()).settings();
            {
                auto term = v.pty_.term()->lock();
                term->set_options(frame::emulator_options(settings));
            }
            v.find_.refresh(c.app());
            c.notify();
        });
    // Every terminal follows the zoom: the render measures the font at the new size and the grid refits.
    view.zoom_observer_ =
        cx.template observe_global<zoom::Enlarged>([](TerminalView&, ui::Context<TerminalView>& c) { c.notify(); });
    return view;
}

bool TerminalView::fit(std::size_t columns, std::size_t rows, ui::Context<TerminalView>& cx) {
    vt::WindowSize size = pty::fit(columns, rows, cell_width_, cell_height_);
    if (size.columns == columns_ && size.lines == rows_) {
        pty_.start();
        return false;
    }
    columns_ = size.columns;
    rows_ = size.lines;
    pty_.resize(columns_, rows_, cell_width_, cell_height_);
    // A program held for the first layout starts on the size it just got.
    pty_.start();
    ui::log::debug(kTarget, "terminal {}: {} by {}", pid(), columns_, rows_);
    find_.refresh(cx.app());
    return true;
}

Edge TerminalView::quiet_edge() const {
    if (find_.is_open()) return Edge::Bottom;
    int64_t row = 0;
    int64_t lines = 0;
    {
        auto term = pty_.term()->lock();
        row = int64_t{term->cursor().line.value} + term->display_offset();
        lines = term->screen_lines();
    }
    return 2 * row >= lines ? Edge::Top : Edge::Bottom;
}

void TerminalView::painted(ui::Point origin, ui::Size cell, std::optional<ui::Bounds> caret) {
    pointer_.painted(origin, cell);
    if (caret && !(*caret == caret_bounds_)) {
        ui::log::trace("nuvoterminal::term::paint", "terminal {}: the caret moves to {},{} {}x{}", pid(),
                       caret->origin.x, caret->origin.y, caret->size.width, caret->size.height);
        caret_bounds_ = *caret;
    }
}

void TerminalView::refocus(ui::Window& window, ui::Context<TerminalView>& cx) {
    window_active_ = window.is_active();
    const bool state = focus_.is_focused(window) && window_active_;
    if (state == focus_reported_) {
        cx.notify();
        return;
    }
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

void TerminalView::set_shown(bool shown, ui::Context<TerminalView>& cx) {
    if (!shown) let_go(cx);
    shown_ = shown;
    // A session out of sight draws nothing: its output need not wake the UI
    // thread until it shows again. Its other news still does.
    if (!shown) {
        output_hold_.hold();
    } else if (!pace_.due()) {
        (void)output_hold_.release();
    }
}

notices::Pressed TerminalView::pressed(std::string_view id, ui::Context<TerminalView>& cx) {
    Host host(*this, cx);
    return notices_.pressed(id, host);
}

void TerminalView::apply(std::vector<pty::PtyEvent> batch, ui::Context<TerminalView>& cx) {
    std::size_t bursts = 0;
    for (const pty::PtyEvent& event : batch) {
        const auto* engine = std::get_if<vt::Event>(&event);
        const auto* wakeup = engine != nullptr ? std::get_if<vt::events::Wakeup>(engine) : nullptr;
        if (wakeup != nullptr) bursts += wakeup->bursts;
    }
    Host host(*this, cx);
    // However many wake-ups the batch held, the caret shows and the matches follow the grid once.
    if (!pump_.apply(std::move(batch), host)) {
        cx.notify();
        return;
    }
    caret_.show();
    find_.refresh(cx.app());
    ask_frame(bursts, cx);
}

void TerminalView::ask_frame(std::size_t bursts, ui::Context<TerminalView>& cx) {
    const ui::Clock::time_point now = cx.clock().now();
    switch (pace_.output(now, bursts)) {
        case output_pace::Ask::Now: cx.notify(); return;
        case output_pace::Ask::Waiting: output_hold_.hold(); return;
        case output_pace::Ask::Later: break;
    }
    const ui::Clock::duration wait = *pace_.due() - now;
    ui::log::trace(kTarget, "terminal {}: output floods, its next frame in {} us", pid(),
                   std::chrono::duration_cast<std::chrono::microseconds>(wait).count());
    // The frame due later shows whatever comes until then: the output need not
    // wake the UI thread before it.
    output_hold_.hold();
    pace_task_ = cx.spawn([wait](ui::WeakEntity<TerminalView> s, ui::AsyncApp acx) {
        return after(std::move(s), std::move(acx), wait, [](TerminalView& v, ui::Context<TerminalView>& c) {
            v.pace_.asked();
            if (!v.shown_) return;
            // Output that waits is taken first and asks for the frame itself,
            // counted for the pace before it is drawn.
            if (!v.output_hold_.release()) c.notify();
        });
    });
}

notices::Scene TerminalView::scene(ui::Context<TerminalView>& cx) const {
    return notices::Scene{.now = cx.clock().now(), .in_view = shown_ && window_active_, .title = pump_.program().title};
}

void TerminalView::copy_text(std::string_view text, bool primary, ui::Context<TerminalView>& cx) {
    if (!services::get(cx.app()).clipboard) return;
    put_on_clipboard(text, primary, cx);
    ui::log::info(pointer::kTarget, "terminal {}: copied {} characters{}", pid(), common::utf8::characters(text),
                  primary ? ", and to the primary selection" : "");
}

void TerminalView::put_on_clipboard(std::string_view text, bool primary, ui::Context<TerminalView>& cx) {
    const auto& clipboard = services::get(cx.app()).clipboard;
    if (!clipboard) return;
    clipboard->write(std::string(text));
    // X11 has a primary selection: text meant for one goes there as well.
    if (primary) clipboard->write_primary(std::string(text));
}

}  // namespace nuvoterminal::term::view
