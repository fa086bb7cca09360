#pragma once
// X errors on the program's own display connections, counted instead of ending
// the program.
//
// Xlib has one error handler for the whole process, and its default one ends
// the process. A connection that talks to other programs' windows (the
// selections') meets errors it cannot prevent: a window that went away between
// its request and the answer gives BadWindow. A watched connection's errors
// are counted; errors on every other connection go on to the handler that was
// in force before the watch (SDL's, which ends the program on one as Xlib's
// does).

#include <X11/Xlib.h>

namespace ui::desktop {

// Counts the errors of `d` in `*count` (on the thread that uses `d`) from now
// until `unwatch_x_errors(d)`. Puts the counting handler in front again when
// another took its place since (SDL puts back the one it found when it quits).
void watch_x_errors(::Display* d, unsigned long* count);
// Errors of `d` go to the handler before again; call before closing `d`.
void unwatch_x_errors(::Display* d);

}  // namespace ui::desktop
