// Keys and typed text into a session. Logs name keys and count bytes; they never
// carry what was typed, composed or sent, so passwords typed into a shell stay
// out of log files.
#include "src/term/input.h"

#include "common/utf8.h"
#include "components/forms/text/actions.h"
#include "src/settings/store.h"
#include "src/term/view.h"
#include "ui/app/log.h"
#include "ui/app/window.h"
#include "ui/keys/keymap.h"
#include "vt/modes.h"

namespace nuvoterminal {
UI_REGISTER_ACTION(Find);
UI_REGISTER_ACTION(FindNewer);
UI_REGISTER_ACTION(NextPrompt);
UI_REGISTER_ACTION(PreviousPrompt);
}  // namespace nuvoterminal

namespace nuvoterminal::term::view {

namespace {

using settings::OptionAsAlt;

// The key's own character when Shift changed a one-character key.
std::optional<char32_t> unshifted_of(const ui::Keystroke& keystroke, const std::optional<std::string>& unshifted) {
    if (!keystroke.modifiers.shift || !unshifted || unshifted->empty()) return std::nullopt;
    std::size_t i = 0;
    char32_t c = common::utf8::decode(*unshifted, i);
    // `decode` moved `i` past one character, so a rest means the string holds more than one. C0
    // controls, DEL and C1 controls are no characters a key shows, so they give none too.
    if (i != unshifted->size() || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::nullopt;
    std::size_t j = 0;
    // When the key already is that character there is nothing to add: key "a" with unshifted "a"
    // gives none, while key "!" with unshifted "1" gives '1'.
    if (!keystroke.key.empty() && common::utf8::decode(keystroke.key, j) == c && j == keystroke.key.size()) {
        return std::nullopt;
    }
    return c;
}

// How a key shows in logs: its modifiers and, for word keys, its name. The
// character of a one-character key is what was typed, so it stays out.
std::string described(const ui::Keystroke& keystroke) {
    ui::Keystroke shown{.modifiers = keystroke.modifiers, .key = keystroke.key, .key_char = std::nullopt};
    std::size_t i = 0;
    if (!shown.key.empty()) common::utf8::decode(shown.key, i);
    // One decoded character that uses up the whole name is a typed character: "é" takes both its
    // bytes and shows as "char", while "enter" stops after one byte of five and keeps its name. An
    // empty key shows as "char" too.
    if (i == shown.key.size()) shown.key = "char";
    return shown.to_string();
}

// `alt` tells the left key from the right one. The return after the switch covers a value outside
// the enum.
bool option_is_alt(OptionAsAlt setting, ui::AltKeys alt) {
    switch (setting) {
        case OptionAsAlt::Both: return true;
        case OptionAsAlt::Left: return alt.left;
        case OptionAsAlt::Right: return alt.right;
        case OptionAsAlt::Off: return false;
    }
    return false;
}

}  // namespace

void TerminalView::key_down(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    const std::string& identity = event.keystroke.key;
    keys::Action action = event.is_repeat ? keys::Action::Repeat : keys::Action::Press;
    bool sent = send(event.keystroke, action, event.alt, cx, unshifted_of(event.keystroke, event.key_unshifted));
    // Noted whether or not the press sent bytes, so `key_up` passes the release on. Only the
    // entry's presence matters there, not its value.
    held_keys_[identity] = false;
    // A key that sent nothing keeps travelling, so other handlers can still act on it.
    if (sent) window.stop_propagation();
}

void TerminalView::key_up(const ui::KeyUpEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    auto it = held_keys_.find(event.keystroke.key);
    if (it == held_keys_.end()) return;  // its press went to someone else
    // Erased before sending, so a second release without a new press is ignored.
    held_keys_.erase(it);
    if (send(event.keystroke, keys::Action::Release, event.alt, cx,
             unshifted_of(event.keystroke, event.key_unshifted))) {
        window.stop_propagation();
    }
}

// Builds the key from the event and the terminal's current modes, encodes it and sends the bytes
// through `input`. False means the key has no encoding in this mode and nothing was touched,
// neither selection nor records.
bool TerminalView::send(const ui::Keystroke& keystroke, keys::Action action, ui::AltKeys alt,
                        ui::Context<TerminalView>& cx, std::optional<char32_t> unshifted) {
    keys::Key key;
    key.name = keystroke.key;
    key.shift = keystroke.modifiers.shift;
    key.ctrl = keystroke.modifiers.control;
    key.platform = keystroke.modifiers.platform;
    key.action = action;
    key.unshifted = unshifted;
    // Alt types nothing on Linux (AltGr does, and brings its text): an Alt key
    // without text is always Alt. With text, the setting decides whether Alt
    // keeps its meaning or lets the text through.
    const bool typed = keystroke.key_char && !keystroke.key_char->empty();
    // With the setting at Left, left Alt with the text "å" counts as Alt, and right Alt with the
    // same text does not, so the "å" goes through.
    bool as_alt =
        keystroke.modifiers.alt &&
        (!typed || option_is_alt(settings::store::SettingsStore::get(cx.app()).settings().option_as_alt, alt));
    key.alt = as_alt;
    // The text is dropped when Alt counts as Alt, so the encoder works from the key's name and not
    // from the character Alt produced.
    key.text = as_alt ? std::string() : keystroke.key_char.value_or(std::string());

    bool app_cursor = false;
    uint8_t kitty = 0;
    {
        // Read for each key, because the program can change its modes at any moment. The block
        // ends the lock before `input` below, which locks the same terminal.
        auto term = pty_.term()->lock();
        app_cursor = term->mode().has(vt::Mode::AppCursor);
        kitty = term->kitty_flags();
    }
    auto bytes = keys::encode(key, app_cursor, keys::KittyFlags::from_bits(kitty));
    if (!bytes) return false;
    ui::log::trace(kTarget, "terminal {}: {} sends {} bytes", pid(), described(keystroke), bytes->size());
    input(*bytes, cx);
    return true;
}

// Keys, pastes and committed text all pass through here, so the scroll, the cleared selection and
// the answered records behave alike for each. Must be called without the terminal's lock held, as
// it takes it itself.
void TerminalView::input(std::string_view bytes, ui::Context<TerminalView>& cx) {
    bool had_selection = false;
    {
        auto term = pty_.term()->lock();
        term->scroll_display(vt::Scroll{});
        // Must be asked before the clearing below; the logging waits until the lock is released.
        had_selection = term->selection().has_value();
        term->clear_selection();
    }
    if (had_selection) ui::log::debug(kTarget, "terminal {}: input clears the selection", pid());
    if (!bytes.empty()) (void)pty_.sender().input(bytes);  // a closed session drops it
    // Typing answers what finished or failed; herdr's agents report their own states.
    const std::size_t before = records_.size();
    // A Done record with the id "build" goes, one with the id "herdr:p1" stays until its server
    // says otherwise, and records in other states are kept.
    records_.remove_entries_if([](const status::Records::Entry& e) {
        return (e.record.state == status::State::Done || e.record.state == status::State::Error) &&
               !e.id.starts_with("herdr:");
    });
    // Entries are only removed here, so an equal size means nothing changed and the state need not
    // be worked out again.
    if (records_.size() != before) restate(cx);
    cx.notify();
}

void TerminalView::paste_text(std::string_view text, ui::Context<TerminalView>& cx) {
    bool bracketed = false;
    {
        auto term = pty_.term()->lock();
        // Copied out under the lock, which must be released before `input` takes it again.
        bracketed = term->mode().has(vt::Mode::BracketedPaste);
    }
    std::size_t characters = 0;
    // Counts characters, not bytes, for the log: each `decode` moves `i` past one character, so
    // "aé" is 2 characters in 3 bytes.
    for (std::size_t i = 0; i < text.size(); ++characters) common::utf8::decode(text, i);
    ui::log::info(kTarget, "terminal {}: pastes {} characters{}", pid(), characters, bracketed ? ", bracketed" : "");
    input(keys::paste(text, bracketed), cx);
}

void TerminalView::ime_paste(const std::optional<std::string>& item, ui::Context<TerminalView>& cx) {
    // The same road as any paste: a program that asked for bracketed paste gets
    // the text bracketed, so pasted line ends do not run as commands.
    if (!item) return;
    marked_.reset();
    if (!item->empty()) paste_text(*item, cx);
    cx.notify();
}

void TerminalView::commit_text(std::string_view text, ui::Context<TerminalView>& cx) {
    // The committed text takes the place of the composition, so the marked text goes first. An
    // empty commit only ends the composition: it never reaches `input`, and the selection and
    // records stay.
    marked_.reset();
    if (!text.empty()) {
        ui::log::trace(kTarget, "terminal {}: typed {} bytes", pid(), text.size());
        input(text, cx);
    }
    cx.notify();
}

// Holds the unfinished composition in the view; nothing reaches the program until `commit_text`.
// Each call replaces the whole marked text, and an empty one ends the composition.
void TerminalView::mark_text(std::string_view text, ui::Context<TerminalView>& cx) {
    ui::log::debug(kTarget, "terminal {}: composing {} bytes", pid(), text.size());
    if (text.empty()) {
        marked_.reset();
    } else {
        marked_ = std::string(text);
    }
    cx.notify();
}

// Drops the composition without sending it; text that should be kept has to come through
// `commit_text`.
void TerminalView::unmark_text(ui::Context<TerminalView>& cx) {
    ui::log::debug(kTarget, "terminal {}: composing ends", pid());
    marked_.reset();
    cx.notify();
}

}  // namespace nuvoterminal::term::view

namespace nuvoterminal::term::input {

namespace {

// Passes the platform's input method calls on to the view. Both references are weak, so a platform
// that holds on to the handler keeps neither the view nor the app alive, and calls after either is
// gone do nothing.
class Handler final : public ui::PlatformInputHandler {
public:
    Handler(ui::WeakEntity<view::TerminalView> view, std::weak_ptr<ui::App> app)
        : view_(std::move(view)), app_(std::move(app)) {}

