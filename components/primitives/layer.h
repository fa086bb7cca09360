#pragma once
// Raising an element above the rest of the window with a priority. A raised
// element's content is a layer of its own: elements raised inside it are drawn
// above the layer's content, ordered by priority (stable), instead of escaping
// to the window.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/element/element.h"

namespace nuvo_component::primitives::layer {

// The raised content; collects what is raised inside it.
class Layer : public ui::Element {
public:
    explicit Layer(ui::AnyElement child) : child_(std::move(child)) {}
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

    struct Entry {
        ui::ElementId id;
        ui::AnyElement element;
        ui::Point origin;
        uint32_t priority = 0;
    };

private:
    ui::AnyElement child_;
    std::vector<Entry> entries_;
};

class Raised : public ui::Element {
public:
    Raised(ui::ElementId id, ui::AnyElement child);
    Raised& priority(uint32_t p) {
        priority_ = p;
        return *this;
    }

    std::optional<ui::ElementId> element_id() const override { return id_; }
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    std::optional<ui::AnyElement> child_;
    uint32_t priority_ = 0;
    bool in_layer_ = false;
    bool laid_out_ = false;
};

// `element` raised under `id` with priority 0.
Raised raise(ui::ElementId id, ui::AnyElement element);

}  // namespace nuvo_component::primitives::layer
