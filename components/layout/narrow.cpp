/*
 * Shapes the text as a single run and returns the resulting line's width.
 */
#include "components/layout/narrow.h"

#include "components/theme/theme.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace nuvo_component::layout::narrow {

float text_width(std::string_view text, float size_px, const ui::Window& window, const ui::App& app,
                 ui::FontWeight weight) {
    const auto& ts = window.text_system();
    // Without a text system nothing can be shaped, and the width is 0.
    if (!ts) return 0;
    ui::TextStyle style = window.text_style();
    style.font_weight = weight;
    // Sizes are relative to a 16 px rem: 13 at scale 1 with a 20 px rem gives 16.25 px.
    float font_px = size_px * theme::ActiveTheme::theme(app).text_scale / 16 * window.rem_size();
    ui::TextRun run = style.to_run(text.size());
    return ts->shape_line(text, font_px, std::span(&run, 1)).width();
}

}  // namespace nuvo_component::layout::narrow
