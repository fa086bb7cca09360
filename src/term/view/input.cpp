// Keys and typed text into a session: the encoder, the platform's text-input
// handler and the terminal's key bindings.
#include "src/term/view/input.h"

#include <optional>
#include <utility>

#include "common/utf8.h"
#include "components/forms/text/actions.h"
#include "src/term/view/view.h"
#include "ui/base/log.h"
#include "ui/keys/keymap.h"

namespace nuvoterminal {
UI_REGISTER_ACTION(Find);
UI_REGISTER_ACTION(FindNewer);
UI_REGISTER_ACTION(NextPrompt);
UI_REGISTER_ACTION(PreviousPrompt);
}  // namespace nuvoterminal

namespace nuvoterminal::term::input {

namespace {

// The one character of `text`, unless it holds more or a control character.
std::optional<char32_t> one_character(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::size_t i = 0;
    const char32_t c = common::utf8::decode(*text, i);
    if (i != text->size() || common::utf8::is_control(c)) return std::nullopt;
    return c;
}

// The key's own character when Shift changed a one-character key.
std::optional<char32_t> unshifted_of(const ui::Keystroke& keystroke, const std::optional<std::string>& unshifted) {
    if (!keystroke.modifiers.shift) return std::nullopt;
    const auto c = one_character(unshifted);
    if (!c || one_character(keystroke.key) == c) return std::nullopt;
    return c;
}

// How a key shows in logs: its modifiers and, for word keys, its name. The
// character of a one-character key is what was typed, so it stays out.
std::string described(const ui::Keystroke& keystroke) {
    ui::Keystroke shown{.modifiers = keystroke.modifiers, .key = keystroke.key, .key_char = std::nullopt};
    std::size_t i = 0;
    if (!shown.key.empty()) common::utf8::decode(shown.key, i);
    if (i == shown.key.size()) shown.key = "char";
    return shown.to_string();
}

// The encoder's key for a platform key event. The event's `key_unshifted`
// and `key_shifted` are the layout's characters of the key without modifiers
// and with Shift alone, as the platform found them.
template <class Event>
keys::Key key_of(const Event& event, keys::Action action) {
    const ui::Keystroke& keystroke = event.keystroke;
    keys::Key key;
    key.name = keystroke.key;
    key.shift = keystroke.modifiers.shift;
    key.ctrl = keystroke.modifiers.control;
    key.platform = keystroke.modifiers.platform;
    key.action = action;
    key.unshifted = unshifted_of(keystroke, event.key_unshifted);
    key.shifted = one_character(event.key_shifted);
    key.keypad = event.keypad;
    key.num_lock = event.num_lock;
    key.caps_lock = event.caps_lock;
    // Alt types nothing of its own on Linux, so it is always Alt, whatever the
    // setting made for macOS's Option says; AltGr, which types, is no Alt.
    // The text the platform sends along with Alt is the key's own (with Shift
    // "B" or "!"): the ESC goes before it.
    key.alt = keystroke.modifiers.alt;
    key.text = keystroke.key_char.value_or(std::string());
    return key;
}

template <class Event>
std::variant<uint32_t, std::string> held(const Event& event) {
    if (event.code) return *event.code;
    return event.keystroke.key;
}

}  // namespace

Keyed Encoder::down(const ui::KeyDownEvent& event, const Modes& modes) {
    const keys::Action action = event.is_repeat ? keys::Action::Repeat : keys::Action::Press;
    auto bytes = encode(event.keystroke, key_of(event, action), modes);
    // A repeat leaves the press's name: the release goes as the key the program saw go down.
    if (action == keys::Action::Press) {
        held_.insert_or_assign(held(event), event.keystroke.key);
    } else {
        held_.try_emplace(held(event), event.keystroke.key);
    }
    // Command is the terminal's own modifier: its keys reach the program only
    // as encoded keys, never as the text the platform sends along.
    const bool stop = bytes.has_value() || event.keystroke.modifiers.platform;
    return Keyed{.bytes = std::move(bytes), .stop = stop};
}

Keyed Encoder::up(const ui::KeyUpEvent& event, const Modes& modes) {
    const auto pressed = held_.find(held(event));
    if (pressed == held_.end()) return {};  // its press went to someone else
    // A key's name can change while it is down, as a keypad key's does with
    // Shift under Num Lock (Home, then 7 once Shift is let go): it comes up
    // as the key that went down.
    ui::KeyUpEvent released = event;
    released.keystroke.key = std::move(pressed->second);
    held_.erase(pressed);
    auto bytes = encode(released.keystroke, key_of(released, keys::Action::Release), modes);
    const bool sent = bytes.has_value();
    return Keyed{.bytes = std::move(bytes), .stop = sent};
}

std::optional<std::string> Encoder::encode(const ui::Keystroke& keystroke, const keys::Key& key,
                                           const Modes& modes) const {
    auto bytes = keys::encode(key, modes.app_cursor, modes.kitty);
    if (bytes) ui::log::trace(kTarget, "terminal {}: {} sends {} bytes", pid_, described(keystroke), bytes->size());
    return bytes;
}

std::move_only_function<std::vector<uint8_t>()> Encoder::paste(std::string text, bool bracketed,
                                                               std::size_t piece) const {
    return
        [pid = pid_, text = std::move(text), bracketed, piece, stream = std::optional<keys::PasteStream>()]() mutable {
            if (!stream) {
                ui::log::info(kTarget, "terminal {}: pastes {} characters{}", pid, common::utf8::characters(text),
                              bracketed ? ", bracketed" : "");
                stream.emplace(std::move(text), bracketed);
            }
            const std::string bytes = stream->next(piece);
            return std::vector<uint8_t>(bytes.begin(), bytes.end());
        };
}

std::string Encoder::commit(std::string_view text) {
    marked_.reset();
    if (!text.empty()) ui::log::trace(kTarget, "terminal {}: typed {} bytes", pid_, text.size());
    return std::string(text);
}

void Encoder::compose(std::string_view text) {
    ui::log::debug(kTarget, "terminal {}: composing {} bytes", pid_, text.size());
    if (text.empty()) {
        marked_.reset();
    } else {
        marked_ = std::string(text);
    }
}

void Encoder::end_composition() {
    ui::log::debug(kTarget, "terminal {}: composing ends", pid_);
    marked_.reset();
}

class Handler final : public ui::PlatformInputHandler {
public:
    Handler(ui::WeakEntity<view::TerminalView> view, std::weak_ptr<ui::App> app)
        : view_(std::move(view)), app_(std::move(app)) {}

