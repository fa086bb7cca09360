/*
 * Builds text boxes from a role: size, weight, colour and line height go onto a div first and the
 * caller's refinement runs after them, so it wins. Caption puts that work off until
 * request_layout, which makes the inner element that prepaint and paint forward to, so layout has
 * to come first.
 */
#include "components/typography/text.h"

#include "components/theme/theme.h"

namespace nuvo_component::typography::text {

TextRole caption_role() {
    return TextRole{[](const theme::palette::Palette& p) { return p.text_muted; }, 400, 1.45f, 1};
}

ui::Div styled(std::string text, const TextRole& role, const Refinement& refine, const ui::App& app) {
    const auto& t = theme::ActiveTheme::theme(app);
    // A step past the table's end takes the last size: 9 reads index 7, 32 px.
    float px = TEXT_SIZES[std::min<size_t>(role.size, TEXT_SIZES.size() - 1)];
    ui::Div box = ui::div();
    // A rem counts as 16 px here: 12 px at scale 1 gives 0.75.
    box.text_size(ui::rems(px * t.text_scale / 16))
        .font_weight(ui::FontWeight{role.weight})
        .text_color(role.color(t.palette))
        .line_height(ui::relative(role.line_height));
    if (refine) {
        ui::StyleRefinement r(box.style());
        refine(r);
    }
    box.child(std::move(text));
    return box;
}

ui::Div tabular(ui::Div box) {
    box.style().text.font_features = ui::FontFeatures{{{"tnum", 1}}};
    return box;
}

ui::LayoutId Caption::request_layout(ui::Window& window, ui::App& app) {
    // Moves the text out, so one Caption serves one layout.
    inner_ = ui::AnyElement(styled(std::move(text_), caption_role(), style_, app));
    return inner_.request_layout(window, app);
}

void Caption::prepaint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.prepaint(window, app); }
void Caption::paint(ui::Bounds, ui::Window& window, ui::App& app) { inner_.paint(window, app); }

}  // namespace nuvo_component::typography::text
