#pragma once
// The settings window's one way of writing a setting: copy the record, change
// one thing, hand the copy to the store, and keep what the user must see of the
// outcome. Nothing is staged; a refused change leaves the store as it was, and
// its message stays until a later write is accepted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "src/settings/settings.h"

namespace ui {
class App;
}

namespace nuvoterminal::settings::window {

enum class Outcome : uint8_t {
    Unchanged,  // the change left the record as it was: nothing was written
    Accepted,
    Refused,
};

// Whether the settings now hold the change (accepted, or nothing to change).
constexpr bool held(Outcome outcome) { return outcome != Outcome::Refused; }

// Where a refusal is told: above the page, in the store's words, or by the
// control that was refused, which says it in its own (the Family picker).
enum class Told : uint8_t { AbovePage, ByControl };

class Writer {
public:
    using Change = std::function<void(Settings&)>;

    // Applies `change` to a copy of the stored record and hands a changed copy
    // to the store. `description` names the change in the log ("font_size is
    // 14"); an accepted write logs it at info level, a refused one logs it at
    // error level with the store's error, which becomes the `refusal` message
    // (unless the control tells it itself) and counts in `refusals`. An
    // accepted write clears an earlier refusal.
    Outcome set(const std::string& description, const Change& change, ui::App& cx, Told told = Told::AbovePage);

    // The shell field's write, on every edit: the text exactly as typed. A
    // refusal is only a note under the field (and a debug line): prefixes of
    // a path being typed name no program, and are no error. An accepted or
    // unchanged shell clears the note and the refusal.
    Outcome save_shell(const std::string& text, ui::App& cx);

    // The last refused write's message (with its causes), none after an accept.
    const std::optional<std::string>& refusal() const { return refusal_; }
    // Refused writes since the window opened. Number fields carry it in their
    // ids, so a refusal throws away their typed text and they show the stored
    // value again.
    uint64_t refusals() const { return refusals_; }
    // Why the shell in the field was refused; none once one is accepted.
    const std::optional<std::string>& shell_note() const { return shell_note_; }

private:
    std::optional<std::string> refusal_;
    std::optional<std::string> shell_note_;
    uint64_t refusals_ = 0;
};

}  // namespace nuvoterminal::settings::window