    void replace_text_in_range(std::optional<ui::ByteRange>, std::string_view text) override {
        with([&](view::TerminalView& v, ui::Context<view::TerminalView>& cx) {
            const bool composed = v.keyboard_.composing().has_value();
            const std::string bytes = v.keyboard_.commit(text);
            if (!bytes.empty()) v.input(bytes, cx);
            if (composed) cx.notify();  // the composition's text leaves the screen
        });
    }
    void replace_and_mark_text_in_range(std::optional<ui::ByteRange>, std::string_view text,
                                        std::optional<ui::ByteRange>) override {
        with([&](view::TerminalView& v, ui::Context<view::TerminalView>& cx) {
            v.keyboard_.compose(text);
            cx.notify();
        });
    }
    void unmark_text() override {
        with([&](view::TerminalView& v, ui::Context<view::TerminalView>& cx) {
            v.keyboard_.end_composition();
            cx.notify();
        });
    }
    std::optional<ui::Bounds> caret_bounds() override {
        auto app = app_.lock();
        if (!app) return std::nullopt;
        auto view = view_.upgrade();
        if (!view) return std::nullopt;
        const view::TerminalView& v = view->read(*app);
        ui::Bounds b = v.caret_bounds_;
        ui::log::debug(view::kTarget, "terminal {}: the input method asks for the caret, {},{} {}x{}", v.pid(),
                       b.origin.x, b.origin.y, b.size.width, b.size.height);
        return b;
    }

private:
    template <class F>
    void with(F&& f) {
        auto app = app_.lock();
        if (!app) return;
        (void)view_.update(*app, std::forward<F>(f));
    }

    ui::WeakEntity<view::TerminalView> view_;
    std::weak_ptr<ui::App> app_;
};

std::shared_ptr<ui::PlatformInputHandler> handler(ui::WeakEntity<view::TerminalView> view, ui::App& app) {
    return std::make_shared<Handler>(std::move(view), app.weak_from_this());
}

void bind_keys(ui::App& app) {
    namespace text = nuvo_component::forms::text::actions;
    const std::string find_context = fmt::format("{} > NuvoInput", "TerminalFind");
    app.bind_keys({
        ui::KeyBinding::make("cmd-up", PreviousPrompt{}, "Terminal"),
        ui::KeyBinding::make("cmd-shift-up", PreviousPrompt{}, "Terminal"),
        ui::KeyBinding::make("cmd-down", NextPrompt{}, "Terminal"),
        ui::KeyBinding::make("cmd-shift-down", NextPrompt{}, "Terminal"),
        // Ctrl+Shift+C and Ctrl+Shift+V copy and paste in every Linux
        // terminal; bound first, they are the keys the menus show there.
        ui::KeyBinding::make("ctrl-shift-c", text::Copy{}, "Terminal"),
        ui::KeyBinding::make("cmd-c", text::Copy{}, "Terminal"),
        ui::KeyBinding::make("ctrl-shift-v", text::Paste{}, "Terminal"),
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
