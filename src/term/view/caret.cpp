/*
 * Keeps the blink phase between renders: draw decides whether ticks count and turns the caret back
 * on when it stops blinking; tick flips it.
 */
#include "src/term/view/caret.h"

namespace nuvoterminal::term::caret {

Drawn Caret::draw(bool focused, bool active, bool blinks) {
    if (!focused) {
        blinking_ = false;
        on_ = true;
        return Drawn::Hollow;
    }
    blinking_ = blinks && active;
    if (!blinking_) on_ = true;
    if (!active) return Drawn::Hollow;
    return on_ ? Drawn::AsSet : Drawn::Off;
}

bool Caret::tick() {
    if (!blinking_) return false;
    on_ = !on_;
    return true;
}

}  // namespace nuvoterminal::term::caret
