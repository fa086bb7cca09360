#pragma once
// Follows the program's mouse-mode switches (DEC private modes 9, 1000, 1002,
// 1003, 1005, 1006 and ESC c) as the tap's parser finds them, so the view
// knows how to report the mouse without asking the engine under its lock.

#include "src/term/stream/mouse.h"
#include "vt/parser.h"

namespace nuvoterminal::term::tap::modes {

class Modes {
public:
    // Applies the parameters of a DEC private mode set (CSI ? ... h) or reset
    // (CSI ? ... l); numbers that are no mouse mode are passed over.
    void apply(const vt::Params& params, bool set);
    // A full reset (ESC c): tracking off, the X10 format.
    void reset() { mode_ = mouse::MouseMode{}; }

    mouse::MouseMode mode() const { return mode_; }

private:
    mouse::MouseMode mode_;
};

}  // namespace nuvoterminal::term::tap::modes
