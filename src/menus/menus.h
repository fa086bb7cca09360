#pragma once
// The application's own actions (quit, window zoom and minimize, terminal font
// bigger, smaller and reset), their global keys and their handlers, and the
// application's menus. Linux has no global menu bar: the menus are data that
// the terminal column's menu button shows as a popup, each item with its keys.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/element/div.h"
#include "ui/keys/action.h"
#include "ui/keys/key_context.h"

namespace ui {
class App;
class Keymap;
class Window;
}  // namespace ui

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

// The system's own edit commands that reach an item too.
enum class EditRole : uint8_t { Copy, Paste, SelectAll };

// One menu item; an item without a label is a separator.
struct Item {
    std::string label;
    std::shared_ptr<const ui::Action> action;
    std::optional<EditRole> role;

    bool separator() const { return action == nullptr; }
};

struct Menu {
    std::string name;
    std::vector<Item> items;
};

// The application's menus, in order.
std::vector<Menu> menus();

// The keys that run `action` where a key typed with the key contexts `stack`
// (outermost first) lands, spelled for this desktop ("Super+T",
// "Ctrl+Shift+C"): of the bindings that win there for their keys, the one
// found deepest, the first bound among equals. Empty when no key runs it there.
std::string keys(const ui::Keymap& keymap, const ui::Action& action, std::span<const ui::KeyContext> stack);

// The menu button ("menu"): a press opens the menus as a popup below it, each
// item with the keys that run it where the focus was when the menu opened;
// picking an item dispatches its action in `window`.
ui::AnyElement button(ui::Window& window, ui::App& cx);

}  // namespace nuvoterminal::menus
