#pragma once
// The application's embedded files, served by path: the terminal fonts
// ("terminal-fonts/JetBrainsMono-Bold.ttf", "terminal-fonts/JetBrainsMono-Italic.ttf",
// "terminal-fonts/JetBrainsMono-BoldItalic.ttf",
// "terminal-fonts/JetBrainsMonoNerdFontMono-Regular.ttf"), the theme texts
// ("themes/<id>") and the shell-integration scripts ("shell-integration/...").
// Link nuvo_app_assets to use it.

#include "components/assets/bundle.h"

namespace nuvoterminal::embedded {

const nuvo_component::assets::Bundle& bundle();

}  // namespace nuvoterminal::embedded
