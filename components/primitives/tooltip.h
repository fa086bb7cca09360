#pragma once
// The kit's tooltip: a view whose card (surface) fades in while rising 4 px,
// placed 1.125 rem below the pointer by the framework's tooltip slot.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/theme/theme.h"
#include "ui/app/context.h"
#include "ui/element/animation.h"
#include "ui/element/div.h"

namespace nuvo_component::primitives::tooltip {

using Content = std::function<ui::AnyElement(ui::Window&, ui::App&)>;
// What an element's tooltip slot calls each time it shows a tooltip.
using Builder = std::function<ui::AnyElement(ui::Window&, ui::App&)>;

struct Tooltip {
    std::shared_ptr<const Content> content;
    // The entry animation's progress, measured by the builder: the slot makes a
    // new entity each frame, so the animation is keyed outside the view.
    float progress = 1;

    ui::AnyElement render(ui::Window& window, ui::Context<Tooltip>& cx);

    static Builder rich(Content content);
    static Builder text(std::string text);
};

// The two stacked shadows of the kit's small floating cards (tooltips, drag
// ghosts, the find bar), by the theme's mode.
std::vector<ui::BoxShadowStyle> card_shadows(const theme::Theme& theme);

// The tooltip's card around `content`, animated in.
ui::AnyElement surface(ui::AnyElement content, ui::Window& window, ui::App& app);
// The card at a given entry progress p: opacity p, top margin (1 − p) × 4 px.
ui::Div surface_at(ui::AnyElement content, float progress, const ui::App& app);
// The entry animation: 120 ms ease-out cubic, 1 ms with reduced motion.
ui::Animation entry_animation(const ui::App& app);

}  // namespace nuvo_component::primitives::tooltip
