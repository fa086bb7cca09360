// The view's pointer side: presses, drags and releases select text, open links
// with Command, or go to programs that track the mouse; the wheel scrolls the
// scrollback, or goes to the program as reports or arrow keys; a plain click
// on the command line moves the shell's cursor; dropped files are typed.
#include <string>

#include "common/escape.h"
#include "common/utf8.h"
#include "src/app.h"
#include "src/settings/store.h"
#include "src/term/view/click.h"
#include "src/term/session/drop.h"
#include "src/term/view/links.h"
#include "src/term/view/view.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"
#include "vt/modes.h"
#include "vt/term.h"

namespace nuvoterminal::term::view {

namespace {

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) common::utf8::decode(text, i);
    return n;
}

std::string at(vt::Point p) { return fmt::format("{}:{}", p.line.value, p.column.value); }

std::string_view kind_name(vt::SelectionType type) {
    switch (type) {
        case vt::SelectionType::Simple: return "simple";
        case vt::SelectionType::Semantic: return "word";
        case vt::SelectionType::Lines: return "line";
        case vt::SelectionType::Block: return "block";
    }
    return "simple";
}

std::string_view button_name(mouse::Button button) {
    switch (button) {
        case mouse::Button::Left: return "left";
        case mouse::Button::Middle: return "middle";
        case mouse::Button::Right: return "right";
        case mouse::Button::WheelUp: return "wheel up";
        case mouse::Button::WheelDown: return "wheel down";
    }
    return "left";
}

std::string_view gesture_name(mouse::Gesture gesture) {
    switch (gesture) {
        case mouse::Gesture::Press: return "press";
        case mouse::Gesture::Release: return "release";
        case mouse::Gesture::Motion: return "motion";
    }
    return "press";
}

}  // namespace

void TerminalView::rest(std::optional<pointer::Spot> spot, ui::Context<TerminalView>& cx) {
    if (!hover_.rest(spot ? std::optional(spot->cell) : std::nullopt)) return;
    bool changed = false;
    {
        auto term = pty_.term()->lock();
        std::optional<links::Span> link;
        if (spot) link = links::span_at(*term, spot->cell.column, spot->point.line.value);
        changed = hover_.show(std::move(link), *term);
    }
    if (changed) cx.notify();
}

pointer::Grid TerminalView::grid() const {
    auto term = pty_.term()->lock();
    return pointer::Grid{
        .columns = term->columns(), .rows = term->screen_lines(), .display_offset = term->display_offset()};
}

void TerminalView::mouse_down(const ui::MouseDownEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    window.focus_order().focus(focus_);
    const pointer::Spot spot = pointer_.spot(event.position, grid());
    const mouse::Tracking tracking = pointer::reporting(pump_.program().mouse_mode, event.modifiers);
    const bool left = event.button == ui::MouseButton::Left;

    // herdr opens the links of its panes itself: while it tracks the mouse, a
    // Command-press is its own, told as a Control-press.
    if (left && event.modifiers.platform && herdr_running_ && tracking != mouse::Tracking::Off) {
        ui::log::debug(pointer::kTarget, "terminal {}: herdr takes the link press at {},{}", pid(), spot.cell.column,
                       spot.cell.line);
        if (report(mouse::Button::Left, mouse::Gesture::Press, spot.cell, event.modifiers, tracking)) {
            pointer_.hold(mouse::Button::Left);
        }
        return;
    }

    if (left && event.modifiers.platform) {
        std::optional<std::string> link;
        {
            auto term = pty_.term()->lock();
            link = links::link_at(*term, spot.cell.column, spot.point.line.value);
        }
        if (link) {
            open_link(*link, cx);
            return;
        }
    }

    if (tracking == mouse::Tracking::Off) {
        if (!left) return;
        const bool plain = event.click_count == 1 && !event.modifiers.any();
        pointer_.set_press(plain ? std::optional(spot.point) : std::nullopt);
        {
            auto term = pty_.term()->lock();
            if (term->selection() && event.click_count == 1 && event.modifiers.shift) {
                term->update_selection(spot.point, spot.side);
                ui::log::debug(pointer::kTarget, "terminal {}: the selection extends to {}", pid(), at(spot.point));
            } else {
                const vt::SelectionType kind = pointer::kind_of(event.click_count);
                term->start_selection(kind, spot.point, spot.side);
                ui::log::debug(pointer::kTarget, "terminal {}: a {} selection starts at {}", pid(), kind_name(kind),
                               at(spot.point));
            }
        }
        pointer_.start_selecting();
        cx.notify();
        return;
    }

    const auto button = pointer::reported_button(event.button);
    if (!button) return;
    if (report(button, mouse::Gesture::Press, spot.cell, event.modifiers, tracking)) pointer_.hold(*button);
}

