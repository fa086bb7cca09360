#pragma once
// A session's window title and the xterm title stack. The tap keeps them by
// the same rules as the engine, with the engine's own type, so the two
// readers of a session's stream cannot disagree on a title.

#include "vt/titles.h"

namespace nuvoterminal::term::titles {

using Titles = vt::Titles;

}  // namespace nuvoterminal::term::titles
