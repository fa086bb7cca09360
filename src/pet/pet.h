#pragma once
// The desktop companion that stands on the main window's edge. Her window,
// placement and mood come with the companion's own work; `follow` is where the
// main window hands itself over.
#include <memory>

namespace ui {
class App;
class Window;
}  // namespace ui

namespace nuvoterminal::pet {

inline constexpr const char* kTarget = "nuvoterminal::pet";

// Called once the main window exists. Failures are logged here, never returned.
void follow(const std::weak_ptr<ui::Window>& window, ui::App& cx);

}  // namespace nuvoterminal::pet
