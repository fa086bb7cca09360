#pragma once
// Styled text in the kit's text roles: size steps, weight, line height and a
// palette colour per role, with the caller's refinement laid over them.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "components/theme/palette.h"
#include "ui/element/div.h"

namespace nuvo_component::typography::text {

// Text sizes in px at a text scale of 1, by step.
inline constexpr std::array<float, 8> TEXT_SIZES = {11, 12, 13, 14, 16, 20, 24, 32};

struct TextRole {
    std::function<ui::Hsla(const theme::palette::Palette&)> color;
    float weight = 400;
    float line_height = 1.3f;
    uint8_t size = 2;
};

// Small secondary text: text_muted, 400, 1.45, 12 px.
TextRole caption_role();

using Refinement = std::function<void(ui::StyleRefinement&)>;

// A box whose only child is `text`, in `role`, then refined by `refine`.
ui::Div styled(std::string text, const TextRole& role, const Refinement& refine, const ui::App& app);

// The box with its font features replaced by tabular figures alone.
ui::Div tabular(ui::Div box);

class Caption : public ui::Element {
public:
    explicit Caption(std::string text) : text_(std::move(text)) {}
    Caption& style(Refinement r) {
        style_ = std::move(r);
        return *this;
    }
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    Refinement style_;
    std::string text_;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::typography::text
