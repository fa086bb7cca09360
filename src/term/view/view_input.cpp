// The view's keyboard side: key events through the input encoder, and the one
// road of bytes to the program.
#include "src/term/view/view.h"
#include "src/term/view/view_host.h"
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
        (void)pty_.sender().input(bytes);  // a closed session drops it
        pace_.input();
        // The answer to the bytes must not wait for a flood's next frame.
        if (shown_) (void)output_hold_.release();
    }
    Host host(*this, cx);
    notices_.answered(scene(cx), host);
    // The bytes alone change nothing on screen: what the program answers comes
    // back through the pump, which asks for its frame. A frame asked for now
    // would be drawn before the echo and make the echo wait out the frame gap.
    if (cleared.selection || cleared.scrolled) cx.notify();
}

void TerminalView::paste_text(std::string_view text, ui::Context<TerminalView>& cx) {
    bool bracketed = false;
    Cleared cleared;
    {
        auto term = pty_.term()->lock();
        bracketed = term->mode().has(vt::Mode::BracketedPaste);
        cleared = clear_for_input(*term);
    }
    // A long paste is encoded outside the lock, so the reader is not held up.
    deliver(keyboard_.paste(text, bracketed), cleared, cx);
}

}  // namespace nuvoterminal::term::view
