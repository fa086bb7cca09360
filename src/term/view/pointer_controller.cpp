/*
 * Turns pointer events over a terminal into selection changes, bytes for the program or calls on
 * the Outlet. The mouse handlers map the position to a cell with `spot`, then choose a road by
 * tracking mode, modifiers and button. A left press with tracking off begins or extends a
 * selection and may leave a remembered press; a drag to another cell drops that press, and `up`
 * may turn one that survived into a cursor move. Presses sent to the program are held in
 * `pointer_`, so that `up` or `let_go` can report their release. The emulator lock is taken in
 * short blocks that end before the Outlet is called.
 */
#include "src/term/view/pointer_controller.h"

#include "common/escape.h"
#include "common/utf8.h"
#include "src/term/session/drop.h"
#include "src/term/view/click.h"
#include "src/term/view/links.h"
#include "ui/base/log.h"
#include "vt/modes.h"
#include "vt/term.h"

namespace nuvoterminal::term::pointer {

namespace {

std::string at(vt::Point p) { return fmt::format("{}:{}", p.line.value, p.column.value); }

std::string_view kind_name(vt::SelectionType type) {
    switch (type) {
        case vt::SelectionType::Simple: return "simple";
        case vt::SelectionType::Semantic: return "word";
        case vt::SelectionType::Lines: return "line";
        case vt::SelectionType::Block: return "block";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can still warn when a new enumerator lacks its case.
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

Spot Controller::spot(ui::Point position, const Target& target) const {
    Grid grid;
    {
        // The lock covers just the copying of three numbers, and the mapping below works on that
        // copy. Callers run this before they take the lock themselves.
        auto term = target.pty.term()->lock();
        grid = Grid{.columns = term->columns(), .rows = term->screen_lines(), .display_offset = term->display_offset()};
    }
    return pointer_.spot(position, grid);
}

void Controller::rest(std::optional<Spot> spot, const Target& target, Outlet& out) {
    // An empty spot means the pointer is not at rest over the grid. When the hover state answers
    // false, the work stops here, before any lock or link search.
    if (!hover_.rest(spot ? std::optional(spot->cell) : std::nullopt)) return;
    // The search runs without the emulator lock, on text copied out under it.
    std::optional<links::Nearby> near;
    if (spot) {
        auto term = target.pty.term()->lock();
        near = links::nearby(*term, spot->cell.column, spot->point.line.value);
    }
    std::optional<links::Span> link = near ? links::span_in(*near) : std::nullopt;
    bool changed = false;
    {
        auto term = target.pty.term()->lock();
        // The grid may have changed between the two locks, so the link found in the copied text is
        // checked against the present grid and dropped if it no longer stands there.
        if (link && !links::shown(*term, *link)) link.reset();
        // An empty link is passed on too, so a link shown earlier can be taken away. This stays
        // under the same lock as the check, so the grid cannot change between them.
        changed = hover_.show(std::move(link), *term);
    }
    if (changed) out.changed();
}

void Controller::down(const ui::MouseDownEvent& event, const Target& target, Outlet& out) {
    const uint32_t pid = target.pty.pid();
    const Spot spot = this->spot(event.position, target);
    const mouse::Tracking tracking = reporting(target.program.mouse_mode, event.modifiers);
    const bool left = event.button == ui::MouseButton::Left;

    // herdr opens the links of its panes itself: while it tracks the mouse, a
    // Command-press is its own, told as a Control-press.
    if (left && event.modifiers.platform && target.herdr && tracking != mouse::Tracking::Off) {
        ui::log::debug(kTarget, "terminal {}: herdr takes the link press at {},{}", pid, spot.cell.column,
                       spot.cell.line);
        // The button is held only if the report went out, so a press the program never got is not
        // recorded as one it was told of. The return below applies either way: no link is opened
        // and no selection starts.
        if (report(mouse::Button::Left, mouse::Gesture::Press, spot.cell, event.modifiers, tracking, target)) {
            pointer_.hold(mouse::Button::Left);
        }
        return;
    }

    if (left && event.modifiers.platform) {
        std::optional<links::Nearby> near;
        {
            auto term = target.pty.term()->lock();
            near = links::nearby(*term, spot.cell.column, spot.point.line.value);
        }
        // Without a link under the pointer the press falls through and is handled as an ordinary
        // one below, by tracking or by selection.
        if (auto link = near ? links::span_in(*near) : std::nullopt) {
            out.open(link->uri);
            return;
        }
    }

    if (tracking == mouse::Tracking::Off) {
        if (!left) return;
        // Only a single click without modifiers can later move the shell's cursor. Any other left
        // press here clears the remembered one: the second press of a double click has a count of
        // 2 and stores none.
        const bool plain = event.click_count == 1 && !event.modifiers.any();
        pointer_.set_press(plain ? std::optional(spot.point) : std::nullopt);
        {
            auto term = target.pty.term()->lock();
            // Extending needs an existing selection as well as Shift and a single click. If one is
            // missing, a new selection replaces this step, its kind taken from the click count.
            if (term->selection() && event.click_count == 1 && event.modifiers.shift) {
                term->update_selection(spot.point, spot.side);
                ui::log::debug(kTarget, "terminal {}: the selection extends to {}", pid, at(spot.point));
            } else {
                const vt::SelectionType kind = kind_of(event.click_count);
                term->start_selection(kind, spot.point, spot.side);
                ui::log::debug(kTarget, "terminal {}: a {} selection starts at {}", pid, kind_name(kind),
                               at(spot.point));
            }
        }
        // Set for an extended selection as well as a new one, so a following drag goes on from
        // either and `end_selection` has something to end.
        pointer_.start_selecting();
        out.changed();
        return;
    }

    const auto button = reported_button(event.button);
    // A button with no counterpart in the mouse reports is ignored while the program tracks the
    // mouse.
    if (!button) return;
    if (report(button, mouse::Gesture::Press, spot.cell, event.modifiers, tracking, target)) pointer_.hold(*button);
}

void Controller::move(const ui::MouseMoveEvent& event, ui::Bounds bounds, const Target& target, Outlet& out) {
    const Spot spot = this->spot(event.position, target);
    // A link is shown under a pointer at rest over the grid, not while a button drags.
    rest(bounds.contains(event.position) && !event.pressed_button ? std::optional(spot) : std::nullopt, target, out);
    // Both conditions are needed: the drag must have begun as a selection in `down`, and the left
    // button must still be down. Such a move returns early, so it is not reported to the program
    // as well.
    if (pointer_.selecting() && event.pressed_button == ui::MouseButton::Left) {
        // Leaving the pressed cell turns the click into a drag for good. A press at 5:3 dragged to
        // 5:4 and back to 5:3 finds no press in `up`, so the cursor stays. Movement inside the
        // cell keeps the press.
        if (pointer_.press() && *pointer_.press() != spot.point) pointer_.set_press(std::nullopt);
        {
            auto term = target.pty.term()->lock();
            // The selection can vanish during a drag, since the lock is free between events. Then
            // there is nothing to update, and none is started here.
            if (term->selection()) {
                term->update_selection(spot.point, spot.side);
                ui::log::trace(kTarget, "terminal {}: the selection runs to {}", target.pty.pid(), at(spot.point));
            }
        }
        out.changed();
        return;
    }
    // With Shift held, a move is not told to the program.
    if (event.modifiers.shift) return;
    const mouse::Tracking tracking = target.program.mouse_mode.tracking;
    if (tracking == mouse::Tracking::Off) return;
    // Moves elsewhere in the window are the program's only while one of its buttons is down.
    if (!bounds.contains(event.position) && !event.pressed_button) return;
    // Pixel moves inside one cell would repeat the same report. `report` stores the cell it last
    // sent, so several moves within cell 10,4 send one motion, and the next goes out on reaching
    // another cell.
    if (pointer_.reported() && *pointer_.reported() == spot.cell) return;
    // Stays empty for a move with no button down. The encoder is given the tracking mode and
    // decides whether such a motion yields bytes.
    std::optional<mouse::Button> button;
    if (event.pressed_button) button = reported_button(*event.pressed_button);
    (void)report(button, mouse::Gesture::Motion, spot.cell, event.modifiers, tracking, target);
}

void Controller::up(const ui::MouseUpEvent& event, const Target& target, Outlet& out) {
    const Spot spot = this->spot(event.position, target);
    if (event.button == ui::MouseButton::Left) {
        // Comes before the click check, so the drag state is ended, and the text copied if asked,
        // even when the press then counts as a click.
        end_selection(target, out);
        // Taken rather than read, so one press can lead to one cursor move at most.
        if (const auto press = pointer_.take_press()) {
            if (*press == spot.point) {
                bool text = false;
                {
                    auto term = target.pty.term()->lock();
                    // A click that leaves text selected belongs to the selection. Only one with no
                    // selected text goes on to move the cursor.
                    text = selected(*term).has_value();
                }
                if (!text) click_to_move(spot.point, target, out);
            } else {
                ui::log::debug(kTarget, "terminal {}: a press at {} let go at {}", target.pty.pid(), at(*press),
                               at(spot.point));
            }
        }
    }
    const auto button = reported_button(event.button);
    // A release is reported only for a button whose press was held. It uses the program's tracking
    // mode directly, not the one `reporting` derives from the modifiers, so a modifier pressed
    // since then does not alter the mode.
    if (button && pointer_.release(*button)) {
        (void)report(button, mouse::Gesture::Release, spot.cell, event.modifiers, target.program.mouse_mode.tracking,
                     target);
    }
}

bool Controller::wheel(const ui::ScrollWheelEvent& event, const Target& target, Outlet& out) {
    const auto lines = pointer_.wheel(event);
    // No value means the event is not the terminal's, and false lets it travel on. Zero means it
    // is, but there is no whole line to act on yet, so it is consumed without effect.
    if (!lines) return false;
    if (*lines == 0) return true;
    ui::log::trace(kTarget, "terminal {}: wheel {} lines", target.pty.pid(), *lines);

    const Spot spot = this->spot(event.position, target);
    const mouse::Tracking tracking = reporting(target.program.mouse_mode, event.modifiers);
    bool alternate = false, app_cursor = false;
    {
        auto term = target.pty.term()->lock();
        // Both modes must be on before the wheel becomes keys; the alternate screen alone leaves
        // it to scroll the display. They are read under the lock, together with the cursor-key
        // mode that `wheel_keys` needs.
        alternate = term->mode().has(vt::Mode::AltScreen) && term->mode().has(vt::Mode::AlternateScroll);
        app_cursor = term->mode().has(vt::Mode::AppCursor);
    }
    // Tracking is tested before alternate scroll, so a program with both gets mouse reports and
    // not arrow keys.
    if (tracking != mouse::Tracking::Off) {
        // The sign gives the direction and the size gives the number of reports: 3 sends three
        // wheel-up presses, -2 sends two wheel-down presses. No release follows and nothing is
        // held.
        const auto button = *lines > 0 ? mouse::Button::WheelUp : mouse::Button::WheelDown;
        const int32_t count = *lines > 0 ? *lines : -*lines;
        for (int32_t i = 0; i < count; ++i) {
            (void)report(button, mouse::Gesture::Press, spot.cell, event.modifiers, tracking, target);
        }
        return true;
    }
    if (alternate) {
        (void)target.pty.sender().input(wheel_keys(*lines, app_cursor));  // a closed session drops it
        return true;
    }
    {
        auto term = target.pty.term()->lock();
        term->scroll_display(vt::Scroll::delta(*lines));
    }
    out.changed();
    return true;
}

bool Controller::report(std::optional<mouse::Button> button, mouse::Gesture gesture, mouse::Cell cell,
                        const ui::Modifiers& modifiers, mouse::Tracking tracking, const Target& target) {
    // An empty button compares unequal to both values, so a buttonless motion does not count as
    // the wheel.
    const bool on_wheel = button == mouse::Button::WheelUp || button == mouse::Button::WheelDown;
    const mouse::Report r{.button = button,
                          .gesture = gesture,
                          .cell = cell,
                          .shift = modifiers.shift,
                          .alt = modifiers.alt,
                          // herdr reads Command as Control, except on the wheel.
                          .ctrl = modifiers.control || (modifiers.platform && target.herdr && !on_wheel)};
    const auto bytes = mouse::encode(r, target.program.mouse_mode.format, tracking);
    // Nothing has been sent or stored at this point. Callers rely on false to leave the button
    // unheld.
    if (!bytes) return false;
    ui::log::trace(kTarget, "terminal {}: {} {} at {},{} sends {}", target.pty.pid(),
                   button ? button_name(*button) : "no button", gesture_name(gesture), cell.column, cell.line,
                   common::quoted(*bytes));
    // Straight to the program: a report neither scrolls to the live screen nor clears the selection.
    (void)target.pty.sender().input(*bytes);
    // `move` compares against this cell to skip repeats, and `let_go` uses it as the place of its
    // releases.
    pointer_.set_reported(cell);
    return true;
}

void Controller::end_selection(const Target& target, Outlet& out) {
    // Does nothing unless a selection drag was under way, so `up` and `let_go` can call it without
    // checking first.
    if (!pointer_.stop_selecting()) return;
    std::optional<std::string> text;
    {
        auto term = target.pty.term()->lock();
        // The text is copied out under the lock; counting, logging and the clipboard call then run
        // without it.
        text = selected(*term);
    }
    ui::log::debug(kTarget, "terminal {}: the selection ends on {} characters", target.pty.pid(),
                   text ? common::utf8::characters(*text) : 0);
    if (text && target.copy_on_select) out.copy(*text);
}

void Controller::let_go(const Target& target, Outlet& out) {
    end_selection(target, out);
    // Dropped so that a later release cannot be taken for the end of a click begun before the view
    // was hidden.
    pointer_.set_press(std::nullopt);
    // There is no event here to give a position, so the releases go to the last reported cell, or
    // to a default cell if none was reported.
    const mouse::Cell cell = pointer_.reported().value_or(mouse::Cell{});
    for (mouse::Button button : pointer_.release_all()) {
        ui::log::debug(kTarget, "terminal {}: hidden with {} down", target.pty.pid(), button_name(button));
        (void)report(button, mouse::Gesture::Release, cell, ui::Modifiers{}, target.program.mouse_mode.tracking,
                     target);
    }
}

void Controller::click_to_move(vt::Point point, const Target& target, Outlet& out) {
    const uint32_t pid = target.pty.pid();
    const pump::Program& program = target.program;
    // The cursor can be moved only while the shell reads a command line. At a bare prompt or
    // during a command's output the click does nothing more.
    if (program.prompt_phase != pump::PromptPhase::Input) {
        ui::log::debug(kTarget, "terminal {}: a click at {}, no line read", pid, at(point));
        return;
    }
    // The mode is looked at again on release, as the program may have begun tracking since the
    // press. Typed cursor keys would then reach a program that expects mouse reports.
    if (program.mouse_mode.tracking != mouse::Tracking::Off) {
        ui::log::debug(kTarget, "terminal {}: a click at {}, the program tracks the mouse", pid, at(point));
        return;
    }
    // Shells that take clicks themselves are sent the click, with a flag telling whether it is of
    // the FromPrompt kind. For Arrows the distance is worked out here and sent as keys.
    if (program.prompt_clicks != marks::Clicks::Arrows) {
        std::optional<std::string> bytes;
        {
            auto term = target.pty.term()->lock();
            bytes = click::press(*term, point.column.value, point.line.value,
                                 program.prompt_clicks == marks::Clicks::FromPrompt);
        }
        if (!bytes) {
            ui::log::debug(kTarget, "terminal {}: a click at {}, off the input", pid, at(point));
            return;
        }
        ui::log::debug(kTarget, "terminal {}: a click at {} goes to the shell as {}", pid, at(point),
                       common::quoted(*bytes));
        out.type(*bytes);
        return;
    }
    std::optional<int64_t> count;
    {
        auto term = target.pty.term()->lock();
        count = click::arrows(*term, point.column.value, point.line.value);
    }
    // No count means the click was off the input. That differs from a count of zero, which passes
    // on to the key step below.
    if (!count) {
        ui::log::debug(kTarget, "terminal {}: a click at {}, off the input", pid, at(point));
        return;
    }
    ui::log::debug(kTarget, "terminal {}: a click at {} moves the cursor {}", pid, at(point), *count);
    // The arrows go as keys so they follow the terminal's current key encoding.
    const std::string bytes = out.arrows(*count);
    if (!bytes.empty()) out.type(bytes);
}

void Controller::drop(const std::vector<std::string>& paths, const Target& target, Outlet& out) {
    // Asked once, so the paths of one drop share the same quoting.
    const drop::Quote quote = target.pty.quote();
    std::string typed;
    for (const std::string& path : paths) {
        auto one = drop::typed(quote, path);
        if (!one) {
            ui::log::error(kTarget, "terminal {}: {}", target.pty.pid(), one.error().alternate());
            // One path that cannot be typed cancels the whole drop. Nothing has been pasted yet,
            // so the command line never receives half the list.
            return;
        }
        typed += *one;
    }
    if (typed.empty()) return;
    ui::log::info(kTarget, "terminal {}: {} paths dropped, quoted for {}", target.pty.pid(), paths.size(),
                  drop::quote_name(quote));
    // The paths go out as one paste, joined just as `drop::typed` returned them, with nothing
    // added between.
    out.paste(typed);
}

}  // namespace nuvoterminal::term::pointer
