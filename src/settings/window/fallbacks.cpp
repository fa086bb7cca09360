/*
 * Keeps the text fields and button handles of the fallback rows in step with the font list in the
 * store. The list's length is read afresh on each edit and doubles as the index of the adding row.
 * Picks and removals go through the writer first, and its outcome decides how the rows change.
 * `fit` has to run before a row's field or button is used.
 */
#include "src/settings/window/fallbacks.h"

#include <fmt/format.h>

#include "common/escape.h"
#include "src/settings/store.h"
#include "ui/app/app.h"
#include "ui/base/log.h"

namespace nuvoterminal::settings::window {

namespace {

constexpr const char* kFallbacksTarget = "nuvoterminal::settings::window";

using nuvo_component::forms::text::TextInput;

void set_text(const Fallbacks::Input& input, std::string text, ui::App& cx) {
    input.update(cx, [&](TextInput& field, ui::Context<TextInput>& fcx) { field.set_text(std::move(text), fcx); });
}

std::size_t saved(ui::App& cx) { return store::SettingsStore::get(cx).settings().font_fallbacks.size(); }

}  // namespace

void Fallbacks::fit(std::size_t saved, ui::Window& window, ui::App& cx) {
    // The `<=` makes the extra field: with 2 saved and none made yet, the loop runs at sizes 0, 1
    // and 2 and leaves 3.
    while (inputs_.size() <= saved) {
        inputs_.push_back(
            cx.new_entity<TextInput>([&](ui::Context<TextInput>& fcx) { return TextInput::create(window, fcx); }));
        buttons_.push_back(ui::FocusHandle().tab_stop(true));
    }
}

void Fallbacks::cancel(ui::App& cx) {
    const std::size_t adding_row = saved(cx);
    // The adding row has no field until `fit` has caught up with the list, hence the bounds check.
    if (adding_row < inputs_.size()) set_text(inputs_[adding_row], "", cx);
    adding_ = false;
}

Outcome Fallbacks::pick(std::size_t row, const std::string& family, Writer& writer, ui::App& cx) {
    const std::size_t count = saved(cx);
    // The page offers saved rows and the adding row only.
    if (row > count) {
        ui::log::debug(kFallbacksTarget, "settings: no fallback row {} among {}", row, count);
        return Outcome::Unchanged;
    }
    // With 2 saved, row 2 appends while rows 0 and 1 replace their entry.
    const bool append = row == count;
    Outcome outcome = writer.set(
        fmt::format("font_fallbacks[{}] is {}", row, common::quoted(family)),
        [&](Settings& s) {
            if (append) {
                s.font_fallbacks.push_back(family);
            } else {
                s.font_fallbacks[row] = family;
            }
        },
        cx);
    if (outcome == Outcome::Refused) {
        const auto& fallbacks = store::SettingsStore::get(cx).settings().font_fallbacks;
        // A refused append finds no entry at its index, so its field is emptied.
        if (row < inputs_.size()) set_text(inputs_[row], row < fallbacks.size() ? fallbacks[row] : std::string(), cx);
    } else if (append && outcome == Outcome::Accepted) {
        // Any other outcome leaves the adding row open.
        adding_ = false;
    }
    return outcome;
}

Outcome Fallbacks::remove(std::size_t row, Writer& writer, ui::App& cx) {
    const auto& fallbacks = store::SettingsStore::get(cx).settings().font_fallbacks;
    if (row >= fallbacks.size()) {
        ui::log::debug(kFallbacksTarget, "settings: no fallback row {} to remove among {}", row, fallbacks.size());
        return Outcome::Unchanged;
    }
    const std::string removed = fallbacks[row];
    Outcome outcome = writer.set(
        fmt::format("font_fallbacks drops {}", common::quoted(removed)),
        [row](Settings& s) { s.font_fallbacks.erase(s.font_fallbacks.begin() + std::ptrdiff_t(row)); }, cx);
    // Both vectors lose the same index, so fields and buttons stay paired. Removing row 1 of 3
    // moves row 2's field to index 1, where its font now is too.
    if (held(outcome) && row < inputs_.size()) {
        inputs_.erase(inputs_.begin() + std::ptrdiff_t(row));
        buttons_.erase(buttons_.begin() + std::ptrdiff_t(row));
    }
    return outcome;
}

}  // namespace nuvoterminal::settings::window
