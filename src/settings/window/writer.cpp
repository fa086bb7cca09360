/*
 * Carries single setting changes to the store and turns each result into a log line and the
 * messages the window shows. A general change that alters nothing never reaches the store, while
 * the shell text is handed over every time. Refusals are kept apart, in refusal_ and shell_note_,
 * but a success on either path clears refusal_.
 */
#include "src/settings/window/writer.h"

#include "common/escape.h"
#include "src/settings/store.h"
#include "ui/base/log.h"

namespace nuvoterminal::settings::window {

namespace {
constexpr const char* kWriterTarget = "nuvoterminal::settings::window";
}  // namespace

// Descriptions quote the outside text they name (common::quoted), and the
// store's errors quote the values they show, so both go into log lines as
// they are.

Outcome Writer::set(const std::string& description, const Change& change, ui::App& cx, Told told) {
    const Settings& current = store::SettingsStore::get(cx).settings();
    Settings next = current;
    change(next);
    if (next == current) return Outcome::Unchanged;
    auto stored = store::SettingsStore::update(cx, [&next](Settings& s) { s = next; });
    if (!stored) {
        const std::string message = stored.error().alternate();
        ui::log::error(kWriterTarget, "settings: refused {}: {}", description, message);
        ++refusals_;
        // With ByControl an earlier message stays as it was, though the refusal is still counted.
        if (told == Told::AbovePage) refusal_ = message;
        return Outcome::Refused;
    }
    ui::log::info(kWriterTarget, "settings: {}", description);
    refusal_.reset();
    return Outcome::Accepted;
}

Outcome Writer::save_shell(const std::string& text, ui::App& cx) {
    // Compared before the update, after which the stored shell would equal the text in any case.
    const bool same = store::SettingsStore::get(cx).settings().shell == text;
    auto stored = store::SettingsStore::update(cx, [&text](Settings& s) { s.shell = text; });
    if (!stored) {
        const std::string message = stored.error().alternate();
        ui::log::debug(kWriterTarget, "settings: the shell stays: {}", message);
        shell_note_ = message;
        return Outcome::Refused;
    }
    ui::log::info(kWriterTarget, "settings: new sessions run {}", common::quoted(text));
    shell_note_.reset();
    refusal_.reset();
    return same ? Outcome::Unchanged : Outcome::Accepted;
}

}  // namespace nuvoterminal::settings::window
