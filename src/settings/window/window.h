#pragma once
// The settings window's key bindings and its opening action. Until the window
// itself exists, opening it is answered with one info line.
#include <string_view>

#include "ui/keys/action.h"

namespace ui {
class App;
}

namespace nuvoterminal {
// Opens the settings window or brings it forward.
struct OpenSettings : ui::ActionBase<OpenSettings> {
    static constexpr std::string_view kName = "nuvoterminal::OpenSettings";
};
struct CloseSettings : ui::ActionBase<CloseSettings> {
    static constexpr std::string_view kName = "nuvoterminal::CloseSettings";
};
}  // namespace nuvoterminal

namespace nuvoterminal::settings::window {

inline constexpr const char* kTarget = "nuvoterminal::settings::window";

// "cmd-," opens the settings anywhere; "cmd-w" closes them in "Settings".
// Installs the application's handler of OpenSettings. Never fails.
void bind_keys(ui::App& cx);

}  // namespace nuvoterminal::settings::window
