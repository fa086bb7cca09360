#pragma once

#include <cstdint>

namespace nuvo_component::theme {

// The desktop whose conventions key captions and window controls follow: the
// macOS look writes modifiers as symbols (⌘ ⇧) and joins them without a
// separator; the others spell them out joined by "+", the platform key reading
// "Win" on Windows and "Super" on every other desktop.
enum class Platform : uint8_t { MacOs = 0, Windows = 1, Other = 2 };

// The desktop this build runs on: Linux, one of the other desktops. Keys are
// spelled for it wherever no theme is at hand (the menus, the key table of the
// documentation), and the application gives the theme this look at start.
inline constexpr Platform kDesktop = Platform::Other;

}  // namespace nuvo_component::theme