    // The ranges are ignored, here and below: the text goes to a running program, so there is no
    // document here in which to replace a range.
    void replace_text_in_range(std::optional<ui::ByteRange>, std::string_view text) override {
        with([&](view::TerminalView& v, ui::Context<view::TerminalView>& cx) { v.commit_text(text, cx); });
    }
    void replace_and_mark_text_in_range(std::optional<ui::ByteRange>, std::string_view text,
                                        std::optional<ui::ByteRange>) override {
        with([&](view::TerminalView& v, ui::Context<view::TerminalView>& cx) { v.mark_text(text, cx); });
    }
    void unmark_text() override {
        with([&](view::TerminalView& v, ui::Context<view::TerminalView>& cx) { v.unmark_text(cx); });
    }
    // Reads the view without updating it, unlike the calls that go through `with`. None when the
    // app or the view is gone.
    std::optional<ui::Bounds> caret_bounds() override {
        auto app = app_.lock();
        if (!app) return std::nullopt;
        auto view = view_.upgrade();
        if (!view) return std::nullopt;
        ui::Bounds b = view->read(*app).caret_bounds();
        ui::log::debug(view::kTarget, "terminal {}: the input method asks for the caret, {},{} {}x{}",
                       view->read(*app).pid(), b.origin.x, b.origin.y, b.size.width, b.size.height);
        return b;
    }

private:
    template <class F>
    void with(F&& f) {
        // The locked pointer keeps the app alive until the update ends. The update's result is
        // dropped, because a vanished view leaves nothing to do.
        auto app = app_.lock();
        if (!app) return;
        (void)view_.update(*app, std::forward<F>(f));
    }

