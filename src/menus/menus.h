#pragma once
// The application's own actions (quit, window zoom and minimize, terminal font
// bigger, smaller and reset), their global keys and their handlers. Linux has
// no global menu bar: every one of these works through its key.
#include <string_view>

#include "ui/element/div.h"
#include "ui/keys/action.h"

namespace ui {
class App;
}

namespace nuvoterminal {
struct Quit : ui::ActionBase<Quit> {
    static constexpr std::string_view kName = "nuvoterminal::Quit";
};
struct Zoom : ui::ActionBase<Zoom> {
    static constexpr std::string_view kName = "nuvoterminal::Zoom";
};
struct Bigger : ui::ActionBase<Bigger> {
    static constexpr std::string_view kName = "nuvoterminal::Bigger";
};
struct Smaller : ui::ActionBase<Smaller> {
    static constexpr std::string_view kName = "nuvoterminal::Smaller";
};
struct Minimize : ui::ActionBase<Minimize> {
    static constexpr std::string_view kName = "nuvoterminal::Minimize";
};
struct ResetSize : ui::ActionBase<ResetSize> {
    static constexpr std::string_view kName = "nuvoterminal::ResetSize";
};
}  // namespace nuvoterminal

namespace nuvoterminal::menus {

inline constexpr const char* kTarget = "nuvoterminal::menus";

// Binds the global keys (no key context: every window) and installs the
// application-level handlers, which act in the bubbling phase only.
void init(ui::App& cx);

// The root element of a window with Minimize and Zoom handlers for that
// window (Minimize first).
ui::Div window_actions(ui::Div root);

}  // namespace nuvoterminal::menus
