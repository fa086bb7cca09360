/*
 * Folds the engine's set of mouse modes into the one tracking level and one report format the view
 * needs; a group with no mode set keeps MouseMode's default.
 */
#include "src/term/stream/tap/modes.h"

namespace nuvoterminal::term::tap::modes {

mouse::MouseMode of(vt::ModeSet modes) {
    using mouse::Format;
    using mouse::Tracking;
    using vt::Mode;
    mouse::MouseMode mode;
    // The later test wins: with MouseClick and MouseMotion both set, tracking ends as Any.
    if (modes.has(Mode::MouseX10)) mode.tracking = Tracking::X10;
    if (modes.has(Mode::MouseClick)) mode.tracking = Tracking::Normal;
    if (modes.has(Mode::MouseDrag)) mode.tracking = Tracking::Button;
    if (modes.has(Mode::MouseMotion)) mode.tracking = Tracking::Any;
    if (modes.has(Mode::Utf8Mouse)) mode.format = Format::Utf8;
    if (modes.has(Mode::SgrMouse)) mode.format = Format::Sgr;
    if (modes.has(Mode::UrxvtMouse)) mode.format = Format::Urxvt;
    return mode;
}

}  // namespace nuvoterminal::term::tap::modes
