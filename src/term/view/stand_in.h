#pragma once
// The terminal's font when the settings' family cannot draw. The settings
// store refuses such a family when it is picked, but a family chosen earlier
// can stop loading later: its file damaged since, before a start or while the
// program runs. The default family then stands in, so the terminal never goes
// blank, and the program says so once per family, in one log line and one
// notice, however many sessions draw and however often they do.
#include <string>
#include <string_view>

#include "src/term/paint/ink.h"
#include "src/term/paint/look.h"
#include "ui/base/error.h"

namespace ui {
class App;
class TextSystem;
}  // namespace ui
namespace nuvoterminal::settings {
struct Settings;
}

namespace nuvoterminal::term::stand_in {

inline constexpr const char* kTarget = "nuvoterminal::term::fonts";
// The notice's identifier: a later one replaces it rather than piling up.
inline constexpr std::string_view kNoticeId = "nuvoterminal-font";

// The family that the terminals last said they could not draw with; an
// application global. Forgotten once that family draws again.
struct Told {
    std::string family;
};

// The look of a frame at `size` points (fonts::look): with the settings'
// family, or when it cannot load or measure, with the default family in its
// place. Fails only when the default family cannot draw either.
ui::Result<paint::Look> look(const settings::Settings& settings, const ink::Ink& ink, ui::TextSystem& text, float scale,
                             float size, ui::App& cx);

}  // namespace nuvoterminal::term::stand_in
