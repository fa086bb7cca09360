#pragma once
// The thin drag strip between two panes, with a 1 px line that turns accent
// while the strip is hovered. The strip's owner handles the drag.

#include "ui/element/div.h"

namespace nuvo_component::layout::split {

// `vertical`: a strip standing between side-by-side panes; otherwise between stacked ones.
ui::Div handle(const ui::ElementId& id, bool vertical, ui::Hsla line, const ui::App& app);

}  // namespace nuvo_component::layout::split
