#pragma once
// The main window's background: opaque, transparent or blurred, following the
// settings. On Linux the blurred background is the window's blur hint where the
// compositor offers one; the framework realises it (or draws it translucent).
#include <cstdint>
#include <string_view>

#include "ui/backend/platform_window.h"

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
// The step that makes a blurred background blur: nothing of ours to set on
// Linux, where the framework passes the hint to the compositor. Logs that.
void blur(ui::Window& window);
}  // namespace linux_desktop

}  // namespace nuvoterminal::blur
