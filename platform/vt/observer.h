#pragma once
// What the engine hands on, on the same parse, to whoever watches a session's
// stream for more than the screen: the OSCs it takes no action on, and the
// changes of title, mouse modes and full resets it makes itself. The calls come
// on the thread that parses (the reader thread), under the emulator lock, in
// stream order; an observer must not block and must not call back into the
// emulator.

#include <string>
#include <string_view>

#include "vt/modes.h"
#include "vt/parser.h"

namespace vt {

class Observer {
public:
    virtual ~Observer() = default;
    // An OSC the engine does not act on (folder, notifications, agent status and
    // the like, an unknown number), one too long for the engine to take, and
    // every OSC 133 prompt mark (which the engine also marks in its rows).
    // Returns whether it asked the owner to answer the program.
    virtual bool osc(std::string_view data, OscEnd end) = 0;
    // The title changed: set by OSC 0 or 2, or popped from the stack.
    virtual void title(const std::string& title) = 0;
    // A sequence changed one of the mouse modes (tracking or report format);
    // `modes` is the whole set after it.
    virtual void mouse_modes(ModeSet modes) = 0;
    // ESC c: the title, the title stack and the modes are back at their start.
    virtual void reset() = 0;
    // One call to `Term::advance` is over: the observer may report what it
    // gathered over the chunk.
    virtual void parsed() = 0;
};

}  // namespace vt
