#pragma once
// Colours code: each token of a line gets its Syntax colour from the current theme.

#include <string_view>
#include <vector>

#include "components/forms/code.h"
#include "components/theme/palette.h"
#include "ui/text/highlight_style.h"

namespace ui {
class App;
}

namespace nuvo_component::forms::code {

// The Syntax colour of a role.
ui::Hsla colour_of(Role role, const theme::palette::Syntax& syntax);

// One span per token, in token order, each setting only the text colour.
std::vector<ui::HighlightRange> code_highlights_with(std::string_view text, const syntax::Language& language,
                                                     const theme::palette::Syntax& syntax);
// The same with the current theme's colours.
std::vector<ui::HighlightRange> code_highlights_with(std::string_view text, const syntax::Language& language,
                                                     const ui::App& app);

}  // namespace nuvo_component::forms::code