    ui::WeakEntity<view::TerminalView> view_;
    std::weak_ptr<ui::App> app_;
};

}  // namespace

std::shared_ptr<ui::PlatformInputHandler> handler(ui::WeakEntity<view::TerminalView> view, ui::App& app) {
    // weak_from_this needs the app to be owned by a shared_ptr; otherwise the pointer is empty and
    // the handler ignores each call.
    return std::make_shared<Handler>(std::move(view), app.weak_from_this());
}

// Binds the keys of the terminal and its find field. The prompt actions are bound with and without
// Shift, so both forms do the same.
void bind_keys(ui::App& app) {
    namespace text = nuvo_component::forms::text::actions;
    // Gives "TerminalFind > NuvoInput": shift-enter means FindNewer only in an input inside the
    // find context, and this binding leaves it alone in the terminal itself.
    const std::string find_context = fmt::format("{} > NuvoInput", "TerminalFind");
    app.bind_keys({
        ui::KeyBinding::make("cmd-up", PreviousPrompt{}, "Terminal"),
        ui::KeyBinding::make("cmd-shift-up", PreviousPrompt{}, "Terminal"),
        ui::KeyBinding::make("cmd-down", NextPrompt{}, "Terminal"),
        ui::KeyBinding::make("cmd-shift-down", NextPrompt{}, "Terminal"),
        ui::KeyBinding::make("cmd-c", text::Copy{}, "Terminal"),
        ui::KeyBinding::make("cmd-v", text::Paste{}, "Terminal"),
        ui::KeyBinding::make("cmd-a", text::SelectAll{}, "Terminal"),
        ui::KeyBinding::make("cmd-f", Find{}, "Terminal"),
        ui::KeyBinding::make("shift-enter", FindNewer{}, find_context),
        ui::KeyBinding::make("tab", ui::NoAction{}, "Terminal"),
        ui::KeyBinding::make("shift-tab", ui::NoAction{}, "Terminal"),
        ui::KeyBinding::make("f6", ui::NoAction{}, "Terminal"),
        ui::KeyBinding::make("shift-f6", ui::NoAction{}, "Terminal"),
    });
}

}  // namespace nuvoterminal::term::input
