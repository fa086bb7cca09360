#pragma once
// The terminal caret's blink. The blink task ticks every 600 ms and flips the
// caret while it blinks; every render decides, from focus, the window's
// activity and the cursor style, whether it blinks and how it is drawn; new
// output shows it at once.
#include <chrono>

namespace nuvoterminal::term::caret {

inline constexpr auto kBlinkInterval = std::chrono::milliseconds(600);

// How the render draws the cursor the frame holds.
enum class Drawn {
    AsSet,   // in the shape the program or the settings chose
    Hollow,  // a hollow block: the view does not hold the keyboard
    Off,     // not at all: the blink's off phase
};

class Caret {
public:
    // The render's decision. `focused`: the view holds the window's focus;
    // `active`: the window is the active one; `blinks`: the cursor style blinks.
    Drawn draw(bool focused, bool active, bool blinks);
    // The blink task's tick; true when the caret changed and must be drawn again.
    bool tick();
    // New output arrived: the caret shows at once.
    void show() { on_ = true; }

private:
    bool blinking_ = false;
    bool on_ = true;
};

}  // namespace nuvoterminal::term::caret