void TerminalView::mouse_move(const ui::MouseMoveEvent& event, ui::Bounds bounds, ui::Context<TerminalView>& cx) {
    const pointer::Spot spot = pointer_.spot(event.position, grid());
    // A link is shown under a pointer at rest over the grid, not while a button drags.
    rest(bounds.contains(event.position) && !event.pressed_button ? std::optional(spot) : std::nullopt, cx);
    if (pointer_.selecting() && event.pressed_button == ui::MouseButton::Left) {
        if (pointer_.press() && *pointer_.press() != spot.point) pointer_.set_press(std::nullopt);
        {
            auto term = pty_.term()->lock();
            if (term->selection()) {
                term->update_selection(spot.point, spot.side);
                ui::log::trace(pointer::kTarget, "terminal {}: the selection runs to {}", pid(), at(spot.point));
            }
        }
        cx.notify();
        return;
    }
    if (event.modifiers.shift) return;
    const mouse::Tracking tracking = pump_.program().mouse_mode.tracking;
    if (tracking == mouse::Tracking::Off) return;
    // Moves elsewhere in the window are the program's only while one of its buttons is down.
    if (!bounds.contains(event.position) && !event.pressed_button) return;
    if (pointer_.reported() && *pointer_.reported() == spot.cell) return;
    std::optional<mouse::Button> button;
    if (event.pressed_button) button = pointer::reported_button(*event.pressed_button);
    (void)report(button, mouse::Gesture::Motion, spot.cell, event.modifiers, tracking);
}

void TerminalView::mouse_up(const ui::MouseUpEvent& event, ui::Context<TerminalView>& cx) {
    const pointer::Spot spot = pointer_.spot(event.position, grid());
    if (event.button == ui::MouseButton::Left) {
        end_selection(cx);
        if (const auto press = pointer_.take_press()) {
            if (*press == spot.point) {
                bool text = false;
                {
                    auto term = pty_.term()->lock();
                    text = pointer::selected(*term).has_value();
                }
                if (!text) click_to_move(spot.point, cx);
            } else {
                ui::log::debug(pointer::kTarget, "terminal {}: a press at {} let go at {}", pid(), at(*press),
                               at(spot.point));
            }
        }
    }
    const auto button = pointer::reported_button(event.button);
    if (button && pointer_.release(*button)) {
        (void)report(button, mouse::Gesture::Release, spot.cell, event.modifiers, pump_.program().mouse_mode.tracking);
    }
}

void TerminalView::wheel(const ui::ScrollWheelEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    const auto lines = pointer_.wheel(event);
    if (!lines) return;
    window.stop_propagation();
    if (*lines == 0) return;
    ui::log::trace(pointer::kTarget, "terminal {}: wheel {} lines", pid(), *lines);

    const pointer::Spot spot = pointer_.spot(event.position, grid());
    const mouse::Tracking tracking = pointer::reporting(pump_.program().mouse_mode, event.modifiers);
    bool alternate = false, app_cursor = false;
    {
        auto term = pty_.term()->lock();
        alternate = term->mode().has(vt::Mode::AltScreen) && term->mode().has(vt::Mode::AlternateScroll);
        app_cursor = term->mode().has(vt::Mode::AppCursor);
    }
    if (tracking != mouse::Tracking::Off) {
        const auto button = *lines > 0 ? mouse::Button::WheelUp : mouse::Button::WheelDown;
        const int32_t count = *lines > 0 ? *lines : -*lines;
        for (int32_t i = 0; i < count; ++i) {
            (void)report(button, mouse::Gesture::Press, spot.cell, event.modifiers, tracking);
        }
        return;
    }
    if (alternate) {
        (void)pty_.sender().input(pointer::wheel_keys(*lines, app_cursor));  // a closed session drops it
        return;
    }
    {
        auto term = pty_.term()->lock();
        term->scroll_display(vt::Scroll::delta(*lines));
    }
    cx.notify();
}

bool TerminalView::report(std::optional<mouse::Button> button, mouse::Gesture gesture, mouse::Cell cell,
                          const ui::Modifiers& modifiers, mouse::Tracking tracking) {
    const bool on_wheel = button == mouse::Button::WheelUp || button == mouse::Button::WheelDown;
    const mouse::Report r{.button = button,
                          .gesture = gesture,
                          .cell = cell,
                          .shift = modifiers.shift,
                          .alt = modifiers.alt,
                          // herdr reads Command as Control, except on the wheel.
                          .ctrl = modifiers.control || (modifiers.platform && herdr_running_ && !on_wheel)};
    const auto bytes = mouse::encode(r, pump_.program().mouse_mode.format, tracking);
    if (!bytes) return false;
    ui::log::trace(pointer::kTarget, "terminal {}: {} {} at {},{} sends {}", pid(),
                   button ? button_name(*button) : "no button", gesture_name(gesture), cell.column, cell.line,
                   common::quoted(*bytes));
    // Straight to the program: a report neither scrolls to the live screen nor clears the selection.
    (void)pty_.sender().input(*bytes);
    pointer_.set_reported(cell);
    return true;
}

