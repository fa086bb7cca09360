#pragma once
// The kit's one global for looks: the palette shown now, optional custom
// palettes for the light and dark modes, the mode, the accessibility flags, the
// scales, the control size step, the platform look and the two font families.
// Every component reads it on each render through `ActiveTheme`.
//
// The palette changes through `set_palette` (store a custom palette, then fade
// to the result), `set_mode_now` (switch at once) and `fade_to_target` (animate
// the shown palette to the one the current settings call for, over 280 ms in
// 8 ms ticks; a newer change stops an older fade at its next tick).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "components/theme/mode.h"
#include "components/theme/palette.h"
#include "components/theme/platform.h"

namespace ui {
class App;
}

namespace nuvo_component::theme {

using palette::Palette;

struct Theme {
    // Palettes given by the application, indexed by Mode (0 light, 1 dark);
    // when present for the shown mode they replace the built-in palette.
    std::array<std::optional<Palette>, 2> custom;
    std::string ui_font = "Inter";
    std::string mono_font = "JetBrains Mono";
    // Counts palette changes; a running fade stops as soon as it differs from
    // the value the fade started with.
    uint64_t generation = 0;
    Palette palette = Palette::light(false);
    float radius_scale = 1.0f;  // multiplies every corner radius
    float text_scale = 1.0f;    // multiplies text sizes and sizes derived from them
    Mode mode = Mode::Light;
    bool high_contrast = false;
    bool alternate_series = false;
    bool reduce_motion = false;  // palette fades take 1 ms; kit animations read it too
    uint8_t size_step = 1;       // index into the per-component height and spacing tables
    Platform platform = Platform::MacOs;

    // The palette the current settings call for: the custom palette of `mode`
    // unchanged, or the built-in one with high contrast and alternate series.
    Palette target() const;

    // Installs the start value, replacing any earlier theme.
    static void init(ui::App& cx);
    // Stores (or, with nullopt, clears) the custom palette of `mode`, then fades.
    static void set_palette(ui::App& cx, Mode mode, std::optional<Palette> custom);
    // Switches the mode and shows its target palette at once.
    static void set_mode_now(ui::App& cx, Mode mode);
    // Starts a fade from the shown palette to the target; returns at once.
    static void fade_to_target(ui::App& cx);
};

// The fade's cubic ease in and out: 0 at 0, 0.5 at 0.5, 1 at 1.
float ease_in_out(float t);

inline constexpr int kFadeMs = 280;
inline constexpr int kReducedFadeMs = 1;
inline constexpr int kFadeTickMs = 8;

// Reading the theme from the application context.
struct ActiveTheme {
    // The installed theme; without one the program stops.
    static const Theme& theme(const ui::App& cx);
};

// Asks every open window to draw again at its next frame.
void refresh_windows(ui::App& cx);

}  // namespace nuvo_component::theme
