#include "src/term/paint/fonts.h"

#include "common/escape.h"
#include "src/settings/settings.h"
#include "ui/text/text_system.h"

#include <algorithm>
#include <cmath>

namespace nuvoterminal::term::fonts {
namespace {

// Halves away from zero, so cells and lines land on whole device pixels.
float snap(float points, float scale) { return std::round(points * scale) / scale; }

}  // namespace

float size(float setting, float enlarged) { return std::clamp(setting + enlarged, 6.0f, 72.0f); }

ui::Result<ui::FontId> load_font(const ui::Font& font, ui::TextSystem& text) {
    ui::FontId id = text.resolve_font(font);
    auto loaded = text.font(id);
    if (!loaded || loaded->family != font.family)
        return ui::fail("the terminal cannot load {}", common::quoted(font.family));
    return id;
}

ui::Result<paint::Look> look(const settings::Settings& settings, const ink::Ink& ink, ui::TextSystem& text, float scale,
                             float size) {
    if (!(scale > 0)) scale = 1;
    ui::Font font;
    font.family = settings.font_family;
    font.features = settings.ligatures ? ui::FontFeatures{} : ui::FontFeatures::disable_ligatures();
    font.fallbacks = settings.font_fallbacks;
    font.weight = ui::FontWeight::normal();
    font.style = ui::FontStyle::Normal;

    ui::Font symbols = font;
    symbols.family = kSymbolsFamily;
    symbols.features = ui::FontFeatures{};

    auto id = load_font(font, text);
    if (!id) return std::unexpected(id.error());
    auto advance = text.advance(*id, size, U'M');
    if (!advance) return ui::fail("{} cannot measure M: {}", font.family, advance.error().alternate());

    paint::Look look;
    look.cursor = ink.cursor;
    look.cursor_text = ink.cursor_text;
    look.foreground = ink.foreground;
    look.background = ink.background;
    look.font_id = *id;
    look.cell_width = std::max(snap(advance->width, scale), 1.0f);
    look.line_height = snap(size * settings.line_height, scale);
    const float ascent = text.ascent(*id, size);
    look.descent = std::fabs(text.descent(*id, size));
    look.baseline = ascent + (look.line_height - ascent - look.descent) / 2;
    look.thickness = snap(std::max(size / 14.0f, 1.0f), scale);
    look.font = std::move(font);
    look.symbols = std::move(symbols);
    look.font_size = size;
    return look;
}

}  // namespace nuvoterminal::term::fonts
