#pragma once
// The program's mouse mode as the view reads it, from the engine's modes: the
// tracking modes (DEC private modes 9, 1000, 1002, 1003) and the report
// formats (1005, 1006). The engine keeps each group to one mode at most.

#include "src/term/stream/mouse.h"
#include "vt/modes.h"

namespace nuvoterminal::term::tap::modes {

mouse::MouseMode of(vt::ModeSet modes);

}  // namespace nuvoterminal::term::tap::modes
