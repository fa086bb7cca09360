// The view's keyboard side: key events through the input encoder, and the one
// road of bytes to the program.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "src/services/notices.h"
#include "src/services/services.h"
#include "src/term/stream/notices.h"
#include "src/term/view/view.h"
#include "src/term/view/view_host.h"
#include "ui/app/paste.h"
#include "ui/base/clipboard.h"
#include "ui/base/log.h"
#include "ui/element/window_basics.h"
#include "vt/modes.h"

namespace nuvoterminal::term::view {

namespace {
input::Modes modes_of(const vt::Term& term) {
    return input::Modes{.app_cursor = term.mode().has(vt::Mode::AppCursor),
                        .kitty = keys::KittyFlags::from_bits(term.kitty_flags())};
}
}  // namespace

input::Modes TerminalView::modes() const {
    auto term = pty_.term()->lock();
    return modes_of(*term);
}

void TerminalView::key_down(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    // The key that gives a paste up is spent on it: the program never sees
    // it, and its release has no press to follow.
    if (pastes_.waiting() && paste::gives_up(event.keystroke)) {
        ui::stop_propagation(window);
        give_up_paste(cx);
        return;
    }
    type_keyed([&](const input::Modes& modes) { return keyboard_.down(event, modes); }, window, cx);
}

void TerminalView::key_up(const ui::KeyUpEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    type_keyed([&](const input::Modes& modes) { return keyboard_.up(event, modes); }, window, cx);
}

void TerminalView::type_keyed(const std::function<input::Keyed(const input::Modes&)>& encode, ui::Window& window,
                              ui::Context<TerminalView>& cx) {
    input::Keyed keyed;
    Cleared cleared;
    {
        // The encoder only reads the modes; the program cannot change them
        // between the read and the write's bookkeeping.
        auto term = pty_.term()->lock();
        keyed = encode(modes_of(*term));
        if (keyed.bytes) cleared = clear_for_input(*term);
    }
    if (keyed.bytes) deliver(*keyed.bytes, cleared, cx);
    if (keyed.stop) ui::stop_propagation(window);
}

TerminalView::Cleared TerminalView::clear_for_input(vt::Term& term) {
    Cleared cleared;
    const uint32_t offset = term.display_offset();
    term.scroll_display(vt::Scroll{});
    cleared.scrolled = term.display_offset() != offset;
    cleared.selection = term.selection().has_value();
    term.clear_selection();
    return cleared;
}

void TerminalView::input(std::string_view bytes, ui::Context<TerminalView>& cx) {
    Cleared cleared;
    {
        auto term = pty_.term()->lock();
        cleared = clear_for_input(*term);
    }
    deliver(bytes, cleared, cx);
}

void TerminalView::deliver(std::string_view bytes, Cleared cleared, ui::Context<TerminalView>& cx) {
    if (cleared.selection) ui::log::debug(input::kTarget, "terminal {}: input clears the selection", pid());
    if (!bytes.empty()) {
        if (pastes_.waiting()) {
            if (!pastes_.hold(paste::Held{.kind = paste::Held::Kind::Bytes, .data = std::string(bytes)}, bytes.size()))
                ui::log::warn(pointer::kTarget, "terminal {}: {} bytes typed while a paste waits are dropped", pid(),
                              bytes.size());
        } else {
            (void)pty_.sender().input(bytes);  // a closed session drops it
            written();
        }
    }
    Host host(*this, cx);
    notices_.answered(scene(cx), host);
    // The bytes alone change nothing on screen: what the program answers comes
    // back through the pump, which asks for its frame. A frame asked for now
    // would be drawn before the echo and make the echo wait out the frame gap.
    if (cleared.selection || cleared.scrolled) cx.notify();
}

void TerminalView::written() {
    pace_.input();
    if (shown_) (void)output_hold_.release();
}

void TerminalView::paste_text(std::string text, ui::Context<TerminalView>& cx) {
    if (pastes_.waiting()) {
        const std::size_t weight = std::max<std::size_t>(text.size(), 1);
        if (!pastes_.hold(paste::Held{.kind = paste::Held::Kind::Text, .data = std::move(text)}, weight))
            ui::log::warn(pointer::kTarget, "terminal {}: a paste while another waits is dropped", pid());
        return;
    }
    bool bracketed = false;
    Cleared cleared;
    {
        auto term = pty_.term()->lock();
        bracketed = term->mode().has(vt::Mode::BracketedPaste);
        cleared = clear_for_input(*term);
    }
    // The read loop makes each piece once the program has read the one before,
    // so a paste of megabytes is neither encoded at once here nor held whole
    // as bytes, and what the user types next follows its last piece.
    (void)pty_.sender().pieces(
        keyboard_.paste(std::move(text), bracketed, paste::kPiece));  // a closed session drops it
    written();
    deliver({}, cleared, cx);
}

void TerminalView::read_clipboard(ui::Context<TerminalView>& cx) {
    if (pastes_.waiting()) {
        ui::log::info(pointer::kTarget, "terminal {}: a paste while another waits is ignored", pid());
        return;
    }
    const auto& clipboard = services::get(cx.app()).clipboard;
    if (!clipboard) {
        ui::log::debug(pointer::kTarget, "terminal {}: no text to paste", pid());
        return;
    }
    // The read loop makes the text into bytes a piece at a time: nothing to make ready here.
    const uint64_t who = cx.entity_id().value;
    (void)pastes_.read(
        *this, &TerminalView::pastes_, clipboard->read, nullptr,
        Pastes::Answered<TerminalView>(&TerminalView::clipboard_read),
        ui::WaitWord{.say = [who](ui::App& app) { paste::pasting(app, who, paste::kPastingIntoSession); },
                     .unsay = [who](ui::App& app) { paste::pasted(app, who); }},
        cx);
}

void TerminalView::clipboard_read(ui::PasteAnswer answer, ui::Context<TerminalView>& cx) {
    ui::ClipboardRead& read = answer.read;
    if (read.kind == ui::ClipboardRead::Kind::Text) paste_text(std::move(read.text), cx);
    ui::log_unpasted(pointer::kTarget, fmt::format("terminal {}", pid()), read);
    if (const std::optional<std::string> why = paste::why_nothing(read)) {
        notices::show(cx.app(), fmt::format("{}:paste", pid()), paste::kNothingPasted, *why);
        services::Notices::say(cx.app(), paste::kPasteNotice, paste::kNothingPasted, *why);
    }
    release_held(cx);
}

void TerminalView::give_up_paste(ui::Context<TerminalView>& cx) {
    if (!pastes_.give_up()) return;
    ui::log::info(pointer::kTarget, "terminal {}: the paste is given up; what waited behind it goes on", pid());
    release_held(cx);
}

void TerminalView::release_held(ui::Context<TerminalView>& cx) {
    // What waited behind the paste goes now.
    while (auto held = pastes_.next()) {
        switch (held->kind) {
            case paste::Held::Kind::Bytes:
                (void)pty_.sender().input(held->data);
                written();
                break;
            case paste::Held::Kind::Text: paste_text(std::move(held->data), cx); break;
        }
    }
}

}  // namespace nuvoterminal::term::view
