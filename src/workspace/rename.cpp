// Renaming a session in place: a text field over the row's title; Enter or
// the focus leaving keeps the trimmed text as the name, Escape drops it.
#include "common/escape.h"
#include "src/workspace/workspace.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"

namespace nuvoterminal::workspace {

namespace {

constexpr const char* kRename = "nuvoterminal::workspace::rename";

using nuvo_component::forms::text::InputEvent;
using nuvo_component::forms::text::TextInput;

// Strips whitespace at both ends: in "  web \n" the first kept character is at 2 and the last at
// 4, so 4 - 2 + 1 = 3 characters remain. Text of whitespace alone gives an empty string, which
// `end_rename` takes as no name.
std::string trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

}  // namespace

void Workspace::rename(std::size_t place, ui::Window& window, ui::Context<Workspace>& cx) {
    // A session already being renamed keeps its field and the text typed so far.
    if (place >= sessions_.size() || sessions_[place].rename) return;
    Session& session = sessions_[place];
    const std::string label = session.label();
    ui::Window* w = &window;
    auto input =
        cx.app().new_entity<TextInput>([w](ui::Context<TextInput>& icx) { return TextInput::create(*w, icx); });
    input.update(cx.app(), [&](TextInput& field, ui::Context<TextInput>& icx) {
        field.set_text(label, icx);
        // With everything selected, typing replaces the old label at once.
        field.select(0, field.text().size(), icx);
    });
    // The id is kept rather than the place, which shifts when an earlier session closes during the
    // rename.
    const ui::EntityId view = session.view.id();
    auto events = cx.template subscribe<InputEvent>(
        input, [w, view](Workspace& self, ui::Entity<TextInput>, const InputEvent& event, ui::Context<Workspace>& c) {
            // Escape does not come this way: the row's `cancel_rename` call ends the rename with
            // `keep` false.
            if (event == InputEvent::Submitted || event == InputEvent::Blurred) self.end_rename(view, true, *w, c);
        });
    input.read(cx.app()).focus_handle().focus(window);
    ui::log::debug(kRename, "app: session {} is renamed in place", place + 1);
    session.rename = sessions::Rename{.input = std::move(input), .events = std::move(events)};
    cx.notify();
}

void Workspace::end_rename(ui::EntityId view, bool keep, ui::Window& window, ui::Context<Workspace>& cx) {
    auto place = place_of(view);
    if (!place) {
        ui::log::debug(kRename, "app: the session renamed is gone");
        return;
    }
    Session& session = sessions_[*place];
    if (!session.rename) return;
    // Taken out of the session first, so that a second call for the same rename finds none and
    // returns. `box` keeps the field alive while its text is read below.
    sessions::Rename box = std::move(*session.rename);
    session.rename.reset();
    // Nothing the field does from here on (losing the focus below) reaches us again.
    box.events = ui::Subscription();
    const TextInput& field = box.input.read(cx.app());
    // True after Enter, when the field still has the focus. If the focus has already moved
    // elsewhere, it is left there.
    const bool focused = field.focus_handle().is_focused(window);
    const uint32_t pid = session.view.read(cx.app()).pid();
    if (keep) {
        session.name = trimmed(field.text());
        if (session.name.empty()) {
            ui::log::info(kRename, "app: session {} takes its program's title again", pid);
        } else {
            ui::log::info(kRename, "app: session {} is named {}", pid, common::quoted(session.name));
        }
    } else {
        ui::log::debug(kRename, "app: session {} keeps its name", pid);
    }
    // The focus goes to the shown session's terminal, which need not be the session that was
    // renamed.
    if (focused && shown_ < sessions_.size()) window.focus_order().focus(sessions_[shown_].view.read(cx.app()).focus());
    retitle(window);
    cx.notify();
}

}  // namespace nuvoterminal::workspace
