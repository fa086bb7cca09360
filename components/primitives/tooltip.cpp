/*
 * Builds the tooltip card and its entry animation. Tooltip::text wraps a string as content for
 * Tooltip::rich, whose builder measures the progress on each call and stores it in a new view
 * along with the shared content. When the view renders, it runs the content and draws the card at
 * that stored progress. surface is the direct route for a card without the view: it measures and
 * draws in one call.
 */
#include "components/primitives/tooltip.h"

#include "components/theme/theme.h"
#include "ui/app/view.h"
#include "ui/element/animation.h"
#include "ui/element/text.h"

namespace nuvo_component::primitives::tooltip {

std::vector<ui::BoxShadowStyle> card_shadows(const theme::Theme& t) {
    ui::Hsla c = t.palette.shadow;
    bool dark = t.mode == theme::Mode::Dark;
    auto shadow = [&](float y, float blur, float alpha) {
        return ui::BoxShadowStyle{c.with_alpha(alpha), {0, y}, blur, 0};
    };
    // Dark mode uses larger offsets, wider blur and much higher alpha, 0.45 against 0.08 for the
    // outer shadow.
    if (dark) return {shadow(2, 4, 0.30f), shadow(8, 24, 0.45f)};
    return {shadow(1, 2, 0.04f), shadow(6, 16, 0.08f)};
}

ui::Animation entry_animation(const ui::App& app) {
    bool reduced = theme::ActiveTheme::theme(app).reduce_motion;
    // Reduced motion shortens the animation instead of skipping it, so callers read a progress in
    // the same way in both cases.
    return ui::Animation{std::chrono::milliseconds(reduced ? 1 : 120), false, ui::easing::ease_out_cubic};
}

ui::Div surface_at(ui::AnyElement content, float p, const ui::App& app) {
    const auto& t = theme::ActiveTheme::theme(app);
    // Pixel sizes are divided by 16 to give rems: 12 at text scale 1 is 0.75 rem. At p = 0.5 the
    // card is half opaque with a 2 px top margin.
    return std::move(ui::div()
                         .max_w(ui::rems(16))
                         .padding_y(ui::rems(0.25f))
                         .padding_x(ui::rems(0.5f))
                         .rounded(ui::rems(6 * t.radius_scale / 16))
                         .bg(t.palette.tooltip_surface)
                         .text_color(t.palette.tooltip_text)
                         .text_size(ui::rems(12 * t.text_scale / 16))
                         .shadow(card_shadows(t))
                         .opacity(p)
                         .mt(ui::px((1 - p) * 4))
                         .child(std::move(content)));
}

ui::AnyElement surface(ui::AnyElement content, ui::Window& window, ui::App& app) {
    float p = ui::animation_progress(window, app, "tooltip-in", entry_animation(app));
    return surface_at(std::move(content), p, app);
}

ui::AnyElement Tooltip::render(ui::Window& window, ui::Context<Tooltip>& cx) {
    ui::AnyElement inner = (*content)(window, cx.app());
    // The padding sits on an outer element, so the gap above the card is not painted with its
    // background. The stored progress is used because calling surface here would measure it inside
    // a view that is replaced each frame.
    return std::move(ui::div().pt(ui::rems(1.125f)).child(surface_at(std::move(inner), progress, cx.app())));
}

Builder Tooltip::rich(Content content) {
    // Shared so that each view made by the builder points to the same content instead of copying
    // the function.
    auto shared = std::make_shared<const Content>(std::move(content));
    return [shared](ui::Window& window, ui::App& app) -> ui::AnyElement {
        float p = ui::animation_progress(window, app, "tooltip-in", entry_animation(app));
        return ui::view(app.new_entity<Tooltip>([&](ui::Context<Tooltip>&) { return Tooltip{shared, p}; }));
    };
}

Builder Tooltip::text(std::string text) {
    return rich([text = std::move(text)](ui::Window&, ui::App&) -> ui::AnyElement { return ui::text(text); });
}

}  // namespace nuvo_component::primitives::tooltip
