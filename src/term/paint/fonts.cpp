/*
 * Resolves and checks terminal fonts, and measures the chosen one into the look a frame is painted
 * with. find_font matches the family name, load_font adds the loading of the face, and both check
 * and look build on load_font. Errors travel back as results, so a look is returned only once its
 * main font has loaded and been measured. The text system is the one state these functions share,
 * and check may make it read the system's fonts again.
 */
#include "src/term/paint/fonts.h"

#include "common/escape.h"
#include "src/settings/settings.h"
#include "ui/text/text_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

namespace nuvoterminal::term::fonts {
namespace {

// Halves away from zero, so cells and lines land on whole device pixels.
float snap(float points, float scale) { return std::round(points * scale) / scale; }

// The advance of "M", by which cells are measured.
ui::Result<ui::Size> measure(const ui::Font& font, ui::FontId id, ui::TextSystem& text, float size) {
    auto advance = text.advance(id, size, U'M');
    if (!advance) return ui::fail("{} cannot measure M: {}", common::escaped(font.family), advance.error().alternate());
    return advance;
}

// Whether a face has "M" does not hang on the size it is asked at.
constexpr float kMeasuredSize = 13;

}  // namespace

// The sum is clamped, not the offset: a setting of 70 enlarged by 5 gives 72.
float size(float setting, float enlarged) { return std::clamp(setting + enlarged, 6.0f, 72.0f); }

ui::Result<ui::FontId> find_font(const ui::Font& font, ui::TextSystem& text) {
    ui::FontId id = text.resolve_font(font);
    auto found = text.font(id);
    // resolve_font hands back an id even when it settles on another family, so the name behind the
    // id has to be compared.
    if (!found || found->family != font.family)
        return ui::fail("the terminal cannot load {}", common::quoted(font.family));
    return id;
}

ui::Result<ui::FontId> load_font(const ui::Font& font, ui::TextSystem& text) {
    // The name is matched before loading, or a substitute family that loads well would pass for
    // the one asked for.
    auto id = find_font(font, text);
    if (!id) return id;
    if (auto loaded = text.load(*id); !loaded) {
        return ui::fail(
            loaded.error().context(fmt::format("the terminal cannot load {}", common::quoted(font.family))));
    }
    return id;
}

ui::Result<void> check(std::string_view family, settings::store::FontRole role, settings::store::FontCheck check,
                       ui::TextSystem& text) {
    const ui::Font font{.family = std::string(family)};
    // A family installed since the system's fonts were read is found once
    // they are read again: it is not refused until then.
    if (!find_font(font, text)) text.refresh_system_fonts();
    // A listed check ends at the name and does not load the face, so a damaged file is found only
    // by the other kind.
    if (check == settings::store::FontCheck::Listed) {
        if (auto id = find_font(font, text); !id) return ui::fail(id.error());
        return {};
    }
    auto id = load_font(font, text);
    if (!id) return ui::fail(id.error());
    // Cells are measured by the main family alone, so a font in another role may lack "M".
    if (role == settings::store::FontRole::Family) {
        if (auto measured = measure(font, *id, text, kMeasuredSize); !measured) {
            return ui::fail(
                measured.error().context(fmt::format("the terminal cannot load {}", common::quoted(font.family))));
        }
    }
    return {};
}

ui::Result<paint::Look> look(const settings::Settings& settings, const ink::Ink& ink, ui::TextSystem& text, float scale,
                             float size) {
    // Written as a negation so that NaN falls back to 1 too, along with zero and negative scales;
    // snap divides by it.
    if (!(scale > 0)) scale = 1;
    ui::Font font;
    font.family = settings.font_family;
    font.features = settings.ligatures ? ui::FontFeatures{} : ui::FontFeatures::disable_ligatures();
    font.fallbacks = settings.font_fallbacks;
    font.weight = ui::FontWeight::normal();
    font.style = ui::FontStyle::Normal;

    // The copy keeps the fallbacks, weight and style, and replaces only the family and the
    // features, so the ligature setting does not reach symbols.
    ui::Font symbols = font;
    symbols.family = kSymbolsFamily;
    symbols.features = ui::FontFeatures{};

    auto id = load_font(font, text);
    if (!id) return std::unexpected(id.error());
    auto advance = measure(font, *id, text, size);
    if (!advance) return std::unexpected(advance.error());

    paint::Look look;
    look.cursor = ink.cursor;
    look.cursor_text = ink.cursor_text;
    look.foreground = ink.foreground;
    look.background = ink.background;
    look.font_id = *id;
    // A tiny advance could round to 0, and the lower bound keeps the cell at least one point wide.
    look.cell_width = std::max(snap(advance->width, scale), 1.0f);
    look.line_height = snap(size * settings.line_height, scale);
    const float ascent = text.ascent(*id, size);
    look.descent = std::fabs(text.descent(*id, size));
    // The space left over in the line is split evenly above and below the glyphs. A line height of
    // 20 with ascent 12 and descent 3 leaves 5, so the baseline is at 14.5.
    look.baseline = ascent + (look.line_height - ascent - look.descent) / 2;
    // One point up to size 14, then growing with the font: size 28 gives 2. Snapping comes last,
    // so 1 point at a scale of 1.5 becomes 2 pixels.
    look.thickness = snap(std::max(size / 14.0f, 1.0f), scale);
    // The move has to follow load_font and measure, which still read the font.
    look.font = std::move(font);
    look.symbols = std::move(symbols);
    look.font_size = size;
    return look;
}

}  // namespace nuvoterminal::term::fonts
