#pragma once
// The terminal's fonts: checking that a family really loads, and making the look
// of a frame from the settings, the ink and the window's scale.

#include <string_view>

#include "src/settings/store.h"
#include "src/term/paint/ink.h"
#include "src/term/paint/look.h"
#include "ui/base/error.h"
#include "ui/text/font.h"

namespace ui {
class TextSystem;
}
namespace nuvoterminal::settings {
struct Settings;
}

namespace nuvoterminal::term::fonts {

// The family every session's symbols come from; registered at start.
inline constexpr const char* kSymbolsFamily = "JetBrainsMono Nerd Font Mono";

// The font's id when the text system resolves it to that very family; "the terminal
// cannot load \"family\"" when it would draw some other family instead.
ui::Result<ui::FontId> find_font(const ui::Font& font, ui::TextSystem& text);

// find_font, and the face behind the id loads: a family the system lists whose
// file is damaged fails the same way, with the text system's reason as cause.
ui::Result<ui::FontId> load_font(const ui::Font& font, ui::TextSystem& text);

// The settings store's check of a family (settings::store::LoadFont): listed
// is find_font; usable is load_font, and for the terminal's own family an
// advance of "M" to measure its cells by.
ui::Result<void> check(std::string_view family, settings::store::FontRole role, settings::store::FontCheck check,
                       ui::TextSystem& text);

// The size a terminal's font is drawn at: the setting plus the zoom offset, kept
// between 6 and 72 points.
float size(float setting, float enlarged);

// `scale` is device pixels per point; `size` the zoomed font size in points.
ui::Result<paint::Look> look(const settings::Settings& settings, const ink::Ink& ink, ui::TextSystem& text, float scale,
                             float size);

}  // namespace nuvoterminal::term::fonts
