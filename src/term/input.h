#pragma once
// The keyboard road into a session: the terminal's key bindings and actions,
// and the input-method handler that carries typed and composed text to the view.
#include <memory>
#include <string_view>

#include "ui/app/entity.h"
#include "ui/backend/input.h"
#include "ui/keys/action.h"

namespace ui {
class App;
}

namespace nuvoterminal::term::view {
class TerminalView;
}

namespace nuvoterminal::term::input {

inline constexpr const char* kTarget = "nuvoterminal::term::input";

// The view's handler for the platform's text input (commits, compositions, the caret).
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
