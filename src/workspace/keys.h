#pragma once
// The workspace's key bindings, in the key context "Workspace".
namespace ui {
class App;
}

namespace nuvoterminal::workspace {

void bind_keys(ui::App& cx);

}  // namespace nuvoterminal::workspace
