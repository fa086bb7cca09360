/*
 * Turns the opacity and blur settings into one of three window backgrounds and applies it when it
 * changes. The settings overload of appearance feeds the plain one, and follow compares that
 * result with the one it last recorded. A change to blurred also goes through linux_desktop::blur,
 * which asks the platform for the effect.
 */
#include "src/blur/blur.h"

#include "src/settings/settings.h"
#include "ui/base/log.h"
#include "ui/element/window.h"

namespace nuvoterminal::blur {

namespace {
constexpr const char* kTarget = "nuvoterminal::blur";
constexpr const char* kPlatform = "linux";
}  // namespace

ui::WindowBackground appearance(float opacity, bool blur) {
    // Opacity wins over the blur flag: 1.0 with blur on is Opaque, while 0.9 gives Blurred or
    // Transparent by the flag.
    if (opacity >= 1.0f) return ui::WindowBackground::Opaque;
    return blur ? ui::WindowBackground::Blurred : ui::WindowBackground::Transparent;
}

ui::WindowBackground appearance(const settings::Settings& settings) {
    return appearance(settings.background_opacity, settings.background_blur);
}

std::string_view name(ui::WindowBackground background) {
    switch (background) {
        case ui::WindowBackground::Opaque: return "Opaque";
        case ui::WindowBackground::Transparent: return "Transparent";
        case ui::WindowBackground::Blurred: return "Blurred";
    }
    // Reached only by a value outside the cases above.
    return "Opaque";
}

void Blur::follow(ui::Window& window, const settings::Settings& settings) {
    ui::WindowBackground wanted = appearance(settings);
    // Since applied starts as Opaque, a first call with opaque settings does nothing.
    if (wanted == applied) return;
    applied = wanted;
    if (auto* pw = window.platform_window()) pw->set_background(wanted);
    ui::log::info(kTarget, "blur: the window is {} on {}", name(wanted), kPlatform);
    if (wanted == ui::WindowBackground::Blurred) linux_desktop::blur(window);
}

namespace linux_desktop {

void blur(ui::Window& window) {
    constexpr const char* kLinuxTarget = "nuvoterminal::blur::linux";
    auto* pw = window.platform_window();
    // A window still being built is not on screen yet; app::open asks for it
    // once the window exists.
    if (!pw) return;
    // A refusal is only logged; the background set earlier is left alone.
    if (pw->set_blur_behind(true)) {
        ui::log::info(kLinuxTarget, "blur: the window asks the compositor to blur what lies behind it");
        return;
    }
    ui::log::info(kLinuxTarget,
                  "blur: the compositor offers no blur behind windows; the background stays translucent and unblurred");
}

}  // namespace linux_desktop

}  // namespace nuvoterminal::blur
