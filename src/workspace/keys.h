#pragma once
// The workspace's key bindings, in the key context "Workspace".
namespace ui {
class App;
}

namespace nuvoterminal::workspace {

inline constexpr const char* kContext = "Workspace";

// Two batches: the session and column keys, then cmd-1 to cmd-8.
void bind_keys(ui::App& cx);

}  // namespace nuvoterminal::workspace
