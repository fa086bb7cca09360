#pragma once
// How a window shows its notices (notices.h): a stack of the kit's alerts,
// each a card with a close button, read out as it appears, raised above the
// rest of the window. Each window places the stack where it hides least: the
// main window over its terminal, the settings window below its page.
#include <cstdint>
#include <optional>

#include "ui/element/element.h"
#include "ui/element/window_id.h"

namespace ui {
class App;
}

namespace nuvoterminal::services {

// The end of the stack the newest notice takes: the one along the edge the
// stack stands by.
enum class Newest : uint8_t { Top, Bottom };

// The notices that stand in `window` (Notices::shown_in, `main` for the main
// window) as a stack at most 30 rem wide; none when none stands there.
std::optional<ui::AnyElement> notice_cards(ui::WindowId window, bool main, Newest newest, ui::App& app);

}  // namespace nuvoterminal::services
