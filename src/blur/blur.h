#pragma once
// The main window's background: opaque, transparent or blurred, following the
// settings. On Linux a blurred background is a translucent one plus the
// compositor's blur behind the window, where the compositor offers one.
#include <cstdint>
#include <string_view>

#include "ui/base/platform_window.h"

namespace ui {
class Window;
}

namespace nuvoterminal::settings {
struct Settings;
}

namespace nuvoterminal::blur {

// Opacity 1 or more gives opaque; below it the blur setting chooses.
ui::WindowBackground appearance(float opacity, bool blur);
ui::WindowBackground appearance(const settings::Settings& settings);
std::string_view name(ui::WindowBackground background);

struct Blur {
    ui::WindowBackground applied = ui::WindowBackground::Opaque;

    // Brings the window's background in line with the settings.
    void follow(ui::Window& window, const settings::Settings& settings);
};

namespace linux_desktop {
// The step that makes a blurred background blur: asks the compositor, through
// the platform, to blur what lies behind the window. Compositors without such
// a request leave the background translucent; one info line says which. Does
// nothing for a window that has no platform window yet.
void blur(ui::Window& window);
}  // namespace linux_desktop

}  // namespace nuvoterminal::blur
