// The view's keyboard side: key events through the input encoder, and the one
// road of bytes to the program.
#include "src/settings/store.h"
#include "src/term/view/view.h"
#include "src/term/view/view_host.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "vt/modes.h"

namespace nuvoterminal::term::view {

input::Modes TerminalView::modes() const {
    auto term = pty_.term()->lock();
    return input::Modes{.app_cursor = term->mode().has(vt::Mode::AppCursor),
                        .kitty = keys::KittyFlags::from_bits(term->kitty_flags())};
}

void TerminalView::key_down(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    const auto option = settings::store::SettingsStore::get(cx.app()).settings().option_as_alt;
    input::Keyed keyed = keyboard_.down(event, modes(), option);
    if (keyed.bytes) input(*keyed.bytes, cx);
    if (keyed.stop) window.stop_propagation();
}

void TerminalView::key_up(const ui::KeyUpEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    const auto option = settings::store::SettingsStore::get(cx.app()).settings().option_as_alt;
    input::Keyed keyed = keyboard_.up(event, modes(), option);
    if (keyed.bytes) input(*keyed.bytes, cx);
    if (keyed.stop) window.stop_propagation();
}

void TerminalView::input(std::string_view bytes, ui::Context<TerminalView>& cx) {
    bool had_selection = false;
    bool scrolled = false;
    {
        auto term = pty_.term()->lock();
        const uint32_t offset = term->display_offset();
        term->scroll_display(vt::Scroll{});
        scrolled = term->display_offset() != offset;
        had_selection = term->selection().has_value();
        term->clear_selection();
    }
    if (had_selection) ui::log::debug(input::kTarget, "terminal {}: input clears the selection", pid());
    if (!bytes.empty()) (void)pty_.sender().input(bytes);  // a closed session drops it
    Host host(*this, cx);
    notices_.answered(scene(cx), host);
    // The bytes alone change nothing on screen: what the program answers comes
    // back through the pump, which asks for its frame. A frame asked for now
    // would be drawn before the echo and make the echo wait out the frame gap.
    if (had_selection || scrolled) cx.notify();
}

void TerminalView::paste_text(std::string_view text, ui::Context<TerminalView>& cx) {
    bool bracketed = false;
    {
        auto term = pty_.term()->lock();
        bracketed = term->mode().has(vt::Mode::BracketedPaste);
    }
    input(keyboard_.paste(text, bracketed), cx);
}

}  // namespace nuvoterminal::term::view
