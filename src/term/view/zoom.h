#pragma once
// The terminal font's zoom: one offset for the running application that every
// terminal view adds to the font_size setting when it renders, so all sessions
// grow and shrink together. The settings never hear of it, and it ends with
// the program.
#include <cstdint>

namespace ui {
class App;
}

namespace nuvoterminal::term::zoom {

inline constexpr const char* kTarget = "nuvoterminal::term::zoom";

// The points added to the font_size setting; an application global that only
// `step` changes. Views observe it and render again.
struct Enlarged {
    float points = 0;
};

enum class Kind : uint8_t {
    Step,   // by `delta` points
    Reset,  // back to the setting
};

// Steps the terminals' font by `delta` points, kept within 6 to 72, or resets
// it. The offset is kept as the difference to the setting at the time, so a
// later change of font_size moves the shown size by as much.
void step(Kind kind, ui::App& app, float delta = 0);

// The offset in force: 0 until the menus set it.
float enlarged(const ui::App& app);

}  // namespace nuvoterminal::term::zoom
