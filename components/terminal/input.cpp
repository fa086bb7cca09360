/*
 * Registers the terminal actions and serves one constant table that ties each keystroke to an
 * action by its registered name, not by its type.
 */
#include "components/terminal/input.h"

#include <array>

namespace nuvo_component::terminal::input {

UI_REGISTER_ACTION(Copy);
UI_REGISTER_ACTION(Paste);
UI_REGISTER_ACTION(Find);
UI_REGISTER_ACTION(Clear);
UI_REGISTER_ACTION(PageUp);
UI_REGISTER_ACTION(PageDown);
UI_REGISTER_ACTION(SendTab);
UI_REGISTER_ACTION(SendBackTab);

std::span<const Binding> bindings() {
    // Static storage keeps the returned span valid after the call ends.
    static constexpr std::array<Binding, 8> table = {{
        {"cmd-c", Copy::kName},
        {"cmd-v", Paste::kName},
        {"cmd-f", Find::kName},
        {"cmd-k", Clear::kName},
        {"shift-pageup", PageUp::kName},
        {"shift-pagedown", PageDown::kName},
        {"tab", SendTab::kName},
        {"shift-tab", SendBackTab::kName},
    }};
    return table;
}

}  // namespace nuvo_component::terminal::input