void TerminalView::end_selection(ui::Context<TerminalView>& cx) {
    if (!pointer_.stop_selecting()) return;
    std::optional<std::string> text;
    {
        auto term = pty_.term()->lock();
        text = pointer::selected(*term);
    }
    ui::log::debug(pointer::kTarget, "terminal {}: the selection ends on {} characters", pid(),
                   text ? characters(*text) : 0);
    if (text && settings::store::SettingsStore::get(cx.app()).settings().copy_on_select) copy_text(*text, true, cx);
}

void TerminalView::let_go(ui::Context<TerminalView>& cx) {
    end_selection(cx);
    pointer_.set_press(std::nullopt);
    const mouse::Cell cell = pointer_.reported().value_or(mouse::Cell{});
    for (mouse::Button button : pointer_.release_all()) {
        ui::log::debug(pointer::kTarget, "terminal {}: hidden with {} down", pid(), button_name(button));
        (void)report(button, mouse::Gesture::Release, cell, ui::Modifiers{}, pump_.program().mouse_mode.tracking);
    }
}

void TerminalView::open_link(const std::string& uri, ui::Context<TerminalView>& cx) {
    if (const auto refused = links::refusal(uri)) {
        ui::log::warn(pointer::kTarget, "terminal {}: does not open {}: {}", pid(), common::quoted(uri),
                      links::describe(*refused));
        return;
    }
    ui::log::info(pointer::kTarget, "terminal {}: opens {}", pid(), common::quoted(uri));
    app::services(cx.app()).open(uri);
}

void TerminalView::click_to_move(vt::Point point, ui::Context<TerminalView>& cx) {
    const pump::Program& program = pump_.program();
    if (program.prompt_phase != pump::PromptPhase::Input) {
        ui::log::debug(pointer::kTarget, "terminal {}: a click at {}, no line read", pid(), at(point));
        return;
    }
    if (program.mouse_mode.tracking != mouse::Tracking::Off) {
        ui::log::debug(pointer::kTarget, "terminal {}: a click at {}, the program tracks the mouse", pid(), at(point));
        return;
    }
    if (program.prompt_clicks != marks::Clicks::Arrows) {
        std::optional<std::string> bytes;
        {
            auto term = pty_.term()->lock();
            bytes = click::press(*term, point.column.value, point.line.value,
                                 program.prompt_clicks == marks::Clicks::FromPrompt);
        }
        if (!bytes) {
            ui::log::debug(pointer::kTarget, "terminal {}: a click at {}, off the input", pid(), at(point));
            return;
        }
        ui::log::debug(pointer::kTarget, "terminal {}: a click at {} goes to the shell as {}", pid(), at(point),
                       common::quoted(*bytes));
        input(*bytes, cx);
        return;
    }
    std::optional<int64_t> count;
    {
        auto term = pty_.term()->lock();
        count = click::arrows(*term, point.column.value, point.line.value);
    }
    if (!count) {
        ui::log::debug(pointer::kTarget, "terminal {}: a click at {}, off the input", pid(), at(point));
        return;
    }
    ui::log::debug(pointer::kTarget, "terminal {}: a click at {} moves the cursor {}", pid(), at(point), *count);
    // The arrows go as keys so they follow the terminal's current key encoding.
    const char* name = *count > 0 ? "right" : "left";
    const int64_t n = *count > 0 ? *count : -*count;
    const input::Modes current = modes();
    const auto option = settings::store::SettingsStore::get(cx.app()).settings().option_as_alt;
    std::string bytes;
    for (int64_t i = 0; i < n; ++i) {
        const ui::Keystroke keystroke{.modifiers = {}, .key = name, .key_char = std::nullopt};
        if (auto down = keyboard_.down(ui::KeyDownEvent{.keystroke = keystroke}, current, option).bytes) bytes += *down;
        if (auto up = keyboard_.up(ui::KeyUpEvent{.keystroke = keystroke}, current, option).bytes) bytes += *up;
    }
    if (!bytes.empty()) input(bytes, cx);
}

void TerminalView::drop_paths(const std::vector<std::string>& paths, ui::Context<TerminalView>& cx) {
    const drop::Quote quote = pty_.quote();
    std::string typed;
    for (const std::string& path : paths) {
        auto one = drop::typed(quote, path);
        if (!one) {
            ui::log::error(pointer::kTarget, "terminal {}: {}", pid(), one.error().alternate());
            return;
        }
        typed += *one;
    }
    if (typed.empty()) return;
    ui::log::info(pointer::kTarget, "terminal {}: {} paths dropped, quoted for {}", pid(), paths.size(),
                  drop::quote_name(quote));
    paste_text(typed, cx);
}

}  // namespace nuvoterminal::term::view
