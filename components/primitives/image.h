#pragma once
// An image inside a container, with placeholders: the "image" icon while there
// is no source, a pulsing block while the source loads (still under reduced
// motion), and the "image-off" icon when it fails.

#include <optional>

#include "ui/element/div.h"
#include "ui/element/image_source.h"
#include "ui/element/svg.h"

namespace nuvo_component::primitives::image {

// The loading block's opacity at progress t of its 1.6 s period: 0.55 to 1.0.
float pulse(float t);

class Image : public ui::Element, public ui::Styled<Image> {
public:
    Image(ui::ElementId id, std::optional<ui::ImageSource> source, ui::ObjectFit fit = ui::ObjectFit::Contain)
        : id_(std::move(id)), source_(std::move(source)), fit_(fit) {}
    ui::Style& style() { return container_.style(); }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::Div container_;
    ui::ElementId id_;
    std::optional<ui::ImageSource> source_;
    ui::ObjectFit fit_;
    ui::AnyElement inner_;
};

}  // namespace nuvo_component::primitives::image
