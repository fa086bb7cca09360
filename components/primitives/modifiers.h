#pragma once
// The platform's "secondary" command modifier (Ctrl on Linux, Command on
// macOS) as held in an event's modifiers: select-all and toggle-clicks use it.

#include "ui/base/keystroke.h"

namespace nuvo_component::primitives {

inline bool secondary_held(const ui::Modifiers& held) {
    const ui::Modifiers s = ui::Modifiers::secondary();
    return (s.control && held.control) || (s.platform && held.platform);
}

}  // namespace nuvo_component::primitives
