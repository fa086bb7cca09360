#pragma once
// The keyboard road into a session: the input encoder that turns key events,
// pastes and the input method's text into the bytes the program receives; the
// handler that carries the platform's text input to the view; and the
// terminal's key bindings and actions.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/term/view/keys.h"
#include "ui/app/entity.h"
#include "ui/base/input.h"
#include "ui/keys/action.h"

namespace ui {
class App;
}

namespace nuvoterminal::term::view {
class TerminalView;
}

namespace nuvoterminal::term::input {

inline constexpr const char* kTarget = "nuvoterminal::term::input";

// The terminal modes a key's bytes depend on, read under the emulator lock.
struct Modes {
    bool app_cursor = false;  // DECCKM
    keys::KittyFlags kitty;
};

// What a key event comes to.
struct Keyed {
    std::optional<std::string> bytes;  // for the program
    bool stop = false;                 // the event ends here: no one else sees it and its text is not typed
};

// Keys, pastes and the input method's text as bytes for the program. Logs
// name keys and count bytes; they never hold what was typed, composed or sent,
// so passwords typed into a shell stay out of log files.
class Encoder {
public:
    explicit Encoder(uint32_t pid) : pid_(pid) {}

    // A key went down. Keys that encode to nothing go on, a character key to
    // the text path; Command keys end here, since Command types nothing.
    Keyed down(const ui::KeyDownEvent& event, const Modes& modes);
    // A key came up; only a key whose press this encoder saw is released,
    // and as the key its press was: the physical key tells which that was.
    Keyed up(const ui::KeyUpEvent& event, const Modes& modes);

    // Pasted text as the program takes it, bracketed when it asked for that:
    // its pieces of at most `piece` bytes of text, made one after another by
    // the read loop (vt::LoopSender::pieces). The paste is logged as its first
    // piece is made, on the loop's thread, where counting the characters of
    // megabytes holds up no frame.
    std::move_only_function<std::vector<uint8_t>()> paste(std::string text, bool bracketed, std::size_t piece) const;

    // The input method committed `text`: the composition ends and the text is typed.
    std::string commit(std::string_view text);
    // The input method composes `text`, which is shown and not yet typed; empty ends it.
    void compose(std::string_view text);
    void end_composition();
    // The text being composed, drawn at the caret.
    const std::optional<std::string>& composing() const { return marked_; }

private:
    // A held key: its physical key, or its name where the platform tells none.
    using Held = std::variant<uint32_t, std::string>;

    std::optional<std::string> encode(const ui::Keystroke& keystroke, const keys::Key& key, const Modes& modes) const;

    uint32_t pid_;
    // The keys down, each with the name its press was encoded under.
    std::map<Held, std::string> held_;
    std::optional<std::string> marked_;
};

// The view's handler for the platform's text input (commits, compositions, the caret).
class Handler;
std::shared_ptr<ui::PlatformInputHandler> handler(ui::WeakEntity<view::TerminalView> view, ui::App& app);

// The "Terminal" and "TerminalFind" key bindings.
void bind_keys(ui::App& app);

}  // namespace nuvoterminal::term::input

namespace nuvoterminal {
struct Find : ui::ActionBase<Find> {
    static constexpr std::string_view kName = "nuvoterminal::Find";
};
struct FindNewer : ui::ActionBase<FindNewer> {
    static constexpr std::string_view kName = "nuvoterminal::FindNewer";
};
struct NextPrompt : ui::ActionBase<NextPrompt> {
    static constexpr std::string_view kName = "nuvoterminal::NextPrompt";
};
struct PreviousPrompt : ui::ActionBase<PreviousPrompt> {
    static constexpr std::string_view kName = "nuvoterminal::PreviousPrompt";
};
}  // namespace nuvoterminal
