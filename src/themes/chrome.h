#pragma once
// The window chrome wears the active terminal theme: the scheme becomes a kit
// palette that every kit component (sessions column, panels, buttons, dialogs,
// the settings window) reads, and the window background takes the opacity of
// the `background_opacity` setting.

#include "components/theme/mode.h"
#include "components/theme/palette.h"
#include "src/themes/builtin/themes.h"
#include "ui/base/platform_window.h"
#include "ui/base/subscription.h"

namespace ui {
class App;
}

namespace nuvoterminal::themes::chrome {

using nuvo_component::theme::Mode;
using nuvo_component::theme::palette::Palette;

// Dark when the scheme's background is darker than mid-grey.
Mode mode_of(const Scheme& scheme);

// The kit palette of a scheme, its translucent background at `opacity`. Pure.
Palette palette(const Scheme& scheme, float opacity);

// The window's appearance as the chrome last heard it. The main window keeps it
// current from the platform's appearance callback and then calls `apply`; until
// it says otherwise the appearance is light.
struct SystemAppearance {
    ui::WindowAppearance value = ui::WindowAppearance::Light;
};
ui::WindowAppearance window_appearance(const ui::App& cx);

// Computes the active scheme and its palette from the settings global and
// installs them in the kit's Theme at once, without a fade.
void apply(ui::App& cx);

// Applies again whenever `theme`, `dark_theme` or `background_opacity` differ
// from what was last applied; other settings changes leave the chrome alone.
[[nodiscard]] ui::Subscription follow_settings(ui::App& cx);

}  // namespace nuvoterminal::themes::chrome
