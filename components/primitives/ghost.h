#pragma once
// What follows the pointer while an item is dragged: a small raised card with
// the item's icon and label. The framework draws the view at the pointer for as
// long as the drag lasts.

#include <optional>
#include <string>

#include "components/primitives/icon.h"
#include "ui/app/entity.h"
#include "ui/element/element.h"

namespace nuvo_component::primitives::ghost {

struct DragGhost {
    std::string label;
    std::optional<icon::IconName> icon;

    static ui::Entity<DragGhost> make(std::string label, std::optional<icon::IconName> icon, ui::App& app);
    ui::AnyElement render(ui::Window& window, ui::Context<DragGhost>& cx);
};

}  // namespace nuvo_component::primitives::ghost
