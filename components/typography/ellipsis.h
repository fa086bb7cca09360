#pragma once
// Single-line text cut at its end to the width its box gets, ending in "…".
// An invisible copy of the full text gives the box its natural size, so layout
// never needs the cut; the cut runs once per frame at prepaint with the final width.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/element/div.h"
#include "ui/text/line_layout.h"

namespace nuvo_component::typography::fit {

// The text shaped as one line in the window's current text style.
std::optional<ui::ShapedLine> shape(std::string_view text, const ui::Window& window);
// The string to show in `max_width` px, measured in the window's current text style.
std::string fit_end(std::string_view text, const ui::Window& window, float max_width);

using CutFn = std::function<std::string(std::string_view, const ui::Window&, float)>;
// The element showing `text` cut by `cut` to its box's width.
ui::Div cut_line(std::string text, CutFn cut);

// `cut_line` with `fit_end`.
class Ellipsis : public ui::Element {
public:
    explicit Ellipsis(std::string text) : text_(std::move(text)) {}
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    std::string text_;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::typography::fit
